/*
 * Parses small Rust items from source text, collects their helper attributes with read_attrs, and
 * checks what is recorded or which error comes back. Later tests feed the recorded display into
 * the code generator and compare the printed tokens and their spans. Columns are 1-based and the
 * attribute text comes first in nearly all sources, so expected positions can be counted by hand:
 * in `#[error("x")]` the literal starts at column 9. The parsed item owns the context and the
 * attributes that results refer to, so it has to stay alive while they are examined.
 */
#include "model/attr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/shared.h"
#include "core/context.h"
#include "emit/builder.h"
#include "emit/printer.h"
#include "model_fixture.h"
#include "tokens/lexer.h"

using fb::format::Trait;
using fb::model::Display;
using fb::model::read_attrs;
using fb::codegen::display_tokens;
using fb::codegen::trait_tokens;
using fb::codegen::write_display;

namespace fb {
namespace {

using codegen::display_tokens;
using codegen::trait_tokens;
using codegen::write_display;
using testing::parse_item;
using testing::Parsed;

// The expected text has the form `message @ line:column [source text]`, so a case fixes the
// wording, the position and the token blamed.
struct ErrorCase {
  const char* attrs;
  const char* expected;  // describe() of the error
};

// Attribute errors on the item's own attributes, with the exact span.
TEST(Get, AttributeErrorsAndTheirSpans) {
  // A misplaced argument list is blamed on its opening delimiter, and input that ends too early on
  // the closing one: `#[error()]` reports the `)` at column 9. A duplicate is blamed on the whole
  // second attribute, so `#[from] #[from]` reports column 9, where the second `#` stands.
  const ErrorCase cases[] = {
      {"#[source] #[source]", "duplicate #[source] attribute @ 1:11 [#[source]]"},
      {"#[backtrace] #[backtrace]", "duplicate #[backtrace] attribute @ 1:14 [#[backtrace]]"},
      {"#[from] #[from]", "duplicate #[from] attribute @ 1:9 [#[from]]"},
      {"#[error(transparent)] #[error(transparent)]",
       "duplicate #[error(transparent)] attribute @ 1:23 [#[error(transparent)]]"},
      {"#[error(\"a\")] #[error(\"b\")]", "only one #[error(...)] attribute is allowed @ 1:15 [#[error(\"b\")]]"},
      // The later attribute's arguments are read before the duplicate is seen.
      {"#[error(\"a\")] #[error(\"b\", .0u8)]", "expected unsuffixed integer @ 1:29 [0u8]"},
      {"#[source(x)]", "unexpected token in attribute @ 1:9 [(]"},
      {"#[source = x]", "unexpected token in attribute @ 1:10 [=]"},
      {"#[backtrace{}]", "unexpected token in attribute @ 1:12 [{]"},
      // The bare-path check comes before the duplicate check.
      {"#[source] #[source(x)]", "unexpected token in attribute @ 1:19 [(]"},
      {"#[error]", "expected attribute arguments in parentheses: #[error(...)] @ 1:3 [error]"},
      {"#[error = \"x\"]", "expected parentheses: #[error(...)] @ 1:9 [=]"},
      {"#[error(1)]", "expected string literal or `transparent` @ 1:9 [1]"},
      {"#[error(r#transparent)]", "expected string literal or `transparent` @ 1:9 [r#transparent]"},
      {"#[error()]", "unexpected end of input, expected string literal or `transparent` @ 1:9 [)]"},
      {"#[error(transparent, x)]", "unexpected token @ 1:20 [,]"},
      {"#[error(transparent x)]", "unexpected token @ 1:21 [x]"},
      {"#[error(\"{}\", .5u8)]", "expected unsuffixed integer @ 1:16 [5u8]"},
      {"#[error(\"{}\", (.4294967296))]", "number too large to fit in target type @ 1:17 [4294967296]"},
      // The first error ends the scan.
      {"#[error()] #[source(x)]", "unexpected end of input, expected string literal or `transparent` @ 1:9 [)]"},
  };
  for (const ErrorCase& tc : cases) {
    // The struct is appended after the attributes, so it does not shift the columns expected
    // above.
    std::string src = std::string(tc.attrs) + " struct E;";
    auto p = parse_item(src);
    auto attrs = read_attrs(p->ctx, p->item.attrs);
    // This has to stop the test, because the next line reads error(), which has no meaning on a
    // successful result.
    ASSERT_FALSE(attrs.ok()) << src;
    EXPECT_EQ(p->describe(attrs.error()), tc.expected) << src;
  }
}

// Near-forms are passed over without an error. Had `#[from(x)]`, `#[from = 1]` or `#[r#source]`
// been recognised, the later bare attribute would have failed as a duplicate. Arguments on `from`
// are ignored here, while the table above expects `#[source(x)]` to be an error.
TEST(Get, RecognisesOnlyTheHelperAttributes) {
  auto p = parse_item(
      "/// docs\n#[from(x)] #[from = 1] #[from] #[a::error(\"x\")] #[r#source] #[serde(source)] "
      "#[source] #[backtrace] struct E;");
  auto attrs = read_attrs(p->ctx, p->item.attrs);
  ASSERT_TRUE(attrs.ok()) << p->describe(attrs.error());
  ASSERT_NE(attrs->from, nullptr);
  // Printing the recorded attribute shows that the bare one was chosen and not one of the two
  // `from` forms with arguments before it.
  EXPECT_EQ(emit::print(attrs->from->all), "# [from]");
  ASSERT_NE(attrs->source, nullptr);
  EXPECT_EQ(emit::print(attrs->source->all), "# [source]");
  EXPECT_NE(attrs->backtrace, nullptr);
  EXPECT_FALSE(attrs->display);
  EXPECT_FALSE(attrs->transparent);
  // Only a display or a transparent attribute gives the node a span; from, source and backtrace do
  // not.
  EXPECT_FALSE(attrs->span());
}

// A name an edit or two from `error`, with arguments that start as a
// display's, reads as a misspelt `#[error(...)]`; the first one is kept.
TEST(Get, MisspeltErrorAttribute) {
  // The second member is the printed attribute that should be kept, or nullptr where the name must
  // not count as a misspelling. `err` is two insertions away from `error` and counts; `er` needs
  // three and does not.
  const std::pair<const char*, const char*> cases[] = {
      {"#[eror(\"x\")]", "# [eror (\"x\")]"},
      {"#[erorr(\"x\")]", "# [erorr (\"x\")]"},
      {"#[errror(\"x\")]", "# [errror (\"x\")]"},
      {"#[errors(transparent)]", "# [errors (transparent)]"},
      {"#[rerror(\"x\")]", "# [rerror (\"x\")]"},
      {"#[Error(\"x\")]", "# [Error (\"x\")]"},
      {"#[err(\"x\")] #[eror(\"y\")]", "# [err (\"x\")]"},
      // Three edits away, another shape of arguments, a raw or longer path.
      {"#[er(\"x\")]", nullptr},
      {"#[errorous(\"x\")]", nullptr},
      {"#[eror]", nullptr},
      {"#[eror = \"x\"]", nullptr},
      {"#[eror(code = 1)]", nullptr},
      {"#[r#eror(\"x\")]", nullptr},
      {"#[a::eror(\"x\")]", nullptr},
      {"#[serde(\"x\")]", nullptr},
  };
  for (const auto& [attr, expected] : cases) {
    std::string src = std::string(attr) + " struct E;";
    auto p = parse_item(src);
    auto attrs = read_attrs(p->ctx, p->item.attrs);
    // A misspelling is only recorded at this stage. The read itself succeeds, so a foreign
    // attribute with a similar name causes no failure here.
    ASSERT_TRUE(attrs.ok()) << src << ": " << p->describe(attrs.error());
    if (expected == nullptr) {
      EXPECT_EQ(attrs->misspelt_error, nullptr) << src;
      continue;
    }
    ASSERT_NE(attrs->misspelt_error, nullptr) << src;
    EXPECT_EQ(emit::print(attrs->misspelt_error->all), expected) << src;
    EXPECT_TRUE(attrs->display_misspelt()) << src;
  }
  // Beside a display of its own, a node's misspelt attribute changes nothing.
  auto p = parse_item("#[error(\"x\")] #[eror(\"y\")] struct E;");
  // misspelt_error is filled in regardless of a valid display; display_misspelt() is what weighs
  // the two. Code that tests the pointer alone would also react to this item.
  auto attrs = read_attrs(p->ctx, p->item.attrs);
  ASSERT_TRUE(attrs.ok());
  EXPECT_NE(attrs->misspelt_error, nullptr);
  EXPECT_FALSE(attrs->display_misspelt());
}

// Describes what is left after the format string. One lone trailing comma is dropped, so `"x",`
// gives no arguments, but `"x", ,` keeps both commas and needs formatting.
struct DisplayCase {
  const char* attr;
  const char* args;  // printed arg_tokens
  bool needs_formatting;
};

// Field shorthand in the arguments is already rewritten when the attribute is read: `, .a, .0`
// becomes `, a, _0`, with the leading comma kept as part of the argument tokens.
TEST(Get, DisplayAttributeArguments) {
  const DisplayCase cases[] = {
      {"#[error(\"x\")]", "", false},
      {"#[error(\"x\",)]", "", false},
      {"#[error(r#\"x\"#)]", "", false},
      {"#[error(\"x\" y)]", "y", true},
      {"#[error(\"x\", ,)]", ",,", true},
      {"#[error(\"{} {}\", .a, .0)]", ", a, _0", true},
  };
  for (const DisplayCase& tc : cases) {
    std::string src = std::string(tc.attr) + " struct E;";
    auto p = parse_item(src);
    auto attrs = read_attrs(p->ctx, p->item.attrs);
    ASSERT_TRUE(attrs.ok()) << src << ": " << p->describe(attrs.error());
    ASSERT_TRUE(attrs->display) << src;
    const Display& d = *attrs->display;
    EXPECT_EQ(emit::print(d.arg_tokens), tc.args) << src;
    EXPECT_EQ(d.needs_formatting, tc.needs_formatting) << src;
    // Reading the attribute leaves these two empty; expand_shorthand fills them later, once the
    // fields are known.
    EXPECT_TRUE(d.implicit_args.empty());
    EXPECT_TRUE(d.implied_trait_bounds.empty());
    // The display points at the item's own attribute, not at a copy, so the address must match.
    EXPECT_EQ(d.attribute, &p->item.attrs[0]);
    EXPECT_EQ(p->at(d.format_string.span), "1:9") << src;
    ASSERT_TRUE(attrs->span()) << src;
    EXPECT_EQ(*attrs->span(), d.format_string.span);
  }
}

// A transparent and a display do not count as duplicates of each other. Both are kept, and
// read_attrs leaves the conflict for its caller to see.
TEST(Get, TransparentAndDisplayAreBothRecorded) {
  auto p = parse_item("#[error(transparent)] #[error(\"x\")] struct E;");
  auto attrs = read_attrs(p->ctx, p->item.attrs);
  ASSERT_TRUE(attrs.ok());
  ASSERT_TRUE(attrs->transparent);
  EXPECT_EQ(attrs->transparent->attribute, &p->item.attrs[0]);
  EXPECT_EQ(p->at(attrs->transparent->span), "1:9");
  ASSERT_TRUE(attrs->display);
  // The format string stands for the node even when a transparent comes first.
  ASSERT_TRUE(attrs->span());
  EXPECT_EQ(*attrs->span(), attrs->display->format_string.span);

  // With no display present, span() falls back to the `transparent` word.
  auto q = parse_item("#[error(transparent)] struct E;");
  auto only = read_attrs(q->ctx, q->item.attrs);
  ASSERT_TRUE(only.ok());
  ASSERT_TRUE(only->span());
  EXPECT_EQ(*only->span(), only->transparent->span);
}

TEST(DisplayWrite, PlainTextOrFormattingCall) {
  auto p = parse_item("#[error(\"no braces\")] #[derive(X)] struct E;");
  auto attrs = read_attrs(p->ctx, p->item.attrs);
  ASSERT_TRUE(attrs.ok());
  // There are no argument tokens, so needs_formatting is false and the literal goes straight to
  // write_str without a formatting macro.
  tokens::TokenStream plain = display_tokens(p->ctx, *attrs->display);
  EXPECT_EQ(emit::print(plain), "__formatter . write_str (\"no braces\")");

  auto q = parse_item("#[error(\"{}\", .a)] struct E;");
  auto with_args = read_attrs(q->ctx, q->item.attrs);
  ASSERT_TRUE(with_args.ok());
  emit::Builder b(q->ctx);
  // The builder starts with a `;` so that the printed result shows write_display appending to
  // earlier tokens instead of replacing them.
  b.token(tokens::make_punct(';', tokens::Spacing::Alone, core::kCallSite));
  write_display(b, *with_args->display);
  tokens::TokenStream call = b.take();
  EXPECT_EQ(emit::print(call), "; ::core::write! (__formatter, \"{}\", a)");
  // The literal and the arguments keep their spans; the template is call-site.
  for (const tokens::Token& t : call) {
    // Commas are left out of the span check because one belongs to the template and the other to
    // the user's arguments, and they look alike. The `a` sits at column 16, just after its dropped
    // dot.
    if (t.is_literal()) {
      EXPECT_EQ(q->at(t.span), "1:9");
    } else if (t.is_ident("a")) {
      EXPECT_EQ(q->at(t.span), "1:16");
    } else if (!t.is_punct(',')) {
      EXPECT_EQ(t.span, core::kCallSite) << std::string(t.text);
    }
  }
}

TEST(TraitWriter, EveryTraitAsItsCorePath) {
  const std::pair<Trait, const char*> cases[] = {
      {Trait::Debug, "::core::fmt::Debug"},       {Trait::Display, "::core::fmt::Display"},
      {Trait::Octal, "::core::fmt::Octal"},       {Trait::LowerHex, "::core::fmt::LowerHex"},
      {Trait::UpperHex, "::core::fmt::UpperHex"}, {Trait::Pointer, "::core::fmt::Pointer"},
      {Trait::Binary, "::core::fmt::Binary"},     {Trait::LowerExp, "::core::fmt::LowerExp"},
      {Trait::UpperExp, "::core::fmt::UpperExp"},
  };
  for (const auto& [t, path] : cases) {
    tokens::TokenStream s = trait_tokens(t);
    EXPECT_EQ(emit::print(s), path);
    // The whole path must carry the call-site span, its `::` punctuation included, since no part
    // of it comes from the user's source.
    for (const tokens::Token& tok : s) EXPECT_EQ(tok.span, core::kCallSite);
  }
}

}  // namespace
}  // namespace fb
