/*
 * Checks how an item's helper attributes are read and turned into output tokens. The first tests
 * lex a bare argument list, run parse_token_expr over it and compare the result through render, so
 * a wrong span fails just as a wrong token does. The middle tests parse a whole item, hand its
 * attributes to read_attrs and compare the described error or the recorded attributes. The last
 * ones pass such a record to the display writers, and print trait paths. Spans are resolved
 * through the context and span table of the case that made them.
 */
#include "model/attr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/writers.h"
#include "core/context.h"
#include "emit/builder.h"
#include "emit/printer.h"
#include "model_fixture.h"
#include "tokens/lexer.h"

namespace fb {
namespace {

using testing::parse_item;
using testing::Parsed;

// Each token as `text@col` (groups as their delimiters at the open and close
// columns), which shows the rewritten tokens and the spans they carry.
std::string render(const syntax::TokenStream& s, const syntax::SpanTable& spans, const syntax::Ctx& ctx) {
  std::string out;
  // Used as a stack. Groups are stored flat, a group token followed by its `len` content tokens
  // and no closing token, so the closing text has to wait here until its end index is reached.
  std::vector<std::pair<size_t, std::string>> closes;  // (end index, text)
  // A span is first mapped by the context to an index into the span table, and the column is that
  // entry's start. This is why render needs both objects the tokens were made with.
  auto col = [&](syntax::Span sp) { return std::to_string(spans[ctx.location_of(sp)].start.col); };
  auto sep = [&] {
    if (!out.empty()) out += ' ';
  };
  // Runs one step past the last token, so that groups ending at the very end of the stream still
  // get their closing delimiters printed.
  for (size_t i = 0; i <= s.size(); ++i) {
    // Several groups can end at the same index. The innermost was pushed last and is popped first,
    // so `((a))` closes inside out.
    while (!closes.empty() && closes.back().first == i) {
      sep();
      out += closes.back().second;
      closes.pop_back();
    }
    if (i == s.size()) break;
    const syntax::Token& t = s[i];
    sep();
    if (t.is_group()) {
      const char* d = t.delim == syntax::Delim::Paren     ? "()"
                      : t.delim == syntax::Delim::Bracket ? "[]"
                      : t.delim == syntax::Delim::Brace   ? "{}"
                                                          : "<>";
      out += std::string(1, d[0]) + "@" + col(t.open);
      // For `, (a)` the group is token 1 with len 1, so its end index is 1 + 1 + 1 = 3, just past
      // `a`. An empty group has len 0 and closes on the next step.
      closes.emplace_back(i + 1 + t.len, std::string(1, d[1]) + "@" + col(t.close));
    } else {
      out += std::string(t.raw ? "r#" : "") + std::string(t.text) + "@" + col(t.span);
    }
  }
  return out;
}

struct ExprCase {
  const char* input;
  // Tells the parser whether the first token may begin an expression: `.a` keeps its dot when this
  // is false and becomes `a` when it is true.
  bool at_expr_start;
  const char* expected;
};

// Field shorthand is rewritten where an expression may begin and nowhere
// else; rewritten tokens carry the span of the token they came from.
TEST(ParseTokenExpr, RewritesShorthandWhereAnExpressionBegins) {
  // Columns count from 1. In `, .0.1` the lexer delivers `0.1` as one float, so the `_0`, `.` and
  // `1` made from it share column 4; in `, .0.1.2` the second dot and the `2` are tokens of their
  // own, at 7 and 8. `.0x1` gives `_1` because the index is taken by value, not by spelling.
  const ExprCase cases[] = {
      {", .a, .0", false, ",@1 a@4 ,@5 _0@8"},
      {", .0.1", false, ",@1 _0@4 .@4 1@4"},
      {", .0.1.2", false, ",@1 _0@4 .@4 1@4 .@7 2@8"},
      {", .0x1", false, ",@1 _1@4"},
      {".a", false, ".@1 a@2"},
      {".a", true, "a@2"},
      // After an expression the dot is a field access.
      {", self.0, x.len()", false, ",@1 self@3 .@7 0@8 ,@9 x@11 .@12 len@13 (@16 )@17"},
      {", (a).b", false, ",@1 (@3 a@4 )@5 .@6 b@7"},
      // Also after a group that ends where an expression could begin inside it.
      {", f().len(), [x,][0].a", false,
       ",@1 f@3 (@4 )@5 .@6 len@7 (@10 )@11 ,@12 [@14 x@15 ,@16 ]@17 [@18 0@19 ]@20 .@21 a@22"},
      // Inside groups and after operators and keywords.
      {", (.a), [.b], {.c}", false, ",@1 (@3 a@5 )@6 ,@7 [@9 b@11 ]@12 ,@13 {@15 c@17 }@18"},
      {", -.a, !.b, &&.c, *.d", false, ",@1 -@3 a@5 ,@6 !@8 b@10 ,@11 &@13 &@14 c@16 ,@17 *@19 d@21"},
      {", a + .b == .0", false, ",@1 a@3 +@5 b@8 =@10 =@11 _0@14"},
      {", if .a { .b } else { .c }", false, ",@1 if@3 a@7 {@9 b@12 }@14 else@16 {@21 c@24 }@26"},
      {", match .a {}", false, ",@1 match@3 a@10 {@12 }@13"},
      {", return .a", false, ",@1 return@3 a@11"},
      // Not a member name: keywords (unless raw) and `_`.
      {", .type", false, ",@1 .@3 type@4"},
      {", ._", false, ",@1 .@3 _@4"},
      {", .r#type", false, ",@1 r#type@4"},
      // Floats that are not two plain indices keep their dot.
      {", .1e5", false, ",@1 .@3 1e5@4"},
      {", .0.1f32", false, ",@1 .@3 0.1f32@4"},
      {", ..a", false, ",@1 .@3 .@4 a@5"},
  };
  for (const ExprCase& tc : cases) {
    syntax::SpanTable spans;
    syntax::Ctx ctx;
    auto tokens = syntax::lex(tc.input, spans);
    ASSERT_TRUE(tokens.ok()) << tc.input;
    syntax::Cursor c = syntax::Cursor::over(*tokens);
    auto out = parse_token_expr(ctx, c, tc.at_expr_start);
    ASSERT_TRUE(out.ok()) << tc.input << ": " << std::string(out.error().message);
    // The parser advances the caller's cursor, so reaching the end shows that no trailing tokens
    // were left unread.
    EXPECT_TRUE(c.eof()) << tc.input;
    EXPECT_EQ(render(*out, spans, ctx), tc.expected) << tc.input;
  }
}

// The group is built by hand because delimiters without text cannot be written in the source
// string. Its content keeps the dot of `.a`, and the `.b` behind it stays a field access, since
// the group counts as a finished expression.
TEST(ParseTokenExpr, InvisibleGroupIsCopiedAndEndsAnExpressionStart) {
  syntax::SpanTable spans;
  syntax::Ctx ctx;
  std::string_view src = ", .a .b";
  auto lexed = syntax::lex(src, spans);
  ASSERT_TRUE(lexed.ok());
  // `,` then an invisible group holding `.a`, then `.b`.
  syntax::TokenStream in;
  // The lexed tokens are `,` `.` `a` `.` `b`. Index 0 is copied, the half-open range 1 to 3
  // becomes the group's content, and 3 to 5 follows it.
  in.push_back((*lexed)[0]);
  syntax::push_group(in, syntax::Delim::None, lexed->data() + 1, lexed->data() + 3, syntax::kCallSite);
  append(in, lexed->data() + 3, lexed->data() + 5);
  syntax::Cursor c = syntax::Cursor::over(in);
  auto out = parse_token_expr(ctx, c, false);
  ASSERT_TRUE(out.ok());
  // The `<` and `>` are how render shows a group without delimiters; their column is 0 because the
  // group was given the call-site span.
  EXPECT_EQ(render(*out, spans, ctx), ",@1 <@0 .@3 a@4 >@0 .@6 b@7");
}

// A parser that recursed once per group would need 100000 nested calls here and could exhaust the
// call stack, so nesting has to be tracked in a loop.
TEST(ParseTokenExpr, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 100000;
  std::string src = ", " + std::string(kDepth, '(') + ".a" + std::string(kDepth, ')');
  syntax::SpanTable spans;
  syntax::Ctx ctx;
  auto tokens = syntax::lex(src, spans);
  ASSERT_TRUE(tokens.ok());
  syntax::Cursor c = syntax::Cursor::over(*tokens);
  auto out = parse_token_expr(ctx, c, false);
  ASSERT_TRUE(out.ok());
  // Closing delimiters are not tokens, so the input holds 1 comma, 100000 groups, the dot and `a`,
  // 100003 in all, and the output 100002.
  ASSERT_EQ(out->size(), tokens->size() - 1);  // only the `.` is gone
  // The outermost group holds the 99999 groups inside it plus `a`. Its input length was one more,
  // so dropping the dot must also shorten the length of the groups around it.
  EXPECT_EQ((*out)[1].len, static_cast<uint32_t>(kDepth));
  EXPECT_EQ(out->back().text, "a");
}

struct ErrorCase {
  const char* attrs;
  // The form is message, then line and column of the span's start, then the source text of the
  // span in brackets.
  const char* expected;  // describe() of the error
};

// Attribute errors on the item's own attributes, with the exact span.
TEST(Get, AttributeErrorsAndTheirSpans) {
  // A duplicate is reported at the whole later attribute: in `#[source] #[source]` the second `#`
  // is at column 11. Where the arguments end too early, the span is the closing parenthesis.
  // 4294967296 is 2^32, one more than a 32-bit index can hold.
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
    std::string src = std::string(tc.attrs) + " struct E;";
    auto p = parse_item(src);
    auto attrs = read_attrs(p->ctx, p->item.attrs);
    ASSERT_FALSE(attrs.ok()) << src;
    EXPECT_EQ(p->describe(attrs.error()), tc.expected) << src;
  }
}

// `from` with arguments is skipped here, while `source` with arguments is an error in the cases
// above. Had `#[r#source]` been taken for the helper, the later `#[source]` would have failed as a
// duplicate.
TEST(Get, RecognisesOnlyTheHelperAttributes) {
  auto p = parse_item(
      "/// docs\n#[from(x)] #[from = 1] #[from] #[a::error(\"x\")] #[r#source] #[serde(source)] "
      "#[source] #[backtrace] struct E;");
  auto attrs = read_attrs(p->ctx, p->item.attrs);
  ASSERT_TRUE(attrs.ok()) << p->describe(attrs.error());
  ASSERT_NE(attrs->from, nullptr);
  EXPECT_EQ(syntax::print(attrs->from->all), "# [from]");
  ASSERT_NE(attrs->source, nullptr);
  EXPECT_EQ(syntax::print(attrs->source->all), "# [source]");
  EXPECT_NE(attrs->backtrace, nullptr);
  EXPECT_FALSE(attrs->display);
  EXPECT_FALSE(attrs->transparent);
  // Although from, source and backtrace are all set, there is no span: only a display or
  // transparent attribute supplies one.
  EXPECT_FALSE(attrs->span());
}

struct DisplayCase {
  const char* attr;
  const char* args;  // printed arg_tokens
  bool needs_formatting;
};

TEST(Get, DisplayAttributeArguments) {
  // A single trailing comma after the string is dropped and leaves no arguments, but `, ,` is kept
  // whole. With real arguments the leading comma stays part of arg_tokens, so they can be written
  // straight after the string. In these cases needs_formatting is true exactly when some argument
  // token remains.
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
    EXPECT_EQ(syntax::print(d.arg_tokens), tc.args) << src;
    EXPECT_EQ(d.needs_formatting, tc.needs_formatting) << src;
    // Reading the attribute leaves these two at their empty state, even for the case whose string
    // contains placeholders.
    EXPECT_FALSE(d.needs_as_display);
    EXPECT_TRUE(d.implied_trait_bounds.empty());
    // The record points at the parsed attribute itself, not at a copy, so the parsed item must
    // outlive what read_attrs returned.
    EXPECT_EQ(d.attribute, &p->item.attrs[0]);
    EXPECT_EQ(p->at(d.format_string.span), "1:9") << src;
    ASSERT_TRUE(attrs->span()) << src;
    EXPECT_EQ(*attrs->span(), d.format_string.span);
  }
}

