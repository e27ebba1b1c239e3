/*
 * Runs derive inputs written as source text through parsing and validation, and compares the
 * outcome with an expected string. `check` yields `ok` or a message with the position and the
 * source text its span covers, so a row pins down which rule fired and where it points. One table
 * triggers rules one at a time, the next combines several problems to fix their order, and a list
 * of inputs must pass. The last two tests call `contains_non_static_lifetime` and `same_member`
 * directly on parsed fields.
 */
#include "valid/valid.h"

#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"

using fb::model::Field;
using fb::model::Input;
using fb::valid::contains_non_static_lifetime;
using fb::valid::same_member;

namespace fb {
namespace {

using testing::check;
using testing::parse_item;

struct Case {
  const char* src;
  const char* expected;  // "ok" or "message @ line:col [covered text]"
};

// Takes a pointer range, so tables of different lengths can share it. A mismatch does not stop the
// loop, and the source is printed because the rows have no names.
void run(const Case* begin, const Case* end) {
  for (const Case* tc = begin; tc != end; ++tc) {
    auto p = parse_item(tc->src);
    EXPECT_EQ(check(*p), tc->expected) << tc->src;
  }
}

TEST(Validate, EachRuleWithItsSpan) {
  // Spans differ by rule. A wrong field count points at the attribute on a struct but at the whole
  // variant in an enum, even if the attribute is inherited, as for the `A` at column 32.
  // Duplicates point at the second attribute, lifetime errors at the field's type. Transparent
  // variants do not oblige others to have a display attribute. Source types are compared as
  // written: `io::Error` equals `io :: Error` in spite of the blanks, but not `std::io::Error`.
  const Case cases[] = {
      // N1-N4 on the item and on variants.
      {"#[from] struct E(A);",
       "not expected here; the #[from] attribute belongs on a specific field @ 1:1 [#[from]]"},
      {"#[source] struct E(A);",
       "not expected here; the #[source] attribute belongs on a specific field @ 1:1 [#[source]]"},
      {"enum E { #[backtrace] A }",
       "not expected here; the #[backtrace] attribute belongs on a specific field @ 1:10 [#[backtrace]]"},
      {"#[error(transparent)] #[error(\"x\")] struct E(A);",
       "cannot have both #[error(transparent)] and a display attribute @ 1:23 [#[error(\"x\")]]"},
      // The variant's inherited display attribute meets its own transparent.
      {"#[error(\"x\")] enum E { #[error(transparent)] A(X) }",
       "cannot have both #[error(transparent)] and a display attribute @ 1:1 [#[error(\"x\")]]"},
      // T1, T2.
      {"#[error(transparent)] struct E(A, u8);",
       "#[error(transparent)] requires exactly one field @ 1:1 [#[error(transparent)]]"},
      {"#[error(transparent)] struct E;",
       "#[error(transparent)] requires exactly one field @ 1:1 [#[error(transparent)]]"},
      {"enum E { #[error(transparent)] A(X, Y) = 1, B }",
       "#[error(transparent)] requires exactly one field @ 1:10 [#[error(transparent)] A(X, Y) = 1]"},
      {"#[error(transparent)] enum E { A }", "#[error(transparent)] requires exactly one field @ 1:32 [A]"},
      {"#[error(transparent)] struct E(#[source] A);",
       "transparent error struct can't contain #[source] @ 1:32 [#[source]]"},
      {"enum E { #[error(transparent)] A { #[source] a: X } }",
       "transparent variant can't contain #[source] @ 1:36 [#[source]]"},
      // F1-F7.
      {"struct E { #[from] a: A, #[from] b: B }", "duplicate #[from] attribute @ 1:26 [#[from]]"},
      {"struct E { #[source] a: A, #[source] b: B }", "duplicate #[source] attribute @ 1:28 [#[source]]"},
      {"struct E { #[backtrace] a: A, #[backtrace] b: B }", "duplicate #[backtrace] attribute @ 1:31 [#[backtrace]]"},
      {"struct E { a: A, #[error(transparent)] b: B }",
       "#[error(transparent)] needs to go outside the enum or struct, not on an individual field @ 1:18 "
       "[#[error(transparent)]]"},
      {"struct E { #[from] a: A, #[source] b: B }",
       "#[from] is only supported on the source field, not any other field @ 1:12 [#[from]]"},
      {"struct E { #[from] io: io::Error, extra: u8 }",
       "deriving From requires no fields other than source and backtrace @ 1:12 [#[from]]"},
      {"struct E { #[from] #[backtrace] inner: I, other: u8 }",
       "deriving From requires no fields other than source and backtrace @ 1:12 [#[from]]"},
      {"struct E { #[from] a: A, bt: Backtrace, c: u8 }",
       "deriving From requires no fields other than source and backtrace @ 1:12 [#[from]]"},
      {"struct E<'a> { #[source] cause: &'a str }",
       "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the "
       "source is dyn Error + 'static @ 1:33 [&'a str]"},
      {"struct E<'a> { #[source] cause: Cow<'a, str> }",
       "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the "
       "source is dyn Error + 'static @ 1:33 [Cow<'a, str>]"},
      {"struct E { #[from] cause: Wrapper<'_> }",
       "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the "
       "source is dyn Error + 'static @ 1:27 [Wrapper<'_>]"},
      // D1.
      {"struct E { #[error(\"x\")] a: A }",
       "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant @ 1:12 "
       "[#[error(\"x\")]]"},
      // M1 covers the whole variant.
      {"enum E { #[error(\"a\")] A, #[doc = \"b\"] B(u8) }",
       "missing #[error(\"...\")] display attribute @ 1:27 [#[doc = \"b\"] B(u8)]"},
      {"enum E { #[error(transparent)] A(X), B }", "ok"},
      // E1 on the later variant's whole field.
      {"enum E { A(#[from] io::Error), B(#[from] io :: Error) }",
       "cannot derive From because another variant has the same source type @ 1:34 [#[from] io :: Error]"},
      {"enum E { A(#[from] io::Error), B(#[from] std::io::Error) }", "ok"},
  };
  run(std::begin(cases), std::end(cases));
}

// With several problems, the first in checking order is the one reported.
TEST(Validate, CheckingOrder) {
  // Each row breaks at least two rules and names the one that must win. A malformed attribute on
  // the last variant beats a missing display attribute on an earlier one, since parsing finishes
  // first. With `#[from]` on `a` and `c` and `#[source]` on `b`, the duplicate at column 42 wins,
  // because it is found while walking the fields and the clash with the source field is checked
  // afterwards. Changing the order of checks changes what users see first.
  const Case cases[] = {
      // Attribute parsing of the whole item precedes every rule.
      {"struct E { #[error(\"x\")] a: A, #[source(x)] b: B }", "unexpected token in attribute @ 1:40 [(]"},
      {"enum E { #[error(\"a\")] A, B, C(#[source] #[source] X) }",
       "duplicate #[source] attribute @ 1:42 [#[source]]"},
      // Item rules before transparent rules, T1 before T2.
      {"#[from] #[error(transparent)] struct E(A, B);",
       "not expected here; the #[from] attribute belongs on a specific field @ 1:1 [#[from]]"},
      {"#[error(transparent)] struct E(#[source] A, B);",
       "#[error(transparent)] requires exactly one field @ 1:1 [#[error(transparent)]]"},
      // F rules over all fields before D1 on any; F1 during the walk before F5.
      {"struct E { #[error(\"x\")] a: u8, #[error(transparent)] b: u8 }",
       "#[error(transparent)] needs to go outside the enum or struct, not on an individual field @ 1:33 "
       "[#[error(transparent)]]"},
      {"struct E { #[from] a: A, #[source] b: B, #[from] c: C }", "duplicate #[from] attribute @ 1:42 [#[from]]"},
      {"struct E<'a> { #[from] a: &'a A, #[source] b: B }",
       "#[from] is only supported on the source field, not any other field @ 1:16 [#[from]]"},
      {"struct E<'a> { #[from] a: &'a A, b: B }",
       "deriving From requires no fields other than source and backtrace @ 1:16 [#[from]]"},
      // F7 prefers the #[source] field.
      {"struct E<'a> { #[source] #[from] a: &'a A }",
       "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the "
       "source is dyn Error + 'static @ 1:37 [&'a A]"},
      // M1 right after its own variant, before later variants.
      {"enum E { #[error(\"a\")] A, B, #[from] C }", "missing #[error(\"...\")] display attribute @ 1:27 [B]"},
      {"enum E { #[error(\"a\")] A, #[from] B, C }",
       "not expected here; the #[from] attribute belongs on a specific field @ 1:27 [#[from]]"},
      // E1 only after every variant passed its own rules.
      {"enum E { A(#[from] X), B(#[from] X), C { #[from] a: Y, b: u8 } }",
       "deriving From requires no fields other than source and backtrace @ 1:42 [#[from]]"},
      {"#[source] enum E { A(#[from] X), B(#[from] X) }",
       "not expected here; the #[source] attribute belongs on a specific field @ 1:1 [#[source]]"},
  };
  run(std::begin(cases), std::end(cases));
}

TEST(Validate, AcceptsEveryValidShape) {
  // Several entries sit just beside a refused shape. `&str` has no written lifetime, `dyn Error +
  // 'a` is not searched for one, and `source: &'a str` is a source by its name alone, so the
  // lifetime rule does not apply. A lone `Backtrace` may carry `#[from]`. A variant's own display
  // attribute replaces an inherited transparent one, so `B` may have no fields, while the reverse
  // combination is an error.
  const char* valid[] = {
      "struct E;",
      "#[error(\"unit\")] pub struct E;",
      "#[error(\"{0}\")] struct E(String);",
      "#[error(\"{a} {b}\")] struct E { a: u8, b: u8 }",
      "struct E { source: io::Error }",
      "#[error(transparent)] struct E(Box<dyn std::error::Error + Send + Sync>);",
      "#[error(transparent)] struct E { inner: Inner }",
      "#[error(transparent)] struct E(#[from] anyhow::Error);",
      "#[error(\"x\")] struct E { #[from] io: io::Error, backtrace: Backtrace }",
      "#[error(\"x\")] struct E { #[from] io: io::Error, #[backtrace] trace: Backtrace }",
      "#[error(\"x\")] struct E { #[from] #[backtrace] inner: Inner }",
      "#[error(\"x\")] struct E(#[from] Backtrace);",
      "#[error(\"x\")] struct E { #[source] #[from] a: A }",
      "#[error(\"x\")] struct E { #[source] a: Option<A>, b: u8 }",
      "#[error(\"x\")] struct E { #[from] a: Option<A> }",
      "struct E { #[source] a: Cow<'static, str> }",
      "struct E { #[source] a: &'static str }",
      "struct E { #[source] a: &str }",
      "struct E<'a> { #[source] a: Box<dyn Error + 'a> }",
      "struct E<'a> { #[source] a: &'static Inner<'a> }",
      "struct E<'a> { source: &'a str }",
      "#[error(\"{t}\")] struct E<'a, T: Display + 'a, const N: usize = 3> where T: Clone { t: &'a T }",
      "struct E<const N: usize> where [u8; N]: Sized { a: [u8; N] }",
      "#[error(\"{0}\")] struct E<T>(T) where T: std::error::Error + 'static;",
      "enum E {}",
      "enum E { A, B }",
      "#[error(\"x\")] enum E { A, B(u8), C { c: u8 } }",
      "#[error(transparent)] enum E { A(X), B(Y) }",
      "#[error(transparent)] enum E { A(X), #[error(\"b\")] B }",
      "enum E { #[error(\"a\")] A(#[from] X), #[error(\"b\")] B(#[from] Y, Backtrace), #[error(transparent)] C(Z) }",
      "enum E<T> where T: Debug { #[error(\"{0:?}\")] A(T), #[error(\"b\")] B { #[source] s: Option<S> } }",
      "enum E { A { backtrace: std::backtrace::Backtrace }, B(#[backtrace] Trace) }",
      "#[derive(Debug)] #[doc = \"x\"] #[error(\"x\")] enum E { #[doc = \"a\"] A = 1 }",
  };
  // Goes through the whole list even after a failure, naming each input that was refused.
  for (const char* src : valid) {
    auto p = parse_item(src);
    EXPECT_EQ(check(*p), "ok") << src;
  }
}

TEST(Validate, ContainsNonStaticLifetime) {
  // The search is shallow on purpose of matching these rows: a reference is judged by its own
  // lifetime and its target is not entered, so `&'static Inner<'a>` is false. For a path, the
  // arguments of the last segment count and are searched in turn, as in `Option<Box<Inner<'a>>>`.
  // Earlier segments, associated types such as `Item = &'a u8`, tuples, arrays, pointers, function
  // types and trait objects are not entered, even inside a path's arguments.
  const std::pair<const char*, bool> cases[] = {
      {"&'a T", true},
      {"&'_ T", true},
      {"&'a mut T", true},
      {"&'static T", false},
      {"&T", false},
      {"&'static Inner<'a>", false},
      {"Cow<'a, str>", true},
      {"Wrapper<'_>", true},
      {"Cow<'static, str>", false},
      {"Option<Box<Inner<'a>>>", true},
      {"Vec<(&'a u8,)>", false},
      {"a::Foo<'a>::Bar", false},
      {"<T as Tr<'a>>::X", false},
      {"Foo<Item = &'a u8>", false},
      {"Foo<3, 'static, &'a u8>", true},
      {"Box<dyn Error + 'a>", false},
      {"[&'a u8; 2]", false},
      {"(&'a u8,)", false},
      {"fn(&'a u8)", false},
      {"*const Inner<'a>", false},
      {"Inner", false},
  };
  for (const auto& [ty, expected] : cases) {
    // Wraps the type in a one-field struct, because the parser takes whole items. The lifetime
    // `'a` is not declared on the struct, which parsing accepts.
    std::string src = std::string("struct E { f: ") + ty + " }";
    auto p = parse_item(src);
    // Stops before the index below is used, and makes sure that commas within the type did not
    // split it into several fields.
    ASSERT_EQ(p->item.fields.fields.size(), 1u) << src;
    EXPECT_EQ(contains_non_static_lifetime(p->item.fields.fields[0].ty), expected) << ty;
  }
}

TEST(Validate, SameMemberOfNamedAndPositionalIsAnInternalError) {
  auto p = parse_item("struct E { a: A, b: B }");
  auto q = parse_item("struct E(A, B);");
  // Each model is built with the context of its own parse, since the two items come from separate
  // calls.
  auto named = Input::from_syntax(p->ctx, p->item);
  auto positional = Input::from_syntax(q->ctx, q->item);
  ASSERT_TRUE(named.ok() && positional.ok());
  const auto& n = named->s.fields;
  const auto& u = positional->s.fields;
  // Unwraps the result for the four ordinary comparisons. An error is recorded as a failure and
  // returned as false, so the missing value is not read and an `EXPECT_FALSE` cannot hide the
  // error.
  auto same = [](const Field& a, const Field& b) {
    core::Result<bool> r = same_member(a, b);
    EXPECT_TRUE(r.ok()) << std::string(r.error().message);
    return r.ok() && *r;
  };
  EXPECT_TRUE(same(n[0], n[0]));
  EXPECT_FALSE(same(n[0], n[1]));
  // Positional fields are told apart by index, and named ones by name, so a field matches itself
  // and not its neighbour.
  EXPECT_TRUE(same(u[1], u[1]));
  EXPECT_FALSE(same(u[0], u[1]));
  // A name and an index cannot be compared, and one struct does not have both kinds, so this mix
  // can only come from fields of two different inputs.
  core::Result<bool> mixed = same_member(n[0], u[0]);
  ASSERT_FALSE(mixed.ok()) << "expected an internal error";
  // The contradiction comes back as an ordinary error value marked `internal`, which sets it apart
  // from the messages about the user's input, and the process goes on.
  EXPECT_TRUE(mixed.error().internal);
  EXPECT_EQ(mixed.error().message, "internal error: entered unreachable code");
}

}  // namespace
}  // namespace fb
