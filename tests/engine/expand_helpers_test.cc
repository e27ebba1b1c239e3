/*
 * Checks the small code generation helpers that see through Option types, build the braces of a
 * From conversion and write the pattern binding a struct's fields. Each test parses a one-line
 * struct, builds the model where needed, calls the helper and compares its printed tokens with
 * expected Rust text. That text goes through the same lexer and printer, so spacing in the tables
 * does not matter. Printing hides spans, so separate tests check those token by token.
 */
#include <gtest/gtest.h>

#include <string>

#include "codegen/shared.h"
#include "codegen_test_util.h"
#include "model/ast.h"
#include "model_fixture.h"
#include "tokens/lexer.h"

using fb::model::Input;
using fb::model::member_span;
using fb::model::Struct;
using fb::codegen::fields_pat;
using fb::codegen::from_initializer;
using fb::codegen::type_is_option;
using fb::codegen::type_parameter_of_option;
using fb::codegen::unoptional_type;

namespace fb::codegen {
namespace {

using tokens::TokenStream;
using testing::canonical_print;
using testing::parse_item;

// Rust text through the lexer, printed like generated tokens.
std::string lexed(const std::string& rust) {
  tokens::SpanTable spans;
  core::Result<TokenStream> t = tokens::lex(rust, spans);
  // A function that returns a value cannot use the fatal ASSERT macros, so a lexing failure is
  // recorded here and an empty string is returned.
  EXPECT_TRUE(t.ok()) << rust;
  return t.ok() ? canonical_print(*t) : "";
}

// Runs the model step on a parsed item. If that fails, the failure is recorded and an empty Struct
// lets the calling test continue.
Struct model(testing::Parsed& p) {
  auto input = Input::from_syntax(p.ctx, p.item);
  EXPECT_TRUE(input.ok()) << p.describe(input.error());
  return input.ok() ? input->s : Struct{};
}

struct OptionCase {
  const char* ty;
  const char* inner;  // nullptr: not an Option
};

// Matching goes by spelling, without resolving the path: `my::Option<T>` counts, but
// `Option<T>::Assoc` does not, because its last segment is `Assoc`.
TEST(OptionTypes, OnlyTheLastSegmentWithOneTypeArgumentCounts) {
  const OptionCase cases[] = {
      {"Option<T>", "T"},
      {"std::option::Option<T>", "T"},
      {"::core::option::Option<T>", "T"},
      {"my::Option<T>", "T"},
      {"<X as Tr>::Option<T>", "T"},
      {"Option<Box<E>>", "Box<E>"},
      {"Option<Option<T>>", "Option<T>"},  // one level only
      {"Option", nullptr},
      {"Option<>", nullptr},
      {"Option<'a>", nullptr},
      {"Option<T, U>", nullptr},
      {"Option<Item = T>", nullptr},
      {"Option(T)", nullptr},
      {"Option<T>::Assoc", nullptr},
      {"&Option<T>", nullptr},
      {"(Option<T>)", nullptr},
      {"[Option<T>; 1]", nullptr},
      {"Result<E, F>", nullptr},
      // Seen through the invisible groups of `$t:ty` fragments.
      {"$(Option<T>)", "T"},
      {"$($(Option<Box<E>>))", "Box<E>"},
  };
  for (const OptionCase& tc : cases) {
    // The type becomes the only field of a tuple struct, so it passes through the real type parser
    // and is found at index 0.
    auto p = parse_item(std::string("struct S(") + tc.ty + ");");
    ASSERT_EQ(p->item.fields.fields.size(), 1u) << tc.ty;
    const parse::Type& ty = p->item.fields.fields[0].ty;
    const parse::Type* inner = type_parameter_of_option(ty);
    EXPECT_EQ(type_is_option(ty), tc.inner != nullptr) << tc.ty;
    // A dash stands for no inner type on both sides, which keeps the null pointer from being
    // dereferenced and still compares the two outcomes.
    EXPECT_EQ(inner ? canonical_print(inner->range) : "-", tc.inner ? lexed(tc.inner) : "-") << tc.ty;
    // A type that is not an Option comes back whole: `Option<T, U>` stays as it is, while
    // `Option<Option<T>>` loses one layer and becomes `Option<T>`.
    EXPECT_EQ(canonical_print(unoptional_type(ty)), lexed(tc.inner ? tc.inner : tc.ty)) << tc.ty;
  }
}

// Shared by the initializer and pattern tests: the struct's source and the Rust text expected from
// the helper.
struct InitCase {
  const char* item;
  const char* want;
};

// An optional backtrace is wrapped in Some, any other goes through From::from, so `Backtrace` and
// `Arc<Backtrace>` fields share one form. The `bt` case has no attribute and is found by its type.
TEST(FromInitializer, StoresTheSourceAndCapturesADistinctBacktrace) {
  const InitCase cases[] = {
      {"struct S { #[from] e: E }", "{ e: source, }"},
      {"struct S(#[from] E);", "{ 0: source, }"},
      {"struct S { #[from] e: Option<E> }", "{ e: ::core::option::Option::Some(source), }"},
      {"struct S { #[from] e: Option<E>, #[backtrace] b: Option<Backtrace> }",
       "{ e: ::core::option::Option::Some(source),"
       " b: ::core::option::Option::Some(std::backtrace::Backtrace::capture()), }"},
      {"struct S(#[from] E, #[backtrace] Arc<Backtrace>);",
       "{ 0: source, 1: ::core::convert::From::from(std::backtrace::Backtrace::capture()), }"},
      {"struct S { #[from] e: E, bt: std::backtrace::Backtrace }",
       "{ e: source, bt: ::core::convert::From::from(std::backtrace::Backtrace::capture()), }"},
      // The from field is the backtrace: nothing is captured.
      {"struct S(#[from] Backtrace);", "{ 0: source, }"},
  };
  for (const InitCase& tc : cases) {
    auto p = parse_item(tc.item);
    Struct s = model(*p);
    // Must be fatal, since the next statement dereferences this pointer.
    ASSERT_NE(s.from_field(), nullptr) << tc.item;
    EXPECT_EQ(canonical_print(from_initializer(p->ctx, *s.from_field(), s.distinct_backtrace_field())),
              lexed(tc.want))
        << tc.item;
  }
}

TEST(FromInitializer, SourceNamesTheParameterAtTheCallSite) {
  auto p = parse_item("struct S { #[from] cause: E }");
  Struct s = model(*p);
  TokenStream init = from_initializer(p->ctx, s.fields[0], nullptr);
  // `{`, `cause`, `:`, `source`, `,`
  ASSERT_EQ(init.size(), 5u);
  // Token 0 is the brace group. A group's closing delimiter has no token of its own, so the field
  // name follows at index 1.
  EXPECT_EQ(init[1].span, s.fields[0].member.ident.span);
  EXPECT_EQ(init[3].text, "source");
  EXPECT_EQ(init[3].span, core::kCallSite);
}

// All three empty structs give `{}`, which Rust accepts as a pattern for any of them. A positional
// field has no name to bind, so index 0 becomes `_0`.
TEST(FieldsPat, BindsEveryFieldUnderItsDisplayName) {
  const InitCase cases[] = {
      {"struct S;", "{}"},
      {"struct S {}", "{}"},
      {"struct S();", "{}"},
      {"struct S(A, B);", "(_0, _1)"},
      {"struct S { a: A, b: B }", "{ a, b }"},
      {"struct S { r#type: A }", "{ r#type }"},
  };
  for (const InitCase& tc : cases) {
    auto p = parse_item(tc.item);
    EXPECT_EQ(canonical_print(fields_pat(p->ctx, model(*p).fields)), lexed(tc.want)) << tc.item;
  }
}

TEST(FieldsPat, BindingsKeepTheirMembersSpans) {
  auto named = parse_item("struct S { a: A, b: B }");
  Struct s = model(*named);
  TokenStream pat = fields_pat(named->ctx, s.fields);
  // Unlike the initializer, the pattern has no trailing comma, which leaves four tokens.
  ASSERT_EQ(pat.size(), 4u);  // `{`, `a`, `,`, `b`
  EXPECT_EQ(pat[0].span, core::kCallSite);
  EXPECT_EQ(pat[1].span, member_span(s.fields[0].member));
  EXPECT_EQ(pat[3].span, member_span(s.fields[1].member));

  auto positional = parse_item("#[error(\"{0}\")] struct S(A);");
  Struct t = model(*positional);
  TokenStream tpat = fields_pat(positional->ctx, t.fields);
  ASSERT_EQ(tpat.size(), 2u);
  EXPECT_EQ(tpat[1].text, "_0");
  EXPECT_EQ(tpat[1].span, member_span(t.fields[0].member));
  // Without this, the check above would also pass if member_span itself returned the call site.
  EXPECT_NE(tpat[1].span, core::kCallSite);
}

TEST(FieldsPat, MixedMembersAreAnInternalError) {
  auto p = parse_item("struct S(A, B);");
  Struct s = model(*p);
  // A parsed struct has either named or positional fields, so the mixture is made by hand: field 0
  // stays positional and field 1 becomes `b`.
  s.fields[1].member.named = true;
  s.fields[1].member.ident = tokens::make_ident("b", core::kCallSite);
  // Shows the context was still good beforehand, so the failure found below comes from fields_pat.
  // It is reported through the context, which is why the returned tokens are ignored.
  ASSERT_FALSE(p->ctx.failed());
  (void)fields_pat(p->ctx, s.fields);
  ASSERT_TRUE(p->ctx.failed()) << "no internal error";
  EXPECT_EQ(std::string(p->ctx.failure()), "internal error: entered unreachable code");
}

}  // namespace
}  // namespace fb::codegen
