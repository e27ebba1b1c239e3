/*
 * Checks the helpers that turn literal tokens into values and back. Strings go through
 * `str_value`, with `ValueInText` mapping a name in the decoded value to its bytes in the literal,
 * and `make_str_literal` for the way back; tuple indices go through `parse_index`,
 * `parse_index_text` and `make_index_literal`. Many tokens are built by hand with `lit`, so that
 * malformed bodies which `lex` would refuse still reach the decoder. The tests of the way back
 * decode what was written, and the string one also lexes it.
 */
#include "tokens/literal.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "core/context.h"
#include "tokens/lexer.h"

namespace fb::syntax {

using namespace fb::core;
using namespace fb::tokens;
using fb::core::Result;
namespace {

// A literal token as the bridge could hand it over: not checked by the lexer.
Token lit(std::string_view text, LitKind kind, size_t suffix_len = 0) {
  // The span is fixed at 5, which the error tests below expect to find again in `start`.
  Token t = make_literal(text, kind, 5);
  // `suffix` is an offset from the front, while callers give the suffix's length. `suffix_len`
  // must not exceed the text's size, or the unsigned subtraction wraps around.
  t.suffix = static_cast<uint32_t>(text.size() - suffix_len);
  return t;
}

// The literal as written, quotes and prefix included, and the value it decodes to. A value that
// contains a NUL needs the `sv` suffix in its row, since a view made from a plain literal ends at
// the first NUL.
struct ValueCase {
  std::string_view text;
  LitKind kind;
  std::string_view value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { print_source(c.text, os); }

class StrValue : public testing::TestWithParam<ValueCase> {};

TEST_P(StrValue, Decodes) {
  const ValueCase& c = GetParam();
  auto v = str_value(lit(c.text, c.kind));
  ASSERT_TRUE(v.ok()) << std::string(v.error().message);
  // Copies into a `std::string`, which compares by length and bytes, so text after an embedded NUL
  // counts too.
  EXPECT_EQ(std::string(*v), c.value);
}

using std::string_view_literals::operator""sv;

INSTANTIATE_TEST_SUITE_P(Escapes, StrValue, testing::Values(
    ValueCase{R"("plain")", LitKind::Str, "plain"},
    ValueCase{R"("")", LitKind::Str, ""},
    ValueCase{R"("\n\r\t\\\0\'\"")", LitKind::Str, "\n\r\t\\\0'\""sv},
    ValueCase{R"("\x41\x7f\x00")", LitKind::Str, "A\x7f\0"sv},
    ValueCase{R"("\u{41}\u{e9}\u{20AC}\u{1F600}\u{1_F6_0_0}")", LitKind::Str, "Aé€😀😀"},
    ValueCase{R"("\u{10FFFF}")", LitKind::Str, "\xF4\x8F\xBF\xBF"},
    ValueCase{"\"é 😀 {x}\"", LitKind::Str, "é 😀 {x}"},
    // A `\` before a line break skips the break and the whitespace after it.
    ValueCase{"\"a\\\n    b\\\n\n\t c\"", LitKind::Str, "abc"},
    ValueCase{"\"a\\\r\n  b\"", LitKind::Str, "ab"},
    ValueCase{"\"a \\\nb\"", LitKind::Str, "a b"},
    ValueCase{"\"line\r\nbreak\"", LitKind::Str, "line\nbreak"},
    ValueCase{"\"raw\nbreak\"", LitKind::Str, "raw\nbreak"}));

// Escapes mean nothing here: `r"a\n"` keeps the backslash and the `n`. CR LF is still folded to
// LF, as in ordinary strings.
INSTANTIATE_TEST_SUITE_P(Raw, StrValue, testing::Values(
    ValueCase{R"(r"a\n")", LitKind::RawStr, "a\\n"},
    ValueCase{R"(r"")", LitKind::RawStr, ""},
    ValueCase{R"(r#"a "quoted" b"#)", LitKind::RawStr, "a \"quoted\" b"},
    ValueCase{R"(r##"a"#b"##)", LitKind::RawStr, "a\"#b"},
    ValueCase{"r\"x\r\ny\"", LitKind::RawStr, "x\ny"}));

TEST(StrValue, IgnoresSuffix) {
  // The text has nine bytes and the suffix six, so the literal proper ends at offset 3. Without
  // this split, the closing quote would not be the last character looked at.
  auto v = str_value(lit(R"("x"suffix)", LitKind::Str, 6));
  ASSERT_TRUE(v.ok()) << std::string(v.error().message);
  EXPECT_EQ(*v, "x");
  auto r = str_value(lit(R"(r#"y"#s)", LitKind::RawStr, 1));
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  EXPECT_EQ(*r, "y");
}

// A token that cannot be decoded and the exact message expected for it.
struct BadCase {
  std::string_view text;
  LitKind kind;
  std::string_view message;
};

void PrintTo(const BadCase& c, std::ostream* os) { print_source(c.text, os); }

class StrValueError : public testing::TestWithParam<BadCase> {};

TEST_P(StrValueError, SpannedAtLiteral) {
  const BadCase& c = GetParam();
  auto v = str_value(lit(c.text, c.kind));
  ASSERT_FALSE(v.ok()) << std::string(*v);
  EXPECT_EQ(std::string(v.error().message), c.message);
  // The error carries the span of the whole token, the 5 given by `lit`. The lexer's errors for
  // the same mistakes point inside the literal instead.
  EXPECT_EQ(v.error().start, 5u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrValueError, testing::Values(
    BadCase{R"("\q")", LitKind::Str, "unknown character escape: `q`"},
    BadCase{R"("\x80")", LitKind::Str, "out of range hex escape"},
    BadCase{R"("\x4")", LitKind::Str, "numeric character escape is too short"},
    BadCase{R"("\xg0")", LitKind::Str, "invalid character in numeric character escape: `g`"},
    BadCase{R"("\u41")", LitKind::Str, "incorrect unicode escape sequence"},
    BadCase{R"("\u{}")", LitKind::Str, "empty unicode escape"},
    BadCase{R"("\u{_1}")", LitKind::Str, "invalid start of unicode escape: `_`"},
    BadCase{R"("\u{12x}")", LitKind::Str, "invalid character in unicode escape: `x`"},
    BadCase{R"("\u{41")", LitKind::Str, "unterminated unicode escape"},
    BadCase{R"("\u{1000000}")", LitKind::Str, "overlong unicode escape"},
    BadCase{R"("\u{110000}")", LitKind::Str, "invalid unicode character escape"},
    BadCase{R"("\u{DFFF}")", LitKind::Str, "invalid unicode character escape"},
    BadCase{R"("a\")", LitKind::Str, "invalid trailing slash in literal"},
    BadCase{"\"a\rb\"", LitKind::Str, "bare CR not allowed in string, use \\r instead"},
    BadCase{"r\"a\rb\"", LitKind::RawStr, "bare CR not allowed in raw string"},
    BadCase{R"(r#"a")", LitKind::RawStr, "expected string literal"},
    BadCase{R"(b"a")", LitKind::ByteStr, "expected string literal"},
    BadCase{R"(c"a")", LitKind::CStr, "expected string literal"},
    BadCase{"'a'", LitKind::Char, "expected string literal"},
    BadCase{"1", LitKind::Int, "expected string literal"}));

// An identifier is refused with the same message as a literal of the wrong kind, at the
// identifier's own span.
TEST(StrValueError, NotALiteral) {
  auto v = str_value(make_ident("x", 3));
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().message, "expected string literal");
  EXPECT_EQ(v.error().start, 3u);
}

// Where a name of a string's value stands in the literal's text: exactly
// past escapes and in raw strings; nowhere when the name itself is escaped,
// starts inside an escape's value, or follows a CR.
struct InTextCase {
  std::string_view text;
  LitKind kind;
  std::string_view name;  // its first occurrence in the value
  int start;              // in the text; -1 for none
};

void PrintTo(const InTextCase& c, std::ostream* os) { print_source(c.text, os); }

class ValueInTextFind : public testing::TestWithParam<InTextCase> {};

// Finds the name in the decoded value first, then asks for the same spot in the literal. For `"at
// {lin}"` the name is at 4 in the value and at 5 in the text, because of the opening quote.
TEST_P(ValueInTextFind, GivesTheNamesBytes) {
  const InTextCase& c = GetParam();
  const Token t = lit(c.text, c.kind);
  auto value = str_value(t);
  ASSERT_TRUE(value.ok()) << c.text;
  const size_t at = Str(*value).find(c.name);
  // Guards the table itself: a name that does not occur in the value would otherwise pass a
  // meaningless offset on.
  ASSERT_NE(at, Str::npos) << c.name;
  Opt<TextRange> r = ValueInText(t).find(at, c.name);
  // A negative start means that no range may be given. Giving none matters more than a near miss,
  // since a wrong range would point at other bytes of the literal.
  if (c.start < 0) {
    EXPECT_FALSE(r.has_value()) << r->start;
    return;
  }
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->start, static_cast<uint32_t>(c.start));
  // Checks the end as well: the range must cover exactly the bytes of the name.
  EXPECT_EQ(c.text.substr(r->start, r->end - r->start), c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueInTextFind, testing::Values(
    InTextCase{R"("at {lin}")", LitKind::Str, "lin", 5},
    InTextCase{R"("a\"b\n\t\\{lin}")", LitKind::Str, "lin", 12},
    InTextCase{R"("\x41\u{e9}\u{1F600}{lin}")", LitKind::Str, "lin", 21},
    InTextCase{"\"é {lin}\"", LitKind::Str, "lin", 5},
    InTextCase{"\"a\\\n    \\\n\t{lin}\"", LitKind::Str, "lin", 12},
    InTextCase{R"##(r#"say "{lin}""#)##", LitKind::RawStr, "lin", 9},
    InTextCase{R"(r"\n{lin}")", LitKind::RawStr, "lin", 5},
    // The name as an escape, or begun by one.
    InTextCase{R"("{\x6cin}")", LitKind::Str, "lin", -1},
    InTextCase{R"("{\u{6c}in}")", LitKind::Str, "lin", -1},
    InTextCase{R"("{l\x69n}")", LitKind::Str, "lin", -1},
    // A CR before the name, which the compiler's positions may count.
    InTextCase{"r\"a\r\n{lin}\"", LitKind::RawStr, "lin", -1},
    InTextCase{"\"a\r\n{lin}\"", LitKind::Str, "lin", -1}));

TEST(ValueInText, ReadsOnceFromLeftToRight) {
  const Token t = lit(R"("{a}\n{b} \u{e9} {c}")", LitKind::Str);
  ValueInText in(t);
  // Value: `{a}` LF `{b} ` U+00E9 ` {c}`.
  Opt<TextRange> a = in.find(1, "a");
  // Continues with the same reader, so offsets are asked for in rising order. The `\n` takes two
  // bytes in the text and one in the value, which moves the name from 5 to 7.
  Opt<TextRange> b = in.find(5, "b");
  Opt<TextRange> c = in.find(12, "c");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->start, 2u);
  EXPECT_EQ(b->start, 7u);
  EXPECT_EQ(c->start, 18u);
  // Not a string, or one with a suffix: nowhere.
  EXPECT_FALSE(ValueInText(lit(R"(b"{a}")", LitKind::ByteStr)).find(1, "a"));
  // Stricter than `str_value`, which decodes a suffixed string and ignores the suffix.
  EXPECT_FALSE(ValueInText(lit(R"("{a}"x)", LitKind::Str, 1)).find(1, "a"));
}

// value -> literal -> value, and the literal lexes as one plain string.
TEST(MakeStrLiteral, RoundTrips) {
  // CR LF is among the values because a raw pair would decode to LF alone and a lone raw CR is
  // refused, so the writer has to escape them. The row with NULs is split into two literals to
  // keep the `1` from being read as part of an octal escape, and its `sv` keeps the text after the
  // first NUL.
  const std::string_view values[] = {
      "",
      "plain text {x}",
      "quote \" backslash \\ \\\" \\n",
      "line\nbreak\r\ncarriage\rtab\t",
      "\0 then 1: \0" "1"sv,
      "\x01\x1b\x1f\x7f",
      "héllo wörld 😀 €",
      "bidi \u202e reversed \u2066 isolate \u2069 end",
      "trailing backslash \\",
  };
  Ctx ctx;
  for (std::string_view value : values) {
    Token t = make_str_literal(ctx, value, 9);
    EXPECT_EQ(t.lit, LitKind::Str);
    EXPECT_EQ(t.span, 9u);
    // An offset equal to the text's size means that there is no suffix.
    EXPECT_EQ(t.suffix, t.text.size());
    auto v = str_value(t);
    ASSERT_TRUE(v.ok()) << std::string(v.error().message);
    EXPECT_EQ(std::string(*v), value) << std::string(t.text);

    SpanTable spans;
    auto lexed = lex(t.text, spans);
    ASSERT_TRUE(lexed.ok()) << std::string(lexed.error().message) << ": " << std::string(t.text);
    // A quote left unescaped would end the literal early, and the rest would show up as more
    // tokens or as an error.
    ASSERT_EQ(lexed->size(), 1u) << std::string(t.text);
    EXPECT_EQ((*lexed)[0].lit, LitKind::Str);
    EXPECT_EQ((*lexed)[0].text, t.text);
  }
}

// Text-direction controls are written as escapes, never raw: rustc refuses
// them raw in a literal. Other non-ASCII text stays as it is.
TEST(MakeStrLiteral, EscapesOnlyWhatMustBe) {
  Ctx ctx;
  EXPECT_EQ(make_str_literal(ctx, "a\u202eb\u2066c", 0).text, R"("a\u{202e}b\u{2066}c")");
  // U+2028 is a line separator but not a text-direction control, so it stays raw like the letters.
  EXPECT_EQ(make_str_literal(ctx, "é\u2028😀", 0).text, "\"é\u2028😀\"");
  EXPECT_EQ(make_str_literal(ctx, "\x01\x7f", 0).text, R"("\x01\x7f")");
  EXPECT_EQ(make_str_literal(ctx, "{0}'", 0).text, R"("{0}'")");
}

// An index literal with its value, or with the message it must fail with. An empty message marks a
// row that must succeed, and `value` is ignored otherwise.
struct IndexCase {
  std::string_view text;
  uint32_t value;             // when message is empty
  std::string_view message;
};

void PrintTo(const IndexCase& c, std::ostream* os) { print_source(c.text, os); }

class ParseIndexText : public testing::TestWithParam<IndexCase> {};

TEST_P(ParseIndexText, ValueOrError) {
  const IndexCase& c = GetParam();
  auto r = parse_index_text(c.text, 4);
  if (c.message.empty()) {
    ASSERT_TRUE(r.ok()) << std::string(r.error().message);
    EXPECT_EQ(*r, c.value);
  } else {
    ASSERT_FALSE(r.ok()) << *r;
    EXPECT_EQ(std::string(r.error().message), c.message);
    // The function gets text without a token, so the span passed in, here 4, is what an error can
    // point at.
    EXPECT_EQ(r.error().start, 4u);
    EXPECT_EQ(r.error().end, 4u);
  }
}

// When a literal has a suffix and is too large as well, the suffix is what gets reported:
// `99999999999u64` expects this message.
constexpr std::string_view kSuffixed = "expected unsuffixed integer";
constexpr std::string_view kTooLarge = "number too large to fit in target type";

// Leading zeros do not mean octal, so `007` is 7. Both spellings of the largest 32-bit value,
// decimal and hexadecimal, are still accepted.
INSTANTIATE_TEST_SUITE_P(Values, ParseIndexText, testing::Values(
    IndexCase{"0", 0, ""},
    IndexCase{"42", 42, ""},
    IndexCase{"007", 7, ""},
    IndexCase{"1_000", 1000, ""},
    IndexCase{"0x1F", 31, ""},
    IndexCase{"0x_ff_ff", 65535, ""},
    IndexCase{"0o17", 15, ""},
    IndexCase{"0b1010", 10, ""},
    IndexCase{"4294967295", 4294967295u, ""},
    IndexCase{"0xFFFF_FFFF", 4294967295u, ""}));

// The first two rows are both 2^32, one above the limit. The third is beyond 64 bits too, so a sum
// that wrapped around could look small enough. Text that is empty, has a base but no digits, or
// starts with `_` or a sign gets the suffix message as well.
INSTANTIATE_TEST_SUITE_P(Errors, ParseIndexText, testing::Values(
    IndexCase{"4294967296", 0, kTooLarge},
    IndexCase{"0x1_0000_0000", 0, kTooLarge},
    IndexCase{"99999999999999999999999999", 0, kTooLarge},
    IndexCase{"5u8", 0, kSuffixed},
    IndexCase{"0x1F_u8", 0, kSuffixed},
    IndexCase{"99999999999u64", 0, kSuffixed},
    // Pieces of a float's text that are not plain indices.
    IndexCase{"1f32", 0, kSuffixed},
    IndexCase{"1e5", 0, kSuffixed},
    IndexCase{"", 0, kSuffixed},
    IndexCase{"0x", 0, kSuffixed},
    IndexCase{"0b12", 0, kSuffixed},
    IndexCase{"_1", 0, kSuffixed},
    IndexCase{"-1", 0, kSuffixed}));

// Lexes a source that should hold exactly one token. GoogleTest's fatal assertions need a function
// returning void, so this records a failure and returns an empty token if there is nothing to
// return.
Token lex_one(std::string_view src, SpanTable& spans) {
  auto r = lex(src, spans);
  EXPECT_TRUE(r.ok() && r->size() == 1) << src;
  return r.ok() && !r->empty() ? (*r)[0] : Token{};
}

TEST(ParseIndex, LexedLiterals) {
  SpanTable spans;
  Token three = lex_one("3", spans);
  auto r = parse_index(three);
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  EXPECT_EQ(*r, 3u);

  // The two blanks put the literal at column 3, which shows that the error leads back to the
  // token's place in the source.
  Token suffixed = lex_one("  5u8", spans);
  auto s = parse_index(suffixed);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(std::string(s.error().message), kSuffixed);
  EXPECT_EQ(s.error().start, suffixed.span);
  EXPECT_EQ(spans[s.error().start].start.col, 3u);

  Token big = lex_one("4294967296", spans);
  auto b = parse_index(big);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(std::string(b.error().message), kTooLarge);
  EXPECT_EQ(b.error().start, big.span);

  // A whole float is refused for its kind, before its text is looked at, and so with a different
  // message from the one for pieces of a float.
  auto f = parse_index(lex_one("1.5", spans));
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().message, "expected integer literal");
}

// `.0.1` reaches the reader as a float whose text splits into two indices.
TEST(ParseIndex, FloatPieces) {
  SpanTable spans;
  Token f = lex_one("0.1", spans);
  ASSERT_EQ(f.lit, LitKind::Float);
  std::string_view text(f.text);
  size_t dot = text.find('.');
  // The `0` before the dot and the `1` after it are read separately. Neither has a span entry of
  // its own, so both are given the float's.
  auto a = parse_index_text(text.substr(0, dot), f.span);
  auto b = parse_index_text(text.substr(dot + 1), f.span);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(*a, 0u);
  EXPECT_EQ(*b, 1u);
}

TEST(MakeIndexLiteral, IsAnUnsuffixedInt) {
  Ctx ctx;
  // Covers both ends of the 32-bit range. Reading the text back through `parse_index` also shows
  // that it has no suffix, since one would be refused.
  for (uint32_t v : {0u, 7u, 4294967295u}) {
    Token t = make_index_literal(ctx, v, 2);
    EXPECT_EQ(t.lit, LitKind::Int);
    EXPECT_EQ(t.span, 2u);
    EXPECT_EQ(t.text, std::to_string(v));
    auto r = parse_index(t);
    ASSERT_TRUE(r.ok()) << std::string(r.error().message);
    EXPECT_EQ(*r, v);
  }
}

}  // namespace
}  // namespace fb::syntax
