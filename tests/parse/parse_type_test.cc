/*
 * Checks the type parser by turning its results into short strings and comparing these with
 * expected ones. A source is lexed, a cursor over its tokens goes to the parser, and the describe
 * functions walk the resulting tree, calling one another because paths hold types and types hold
 * paths. Further tests look at what the cursor has left, and at the message and position of an
 * error. Cursors and parsed ranges point into the token stream they came from, so that stream has
 * to stay in place until the checks are done.
 */
#include <string>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::Source;

// Gives the printer's spelling of a token range, not the source's: `-1` comes out as `- 1` and `{
// N }` as `{N}`, so expected strings are often spaced differently from their sources.
std::string text(TokRange r) { return std::string(print(r)); }

// The first element, or a failure when there is none.
const Type& first(const Vec<Type>& v) {
  // Static, so that the reference handed back for an empty list outlives the call.
  static const Type kNone;
  if (v.empty()) {
    // Marks the test as failed but carries on; the fatal ASSERT macros would need a function that
    // returns void.
    ADD_FAILURE() << "no element";
    return kNone;
  }
  return v[0];
}

// Declared ahead because the path version below needs it for generic arguments, while its own body
// needs the path version.
std::string describe(const Type& t);

// Writes the segments from `from` on. A leading `::` belongs in front of segment 0, so it is
// dropped when the walk starts later.
std::string describe(const Path& p, size_t from = 0) {
  std::string out = p.leading_colon && from == 0 ? "::" : "";
  for (size_t i = from; i < p.segments.size(); ++i) {
    const PathSegment& s = p.segments[i];
    if (i > from) out += "::";
    out += std::string(s.ident->text);
    // Parenthesised arguments are shown as tokens, return type included: `Fn(A, B) -> C` gives
    // `Fn[(A, B) -> C]`. In `a::Fn::(A,)` the range already starts at the `::` before the
    // parenthesis.
    if (s.args_kind == PathSegment::Args::Paren) out += "[" + text(s.args_range) + "]";
    // A segment without angle brackets is finished here. One with an empty list goes on and gets
    // its `<>`, so `Vec<>` and `Vec` are described differently.
    if (s.args_kind != PathSegment::Args::Angle) continue;
    out += "<";
    for (size_t j = 0; j < s.args.size(); ++j) {
      const GenericArg& a = s.args[j];
      if (j) out += ", ";
      switch (a.kind) {
        case GenericArg::Kind::Lifetime: out += "lt " + text(a.range); break;
        case GenericArg::Kind::Type: out += describe(first(a.ty)); break;
        case GenericArg::Kind::Const: out += "const " + text(a.range); break;
        case GenericArg::Kind::AssocType: out += std::string(a.ident->text) + "=" + describe(first(a.ty)); break;
        // The range of a named constant covers the whole argument, name included, so `N = 5`
        // becomes `N=const N = 5`. A constraint repeats its name in the same way.
        case GenericArg::Kind::AssocConst: out += std::string(a.ident->text) + "=const " + text(a.range); break;
        case GenericArg::Kind::Constraint: out += std::string(a.ident->text) + " bound " + text(a.range); break;
      }
    }
    out += ">";
  }
  return out;
}

// Lists the child types, or `()` when there are none. An array's length is not among them: `[T;
// N]` and `[T]` both give `(path(T))`, and the kind written in front tells them apart.
std::string elems(const Type& t) {
  std::string out = "(";
  for (size_t i = 0; i < t.elems.size(); ++i) out += (i ? ", " : "") + describe(t.elems[i]);
  return out + ")";
}

