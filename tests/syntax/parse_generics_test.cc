/*
 * Checks how generic parameters and where clauses are parsed, mostly by running a whole struct
 * declaration through the derive input parser and describing the generics it returns. The describe
 * functions print the recorded token ranges with marks for kinds and boundaries, so one string
 * comparison covers a complete parameter list and its predicates. Other tests look at single
 * ranges and token pointers, call the two generics parsers directly on a shared cursor, and
 * compare errors. The printed ranges point into the token stream, which must outlive them.
 */
#include <string>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::ErrorCase;
using testing::expect_derive_input_errors;
using testing::Source;

// Writes attributes, kind, name, the part after the colon and the default, in source order. `#[a]
// #[b] 'a` becomes `# [a] # [b] lt 'a`.
std::string describe(const GenericParam& p) {
  std::string out;
  if (!p.attrs.empty()) out += std::string(print(p.attrs)) + " ";
  switch (p.kind) {
    case GenericParam::Kind::Lifetime: out += "lt "; break;
    case GenericParam::Kind::Type: out += "ty "; break;
    case GenericParam::Kind::Const: out += "const "; break;
  }
  out += std::string(print(p.name));
  // Depends on the colon and not on what follows it, because bounds may be empty: `T: = u8` gives
  // `ty T:  = u8`, with two spaces where the bounds would stand. For a constant the colon
  // introduces its type instead.
  if (p.colon) out += ": " + std::string(print(p.kind == GenericParam::Kind::Const ? p.const_ty : p.bounds));
  if (!p.default_value.empty()) out += " = " + std::string(print(p.default_value));
  return out;
}

std::string describe(const Generics& g) {
  std::string out;
  // `lt` is null when there is no parameter list, which keeps `struct S;` (an empty string) apart
  // from `struct S<>;` (`<>`).
  if (g.lt) {
    out += "<";
    // The ` | ` marks where one parameter ends, which a comma could not do, since commas also
    // occur inside types such as `Tr<u8, u8>`.
    for (size_t i = 0; i < g.params.size(); ++i) out += (i ? " | " : "") + describe(g.params[i]);
    out += ">";
  }
  // Tests the keyword, so a where clause without predicates still shows as ` where`.
  if (g.where_kw) {
    out += " where";
    for (size_t i = 0; i < g.predicates.size(); ++i) {
      const WherePredicate& p = g.predicates[i];
      // The bounded part does not include a `for<..>` binder: `for<'x> &'x T: Tr` is described as
      // `& 'x T: Tr`.
      out += (i ? " | " : " ") + std::string(print(p.bounded)) + ": " + std::string(print(p.bounds));
    }
    if (g.where_trailing_comma) out += " ,";
  }
  return out;
}

// Parses `struct S<generics> where ..;` and describes the generics.
struct Case {
  const char* src;
  const char* want;
};