// The combination is not an error at this stage: read_attrs fills both records, and a caller that
// wants to reject the pair has to test for both.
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

  // With no format string to prefer, span() falls back to the `transparent` word.
  auto q = parse_item("#[error(transparent)] struct E;");
  auto only = read_attrs(q->ctx, q->item.attrs);
  ASSERT_TRUE(only.ok());
  ASSERT_TRUE(only->span());
  EXPECT_EQ(*only->span(), only->transparent->span);
}

// Without arguments or placeholders the text goes out through write_str; with an argument it
// becomes a call of the write! macro, in which `.a` already appears as `a`.
TEST(DisplayWrite, PlainTextOrFormattingCall) {
  auto p = parse_item("#[error(\"no braces\")] #[derive(X)] struct E;");
  auto attrs = read_attrs(p->ctx, p->item.attrs);
  ASSERT_TRUE(attrs.ok());
  syntax::TokenStream plain = display_tokens(p->ctx, *attrs->display);
  EXPECT_EQ(syntax::print(plain), "__formatter . write_str (\"no braces\")");

  auto q = parse_item("#[error(\"{}\", .a)] struct E;");
  auto with_args = read_attrs(q->ctx, q->item.attrs);
  ASSERT_TRUE(with_args.ok());
  syntax::Builder b(q->ctx);
  // A token placed in the builder beforehand shows that write_display appends to what is there and
  // does not start a new stream.
  b.token(syntax::make_punct(';', syntax::Spacing::Alone, syntax::kCallSite));
  write_display(b, *with_args->display);
  syntax::TokenStream call = b.take();
  EXPECT_EQ(syntax::print(call), "; ::core::write! (__formatter, \"{}\", a)");
  // The literal and the arguments keep their spans; the template is call-site.
  for (const syntax::Token& t : call) {
    if (t.is_literal()) {
      EXPECT_EQ(q->at(t.span), "1:9");
    } else if (t.is_ident("a")) {
      EXPECT_EQ(q->at(t.span), "1:16");
    } else if (!t.is_punct(',')) {
      // Commas are left out of this check because they differ in origin: the one after
      // `__formatter` comes from the template, the one before `a` from the user's arguments.
      EXPECT_EQ(t.span, syntax::kCallSite) << std::string(t.text);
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
    syntax::TokenStream s = trait_tokens(t);
    EXPECT_EQ(syntax::print(s), path);
    for (const syntax::Token& tok : s) EXPECT_EQ(tok.span, syntax::kCallSite);
    syntax::TokenStream appended = trait_tokens(Trait::Debug);
    write_trait(appended, t);
    // `::` is two punctuation tokens, so each path has nine tokens, whichever trait it names.
    // Appending one to the Debug path must therefore give eighteen, which shows that write_trait
    // keeps the existing content.
    EXPECT_EQ(appended.size(), 2 * s.size());
  }
}

}  // namespace
}  // namespace fb