// Kinds and structure; leaves without structure show their tokens.
std::string describe(const Type& t) {
  // There is no default case: a kind that is not listed leaves the switch and reaches the `?` at
  // the end, which appears in no expected string here.
  switch (t.kind) {
    case Type::Kind::Path:
      if (t.has_qself) {
        // The self type is the first child, and the position counts the path segments that belong
        // to the trait. `<Vec<T> as ::a::Tr<U>>::B::C<D>` has position 2, for `a` and `Tr`, while
        // `<T>::A` has 0.
        return "qpath(" + describe(first(t.elems)) + " as " + std::to_string(t.qself_position) + ": " +
               describe(t.path) + ")";
      }
      return "path(" + describe(t.path) + ")";
    // Mutability is not part of the description: `&T` and `&mut T` both become `ref(path(T))`, and
    // `*const T` and `*mut T` both become `ptr(path(T))`.
    case Type::Kind::Reference: return "ref" + (t.lifetime.empty() ? "" : " " + text(t.lifetime)) + elems(t);
    case Type::Kind::Ptr: return "ptr" + elems(t);
    case Type::Kind::Tuple: return "tuple" + elems(t);
    case Type::Kind::Array: return "array" + elems(t);
    case Type::Kind::Slice: return "slice" + elems(t);
    case Type::Kind::Paren: return "paren" + elems(t);
    case Type::Kind::Group: return "group" + elems(t);
    // Function pointers, trait objects, impl types and macros show their whole token range, so
    // their inner parts are compared by spelling and not by structure.
    case Type::Kind::BareFn: return "fn[" + text(t.range) + "]";
    case Type::Kind::TraitObject: return "dyn[" + text(t.range) + "]";
    case Type::Kind::ImplTrait: return "impl[" + text(t.range) + "]";
    case Type::Kind::Never: return "never";
    case Type::Kind::Infer: return "infer";
    case Type::Kind::Macro: return "macro[" + text(t.range) + "]";
  }
  return "?";
}

// Every node covers its children.
void expect_nested_ranges(const Type& t) {
  // Even `()` and `_` consist of tokens, so no node may have an empty range.
  EXPECT_FALSE(t.range.empty());
  // Follows child types only; types inside a path's generic arguments are not reached from here.
  for (const Type& e : t.elems) {
    // The ends are pointers into one token sequence, so comparing them shows containment. A shared
    // end is fine: in `&T` the child ends where its parent does.
    EXPECT_TRUE(e.range.begin() >= t.range.begin() && e.range.end() <= t.range.end()) << print(t.range);
    expect_nested_ranges(e);
  }
}

// A source and the string that describe() must give for the type parsed from it.
struct Case {
  const char* src;
  const char* want;
};