// Invisible groups leave no trace in the printed ranges, so a fragment is described like plain
// source: `T: $('a)` gives `ty T: 'a`, and `$(N * 2)` gives `N * 2`.
TEST(ParseGenerics, ParamsAndPredicates) {
  const Case cases[] = {
      {"struct S;", ""},
      {"struct S<>;", "<>"},
      {"struct S<T,>;", "<ty T>"},
      {"struct S<'a, 'b: 'a, 'c: 'a + 'b +, 'd:>;", "<lt 'a | lt 'b: 'a | lt 'c: 'a + 'b + | lt 'd: >"},
      {"struct S<T: Clone + ?Sized + for<'x> Fn(&'x u8) = Default>;",
       "<ty T: Clone + ? Sized + for < 'x > Fn (& 'x u8) = Default>"},
      {"struct S<T: = u8, U: 'static, V = Vec<u8>>;", "<ty T:  = u8 | ty U: 'static | ty V = Vec < u8 >>"},
      {"struct S<T: Iterator<Item = u8>>;", "<ty T: Iterator < Item = u8 >>"},
      {"struct S<T: (Tr) + ?Sized>;", "<ty T: (Tr) + ? Sized>"},
      {"struct S<const N: usize = 3, const M: bool = true, const K: i32 = -1, const L: usize = { 1 + 2 }, const P: usize = Q>;",
       "<const N: usize = 3 | const M: bool = true | const K: i32 = - 1 | const L: usize = {1 + 2} | const P: usize = Q>"},
      {"struct S<#[cfg(x)] T, #[a] #[b] 'a>;", "<# [cfg (x)] ty T | # [a] # [b] lt 'a>"},
      {"struct S<T> where T: Clone;", "<ty T> where T: Clone"},
      {"struct S<T> where T: Clone, 'a: 'b + 'c, for<'x> &'x T: Tr, Vec<T>: Debug,;",
       "<ty T> where T: Clone | 'a: 'b + 'c | & 'x T: Tr | Vec < T >: Debug ,"},
      {"struct S where T:, <T as Tr>::A: Copy + 'static;", " where T:  | < T as Tr >::A: Copy + 'static"},
      {"struct S where;", " where"},
      // Defaults from macro fragments, `$(..)` standing for an invisible
      // group: `$n:literal`, `$n:expr` (any expression), nested fragments.
      {"struct S<const A: usize = $(3), const B: i8 = $(-1), const C: usize = $({ 1 }), const D: usize = $(N * 2), "
       "const E: bool = $($(true)), const F: usize = $(<T as Tr<u8, u8>>::C)>;",
       "<const A: usize = 3 | const B: i8 = - 1 | const C: usize = {1} | const D: usize = N * 2 | "
       "const E: bool = true | const F: usize = < T as Tr < u8, u8 >>::C>"},
      // Lifetimes from `$lt:lifetime`, passed on through a second macro too.
      {"struct S<$('a), $('b): $('a), $($('c)): 'a + $('b), T: $('a)> where $('a): $('b), "
       "for<$('x)> &$('x) T: Tr<$('x)>;",
       "<lt 'a | lt 'b: 'a | lt 'c: 'a + 'b | ty T: 'a> where 'a: 'b | & 'x T: Tr < 'x >"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    // Applied to every case, with or without `$(..)`. The stream is a named local because the
    // parsed ranges refer to it.
    const TokenStream tokens = testing::fragments(s.tokens());
    Result<DeriveInput> d = parse_derive_input(tokens);
    ASSERT_TRUE(d.ok()) << d.error().message << " at " << s.at(d.error());
    EXPECT_EQ(describe(d->generics), k.want);
  }
}

// Looks at what the descriptions leave out. A parameter's `all` runs from its attributes to its
// default, and `where_range` includes the keyword and the trailing comma, which the range of the
// predicate does not.
TEST(ParseGenerics, RangesAndQueries) {
  Source s("struct S<#[a] 'a: 'b, T: Clone = u8, const N: usize = 1> where T: Copy, {}");
  Result<DeriveInput> d = parse_derive_input(s.tokens());
  ASSERT_TRUE(d.ok()) << d.error().message;
  const Generics& g = d->generics;
  EXPECT_TRUE(g.lt->is_punct('<'));
  EXPECT_TRUE(g.gt->is_punct('>'));
  // Fatal, as the checks after it index the first three parameters.
  ASSERT_EQ(g.params.size(), 3u);
  EXPECT_EQ(print(g.params[0].all), "# [a] 'a : 'b");
  EXPECT_EQ(print(g.params[1].all), "T : Clone = u8");
  EXPECT_EQ(print(g.params[2].all), "const N : usize = 1");
  EXPECT_TRUE(g.params[1].colon->is_punct(':'));
  EXPECT_EQ(print(g.params[2].name), "N");
  EXPECT_TRUE(g.where_kw->is_ident("where"));
  EXPECT_EQ(print(g.where_range), "where T : Copy,");
  ASSERT_FALSE(g.predicates.empty());
  EXPECT_EQ(print(g.predicates[0].range), "T : Copy");
  EXPECT_TRUE(g.where_trailing_comma);
  EXPECT_TRUE(g.has_type_params());

  Source n("struct S<'a, const N: usize>;");
  Result<DeriveInput> dn = parse_derive_input(n.tokens());
  ASSERT_TRUE(dn.ok());
  // Lifetime and const parameters do not count as type parameters.
  EXPECT_FALSE(dn->generics.has_type_params());
}

// Calls the two parsers in source order on one cursor, both filling the same Generics. The second
// starts where the first stopped, and the body is left unread.
TEST(ParseGenerics, StandaloneCalls) {
  Source s("<T: A> where T: B { x }");
  Cursor c = s.cursor();
  Generics g;
  ASSERT_TRUE(parse_generic_params(c, g).ok());
  ASSERT_TRUE(parse_where_clause(c, g).ok());
  EXPECT_EQ(describe(g), "<ty T: A> where T: B");
  EXPECT_EQ(testing::rest(c), "{x}");

  // Neither is present: nothing is read.
  Source none("{ x }");
  c = none.cursor();
  Generics empty;
  ASSERT_TRUE(parse_generic_params(c, empty).ok());
  ASSERT_TRUE(parse_where_clause(c, empty).ok());
  EXPECT_EQ(empty.lt, nullptr);
  EXPECT_EQ(empty.where_kw, nullptr);
  // Both calls succeed on input that has neither part, and the cursor still stands on the very
  // first token.
  EXPECT_EQ(c.pos(), none.tokens().data());
}

TEST(ParseGenerics, Errors) {
  // The list of expected items follows the position: directly after `<` a `>` is allowed, but
  // after `#[a]` a parameter must come, so `>` is missing from that message. `T: Clone T: Copy`
  // fails in the struct parser, because without a comma the where clause is over.
  const ErrorCase cases[] = {
      {"struct S<1>;", "expected one of: lifetime, identifier, `const`, `>`", "1:10"},
      {"struct S<#[a]>;", "expected one of: lifetime, identifier, `const`", "1:14"},
      {"struct S<Self>;", "expected one of: lifetime, identifier, `const`, `>`", "1:10"},
      {"struct S<T", "unexpected end of input, expected `,` or `>`", "call site"},
      {"struct S<const N>;", "expected `:`", "1:17"},
      {"struct S<const N: usize = >;", "expected one of: literal, identifier, `{`", "1:27"},
      {"struct S<T: 3>;", "expected `,` or `>`", "1:13"},
      {"struct S<'a: T>;", "expected `,` or `>`", "1:14"},
      {"struct S<T: for<'a>>;", "expected identifier", "1:20"},
      {"struct S<T: ?>;", "expected identifier", "1:14"},
      {"struct S<T = >;", "expected type", "1:14"},
      {"struct S where 'a;", "expected `:`", "1:18"},
      {"struct S where for<'a> T;", "expected `:`", "1:25"},
      {"struct S where T: Clone T: Copy;", "expected `{` or `;`", "1:25"},
      // A group is a lifetime only when it holds one and nothing else.
      {"struct S<$('a 'b)>;", "expected one of: lifetime, identifier, `const`, `>`", "1:11"},
      {"struct S<'a: $('b, 'c)>;", "expected `,` or `>`", "1:15"},
  };
  expect_derive_input_errors(cases);
}

// Parentheses around a bound nest as well, so they fall under the same depth limit as types:
// 100000 of them must give an error and not exhaust the stack.
TEST(ParseGenerics, DeepBoundIsAnError) {
  std::string src = "struct S<T: ";
  for (int i = 0; i < 100000; ++i) src += "(";
  src += "Tr";
  for (int i = 0; i < 100000; ++i) src += ")";
  src += ">;";
  Source s(src);
  Result<DeriveInput> d = parse_derive_input(s.tokens());
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "nesting too deep");
}

}  // namespace
}  // namespace fb::syntax