// Takes each source as one complete type: nothing may be left over, and the range must run from
// the first token to the last. In `Option<Vec<T>>` this also shows that `>>` closes two argument
// lists.
TEST(ParseType, Shapes) {
  const Case cases[] = {
      // Paths and generic arguments.
      {"u8", "path(u8)"},
      {"::std::vec::Vec<u8>", "path(::std::vec::Vec<path(u8)>)"},
      {"Vec::<u8>", "path(Vec<path(u8)>)"},
      {"Option<Vec<T>>", "path(Option<path(Vec<path(T)>)>)"},
      {"Self", "path(Self)"},
      {"self::A", "path(self::A)"},
      {"super::super::A", "path(super::super::A)"},
      {"crate::A", "path(crate::A)"},
      {"r#type", "path(type)"},
      {"a::b<'a, T, 3, -1, { N }, true>",
       "path(a::b<lt 'a, path(T), const 3, const - 1, const {N}, const true>)"},
      {"I<Item = u8, N = 5, Item: Clone + 'a, X<'b> = T, Y = { 2 }>",
       "path(I<Item=path(u8), N=const N = 5, Item bound Item : Clone + 'a, X=path(T), Y=const Y = {2}>)"},
      {"T<A::B, C<D>::E>", "path(T<path(A::B), path(C<path(D)>::E)>)"},
      {"Vec<m!()>", "path(Vec<macro[m! ()]>)"},
      {"Box<dyn Error + Send + 'static>", "path(Box<dyn[dyn Error + Send + 'static]>)"},
      {"Box<Tr + Send>", "path(Box<dyn[Tr + Send]>)"},
      {"Fn(A, B) -> C", "path(Fn[(A, B) -> C])"},
      {"Fn()", "path(Fn[()])"},
      {"a::Fn::(A,)", "path(a::Fn[::(A,)])"},
      {"Vec<>", "path(Vec<>)"},
      {"HashMap<_, Vec<_>>", "path(HashMap<infer, path(Vec<infer>)>)"},
      // Qualified paths.
      {"<T as Tr>::A", "qpath(path(T) as 1: Tr::A)"},
      {"<T>::A", "qpath(path(T) as 0: A)"},
      {"<Vec<T> as ::a::Tr<U>>::B::C<D>", "qpath(path(Vec<path(T)>) as 2: ::a::Tr<path(U)>::B::C<path(D)>)"},
      {"<<T as A>::B as C>::D", "qpath(qpath(path(T) as 1: A::B) as 1: C::D)"},
      // Pointers and references.
      {"&'a mut T", "ref 'a(path(T))"},
      {"&T", "ref(path(T))"},
      {"&&mut T", "ref(ref(path(T)))"},
      {"*const T", "ptr(path(T))"},
      {"*mut *const u8", "ptr(ptr(path(u8)))"},
      // Tuples, parentheses, arrays, slices.
      {"()", "tuple()"},
      {"(T,)", "tuple(path(T))"},
      {"(A, B)", "tuple(path(A), path(B))"},
      {"(A, B,)", "tuple(path(A), path(B))"},
      {"(T)", "paren(path(T))"},
      {"(dyn A + B)", "paren(dyn[dyn A + B])"},
      {"[T; N]", "array(path(T))"},
      {"[u8; 4 * size_of::<T>()]", "array(path(u8))"},
      {"[T]", "slice(path(T))"},
      {"[[u8; 2]]", "slice(array(path(u8)))"},
      // Function pointers.
      {"fn()", "fn[fn ()]"},
      {"unsafe extern \"C\" fn(a: u8, ...) -> u8", "fn[unsafe extern \"C\" fn (a : u8, ...) -> u8]"},
      {"extern fn(_: u8, #[attr] b: u16,)", "fn[extern fn (_ : u8, # [attr] b : u16,)]"},
      {"for<'a> fn(&'a u8) -> &'a u8", "fn[for < 'a > fn (& 'a u8) -> & 'a u8]"},
      {"fn(u8, ...,)", "fn[fn (u8, ...,)]"},
      // Trait objects and impl Trait.
      {"dyn A + B + 'a", "dyn[dyn A + B + 'a]"},
      {"dyn for<'a> Fn(&'a u8) + Send", "dyn[dyn for < 'a > Fn (& 'a u8) + Send]"},
      {"dyn ?Sized + Tr", "dyn[dyn ? Sized + Tr]"},
      {"dyn (Tr) + (?Sized)", "dyn[dyn (Tr) + (? Sized)]"},
      {"dyn Tr +", "dyn[dyn Tr +]"},
      {"Tr + Send", "dyn[Tr + Send]"},
      {"'a + Tr", "dyn['a + Tr]"},
      {"?Sized + Tr", "dyn[? Sized + Tr]"},
      {"for<'a> Tr<'a> + Send", "dyn[for < 'a > Tr < 'a > + Send]"},
      {"(Tr) + Send", "dyn[(Tr) + Send]"},
      {"impl Iterator<Item = u8> + 'a", "impl[impl Iterator < Item = u8 > + 'a]"},
      {"impl Tr + use<'a, T, Self>", "impl[impl Tr + use < 'a, T, Self >]"},
      // The rest.
      {"!", "never"},
      {"_", "infer"},
      {"m!(a, b)", "macro[m! (a, b)]"},
      {"a::m![x]", "macro[a::m! [x]]"},
      {"m! {}", "macro[m! {}]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Result<Type> t = parse_type(c);
    // Fatal, because the lines after it dereference the result. The first source that fails to
    // parse therefore ends the loop.
    ASSERT_TRUE(t.ok()) << t.error().message << " at " << s.at(t.error());
    EXPECT_EQ(describe(*t), k.want);
    EXPECT_TRUE(c.eof()) << testing::rest(c);
    // Together with the next check this makes the range include its outermost tokens, such as the
    // trailing `+` of `dyn Tr +` or the closing parenthesis of a tuple.
    EXPECT_EQ(t->range.begin(), s.tokens().data());
    EXPECT_EQ(t->range.end(), s.tokens().data() + s.tokens().size());
    expect_nested_ranges(*t);
  }
}

// Generic arguments from macro fragments (`$(..)` is an invisible group):
// a type when the group holds one, else a constant.
TEST(ParseType, FragmentArguments) {
  // A type fragment keeps its `group(..)` layer in the description, while a constant loses it,
  // even when nested: `$($(7))` is just `const 7`. A lone name counts as a type, so `$(N)` gives
  // `group(path(N))` but `$(-N)` gives `const - N`.
  const struct {
    const char* src;
    const char* want;
  } cases[] = {
      {"W<$(5), $(-1), $({ N + 1 }), $(-N), $($(7)), $(true)>",
       "path(W<const 5, const - 1, const {N + 1}, const - N, const 7, const true>)"},
      {"W<$(u8), $(N), $(Vec<T>), $(&'a str)>",
       "path(W<group(path(u8)), group(path(N)), group(path(Vec<path(T)>)), group(ref 'a(path(str)))>)"},
      {"dyn Tr<C = $(3), Item = $(u8), D = $(-C)>",
       "dyn[dyn Tr < C = 3, Item = u8, D = - C >]"},
      {"<T as Tr<$(1), $(u8)>>::A", "qpath(path(T) as 1: Tr<const 1, group(path(u8))>::A)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    // Held in a named stream, since the cursor and the ranges in the parsed type point into it
    // until the end of the loop body.
    const TokenStream tokens = testing::fragments(s.tokens());
    Cursor c = Cursor::over(tokens);
    Result<Type> t = parse_type(c);
    ASSERT_TRUE(t.ok()) << t.error().message << " at " << s.at(t.error());
    EXPECT_EQ(describe(*t), k.want);
    EXPECT_TRUE(c.eof()) << testing::rest(c);
  }
  // A group holding neither is the type's error.
  for (const char* bad : {"W<$(u8 u8)>", "W<$(N + 1)>", "W<$(1 2)>"}) {
    SCOPED_TRACE(bad);
    Source s(bad);
    const TokenStream tokens = testing::fragments(s.tokens());
    Cursor c = Cursor::over(tokens);
    Result<Type> t = parse_type(c);
    ASSERT_FALSE(t.ok());
    // Either message will do, so the test fixes that such a group is rejected but not which of the
    // two wordings it gets.
    EXPECT_TRUE(t.error().message == "unexpected token" || t.error().message == "expected type") << t.error().message;
  }
}

// Each fragment is read once, as a type or as a constant: were it tried as
// one and then read again as the other, `W::<$(W::<$(..)> + 1)>` would
// take twice as long for each level, and 60 levels would not end.
TEST(ParseType, NestedFragmentsAreReadOnce) {
  std::string src;
  // With two levels instead of 60 the finished text would be `W::<$(W::<$(u8> + 1)> + 1)>`, the
  // innermost group holding `u8> + 1`.
  for (int i = 0; i < 60; ++i) src += "W::<$(";
  src += "u8";
  for (int i = 0; i < 60; ++i) src += "> + 1)";
  src += ">";
  Source s(src);
  const TokenStream tokens = testing::fragments(s.tokens());
  Cursor c = Cursor::over(tokens);
  // An error is the expected result, and getting one at all is the other half of the check: two
  // readings per level would mean about 2^60 readings of the innermost group.
  EXPECT_FALSE(parse_type(c).ok());
}

TEST(ParseType, InvisibleGroupIsAGroupType) {
  Source s("Vec<u8>");
  // Wraps the whole stream, so the parser sees a single group token sequence where a type should
  // start.
  TokenStream g = testing::invisible(s.tokens().data(), s.tokens().data() + s.tokens().size());
  Cursor c = Cursor::over(g);
  Result<Type> t = parse_type(c);
  ASSERT_TRUE(t.ok()) << t.error().message;
  EXPECT_EQ(describe(*t), "group(path(Vec<path(u8)>))");
  EXPECT_TRUE(c.eof());

  // Inside a reference and as a generic argument.
  Source amp("&");
  // A copy of the single `&` token, to which the group is then appended; together they form a
  // reference to a group.
  TokenStream ref(amp.tokens());
  append(ref, g);
  // The cursor is moved to the new stream, which has to live as long as the result is described.
  c = Cursor::over(ref);
  Result<Type> r = parse_type(c);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(describe(*r), "ref(group(path(Vec<path(u8)>)))");
}

// Where a `+` ends the type and where it continues it.
TEST(ParseType, PlusOnlyWhereBoundsAreAllowed) {
  // `no_bounds` picks the entry point, `taken` is the printed range of the type and `left` is what
  // the cursor has not read. Together they show where the type ended.
  struct Plus {
    const char* src;
    bool no_bounds;
    const char* taken;
    const char* left;
  };
  // Even when the outer call allows bounds, the type after `&` or after a function pointer's `->`
  // takes just one, so `&dyn A + B` leaves `+ B`.
  const Plus cases[] = {
      {"dyn A + B", true, "dyn A", "+ B"},
      {"impl A + B", true, "impl A", "+ B"},
      {"Tr + Send", true, "Tr", "+ Send"},
      {"(Tr) + Send", true, "(Tr)", "+ Send"},
      {"&dyn A + B", false, "& dyn A", "+ B"},
      {"fn() -> dyn A + B", false, "fn () -> dyn A", "+ B"},
      {"dyn A + B, C", false, "dyn A + B", ", C"},
      {"Vec<u8> as u16", true, "Vec < u8 >", "as u16"},
      {"u8 { x }", true, "u8", "{x}"},
  };
  for (const Plus& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Result<Type> t = k.no_bounds ? parse_type_no_bounds(c) : parse_type(c);
    ASSERT_TRUE(t.ok()) << t.error().message;
    EXPECT_EQ(print(t->range), k.taken);
    EXPECT_EQ(testing::rest(c), k.left);
  }
}

// Reads a bare path rather than a type and stops at the comma. The description shows the
// structure, and the printed range shows which tokens the path covers.
TEST(ParseType, TypePath) {
  Source s("a::B<T>::C, x");
  Cursor c = s.cursor();
  Result<Path> p = parse_type_path(c);
  ASSERT_TRUE(p.ok()) << p.error().message;
  EXPECT_EQ(describe(*p), "a::B<path(T)>::C");
  EXPECT_EQ(print(p->range), "a::B < T >::C");
  EXPECT_EQ(testing::rest(c), ", x");
}

// `at` is the `line:col` where the error starts. Input that ends at the top level gives `call
// site`, while an end inside a group points at the closing delimiter: `[u8;]` reports column 5,
// the `]`.
struct ErrorCase {
  const char* src;
  const char* message;
  const char* at;
};

// The message shows which rule gave up. In `Box<dyn Tr + 3>` the `+` is accepted as a trailing
// one, so the complaint about `3` comes from the argument list, as "expected `,` or `>`".
TEST(ParseType, Errors) {
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected type", "call site"},
      {"struct", "expected type", "1:1"},
      {"{ x }", "expected type", "1:1"},
      {"Vec<u8", "unexpected end of input, expected `,` or `>`", "call site"},
      {"Vec<u8 u16>", "expected `,` or `>`", "1:8"},
      {"a::", "unexpected end of input, expected identifier", "call site"},
      {"a::fn", "expected identifier", "1:4"},
      {"*u8", "expected `const` or `mut`", "1:2"},
      {"[u8 4]", "expected `;`", "1:5"},
      {"[u8;]", "unexpected end of input, expected expression", "1:5"},
      {"(u8 u16)", "expected `,`", "1:5"},
      {"(u8, u16 u32)", "expected `,`", "1:10"},
      {"<T as Tr>", "unexpected end of input, expected `::`", "call site"},
      {"<T Tr>::A", "expected `as` or `>`", "1:4"},
      {"<T as Tr>:: <", "expected identifier", "1:13"},
      {"m!", "unexpected end of input, expected one of: `(`, `[`, `{`", "call site"},
      {"unsafe u8", "expected `fn`", "1:8"},
      {"extern \"C\" (u8)", "expected `fn`", "1:12"},
      {"fn", "unexpected end of input, expected `(`", "call site"},
      {"fn(a: u8 b)", "expected `,`", "1:10"},
      {"fn(..., u8)", "unexpected token", "1:9"},
      {"for<T> fn()", "expected lifetime or `>`", "1:5"},
      {"for<'a 'b> fn()", "expected `,` or `>`", "1:8"},
      {"dyn", "unexpected end of input, expected trait bound", "call site"},
      {"dyn 3", "expected trait bound", "1:5"},
      {"impl ?", "unexpected end of input, expected identifier", "call site"},
      {"dyn ?'a", "expected identifier", "1:6"},
      {"Box<dyn Tr + 3>", "expected `,` or `>`", "1:14"},
      {"&'a", "unexpected end of input, expected type", "call site"},
      {"&mut", "unexpected end of input, expected type", "call site"},
      {"impl Tr + use<3>", "expected one of: lifetime, identifier, `>`", "1:15"},
  };
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Result<Type> t = parse_type(c);
    // The streamed text is evaluated only if the assertion fails, which is when the result does
    // hold a type to describe.
    ASSERT_FALSE(t.ok()) << describe(*t) << " left: " << testing::rest(c);
    EXPECT_EQ(t.error().message, k.message);
    EXPECT_EQ(s.at(t.error()), k.at);
  }
}

// Nesting is capped, so deep input fails instead of exhausting the stack;
// ordinary depths are fine.
TEST(ParseType, NestingIsBounded) {
  // The source is `prefix` once, `open` n times, `inner`, then `close` n times. For n = 2 the `dyn
  // ` shape reads `dyn ((Tr))`.
  struct Deep {
    const char* prefix;
    const char* open;
    const char* inner;
    const char* close;
  };
  const Deep shapes[] = {
      {"", "&", "u8", ""},
      {"", "(", "u8", ")"},
      {"", "[", "u8", "]"},
      {"", "Vec<", "u8", ">"},
      {"", "<", "u8", ">::A"},
      {"", "fn(", "u8", ")"},
      {"dyn ", "(", "Tr", ")"},
      {"", "A<B: C<", "u8", ">>"},
      {"", "Fn() -> ", "u8", ""},
      {"", "a::b<", "T", ">"},
  };
  for (const Deep& d : shapes) {
    // The two depths lie on either side of the cap without fixing its value: 60 has to parse and
    // 100000 has to fail.
    for (int n : {60, 100000}) {
      SCOPED_TRACE(std::string(d.open) + " x " + std::to_string(n));
      std::string src = d.prefix;
      for (int i = 0; i < n; ++i) src += d.open;
      src += d.inner;
      for (int i = 0; i < n; ++i) src += d.close;
      Source s(src);
      Cursor c = s.cursor();
      Result<Type> t = parse_type(c);
      if (n < 100) {
        EXPECT_TRUE(t.ok()) << t.error().message;
        EXPECT_TRUE(c.eof());
      } else {
        ASSERT_FALSE(t.ok());
        // Compares the exact message, so that a deep source rejected for some other reason does
        // not pass.
        EXPECT_EQ(t.error().message, "nesting too deep");
      }
    }
  }
}

}  // namespace
}  // namespace fb::syntax
