/*
 * Feeds source text to `lex` and compares the token stream, its spans or its error with expected
 * values. `dump` flattens a stream into one line of text, which lets `LexTokens` check tables of
 * `Case` rows by string comparison. Rows that must fail are `ErrorCase` values run by `LexErrors`,
 * which looks the error's position up in the span table. Separate tests cover line, column and
 * byte offsets, shared spans, lexing for older editions and very deep nesting. Tokens and errors
 * hold indices into a `SpanTable`, so the table passed to `lex` has to be kept for reading
 * positions afterwards.
 */
#include "tokens/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "tokens/literal.h"

namespace fb::syntax {

using namespace fb::core;
using namespace fb::tokens;
using fb::core::Result;
namespace {

// Names a literal kind for `dump`. The switch has no default, so a kind without a case here comes
// out as `?` and makes the comparison with the expected text fail.
const char* kind_name(LitKind k) {
  switch (k) {
    case LitKind::Str: return "Str";
    case LitKind::RawStr: return "RawStr";
    case LitKind::ByteStr: return "ByteStr";
    case LitKind::RawByteStr: return "RawByteStr";
    case LitKind::CStr: return "CStr";
    case LitKind::RawCStr: return "RawCStr";
    case LitKind::Char: return "Char";
    case LitKind::Byte: return "Byte";
    case LitKind::Int: return "Int";
    case LitKind::Float: return "Float";
  }
  return "?";
}

// One line per stream: trees separated by a space, except after a joint
// punctuation character and inside delimiters; a raw identifier as `r#x`, a
// literal as `Kind:text` with `|` before its suffix.
std::string dump(const TokenStream& s) {
  std::string out;
  // Groups are stored flat: a group token is followed by the `len` tokens inside it. This stack
  // remembers where each open group ends, innermost last. In `f(a, [b]{c})` the `(` is token 1
  // with `len` 6, so its entry says 8.
  std::vector<std::pair<size_t, char>> open;  // end index, closing char
  bool space = false;
  // Runs one step past the last token, because a group that reaches the end of the stream has its
  // end index equal to `s.size()` and still needs its closing character.
  for (size_t i = 0; i <= s.size(); ++i) {
    // Several groups can end at the same index, so this loops. In `(())` both end at 2, and the
    // inner one is popped first. Closing comes before the space is written, which keeps blanks
    // away from the inside of a closing delimiter.
    while (!open.empty() && open.back().first == i) {
      out += open.back().second;
      open.pop_back();
      space = true;
    }
    if (i == s.size()) break;
    const Token& t = s[i];
    if (space) out += ' ';
    space = true;
    switch (t.kind) {
      case Kind::Ident:
        out += t.raw ? "r#" : "";
        out += std::string(t.text);
        break;
      case Kind::Punct:
        out += std::string(t.text);
        // The missing space is how a row shows jointness: `+=` in the expected text means a joint
        // `+` followed by `=`, while `+ =` would mean that the two are apart.
        space = !t.joint();
        break;
      case Kind::Literal:
        out += kind_name(t.lit);
        out += ':';
        // `suffix` is the offset in the text where the suffix begins and equals the text's size
        // when there is none. `1u8` has offset 1 and prints as `Int:1|u8`.
        out += std::string(t.text.substr(0, t.suffix));
        if (t.suffix < t.text.size()) out += "|" + std::string(t.suffix_text());
        break;
      case Kind::Group:
        out += t.delim == Delim::Paren ? '(' : t.delim == Delim::Bracket ? '[' : '{';
        // The tokens inside start at `i + 1`, so adding `len` gives the index of the first token
        // after the group. An empty group ends at `i + 1` and is closed on the next round.
        open.emplace_back(i + 1 + t.len, t.delim == Delim::Paren ? ')' : t.delim == Delim::Bracket ? ']' : '}');
        space = false;
        break;
    }
  }
  return out;
}

// Source text and the `dump` output expected for it. Both are views, so rows are built from string
// literals, which live as long as the program.
struct Case {
  std::string_view src;
  std::string_view want;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter.
// Without it the report would print the raw bytes of the two views.
void PrintTo(const Case& c, std::ostream* os) { print_source(c.src, os); }

class LexTokens : public testing::TestWithParam<Case> {};

// Lexes with a fresh span table for each row. The assertion on `ok()` has to stop the test, since
// the next line reads the stream out of the result.
TEST_P(LexTokens, Dump) {
  SpanTable spans;
  auto r = lex(GetParam().src, spans);
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  EXPECT_EQ(dump(*r), GetParam().want);
}

// Letters that can begin a literal, such as `b`, `br` or `cr`, are plain names when no quote or
// hash follows. A `#` right after a raw identifier is a token of its own, so `r#let#x` gives three
// tokens, whereas `a#b` is an error further down.
INSTANTIATE_TEST_SUITE_P(Identifiers, LexTokens, testing::Values(
    Case{"foo _ _bar x9 self", "foo _ _bar x9 self"},
    Case{"r#match r#foo r#let#x", "r#match r#foo r#let # x"},
    Case{"größe naïve_1", "größe naïve_1"},
    // Identifier characters are Unicode's XID classes: a combining mark or
    // a non-Latin digit goes on with a name, but cannot begin one.
    Case{"a\u0301\u0661 \u0394x", "a\u0301\u0661 \u0394x"},
    Case{"b br c cr r", "b br c cr r"}));

// Operators are not merged: `..=` is three punctuation tokens, the first two joint. Jointness
// needs another punctuation character directly behind, so the `#` in `#[a]` is not joint, and in
// `x::<T>::f` the `>` is joint with the `:` after it.
INSTANTIATE_TEST_SUITE_P(Punctuation, LexTokens, testing::Values(
    Case{"a+=b", "a += b"},
    Case{"x::<T>::f", "x ::< T >:: f"},
    Case{"..= ... ->", "..= ... ->"},
    Case{"a.b", "a . b"},
    Case{"$x #[a] @ ~ ? ;", "$ x # [a] @ ~ ? ;"},
    // A comment after punctuation separates like whitespace.
    Case{"+/**/- +//x\n=", "+ - + ="},
    // `'` of a lifetime never joins what comes before it.
    Case{"&'a T", "& 'a T"},
    Case{"+'a'", "+ Char:'a'"}));

// A quote opens a character when one character or escape and a closing quote follow, otherwise a
// lifetime. In `<'a,'b>` the `a` is followed by a comma, so both names are lifetimes. A lifetime
// is two tokens, a joint `'` and an identifier, which the dump prints without a space.
INSTANTIATE_TEST_SUITE_P(LifetimesAndChars, LexTokens, testing::Values(
    Case{"'a 'static '_ 'r#fn", "'a 'static '_ 'r#fn"},
    Case{"'a' 'é' '😀' ' ' '\"'", "Char:'a' Char:'é' Char:'😀' Char:' ' Char:'\"'"},
    Case{R"('\n' '\'' '\\' '\u{1F600}' '\x41')", R"(Char:'\n' Char:'\'' Char:'\\' Char:'\u{1F600}' Char:'\x41')"},
    Case{"<'a,'b>", "< 'a , 'b >"},
    Case{"'a'suf 'x", "Char:'a'|suf 'x"},
    Case{"b'a' b'\\xff' b'\\''", "Byte:b'a' Byte:b'\\xff' Byte:b'\\''"}));

// A raw string ends at a quote followed by as many hashes as it opened with. In `r##"a"#b"##` the
// middle quote has one hash and stays in the body. In `r#"x"##` the literal takes one hash and the
// second becomes punctuation. A name directly after the end is the suffix.
INSTANTIATE_TEST_SUITE_P(Strings, LexTokens, testing::Values(
    Case{R"("a\"b" "" "s"suffix)", R"(Str:"a\"b" Str:"" Str:"s"|suffix)"},
    Case{"\"multi\nline\"", "Str:\"multi\nline\""},
    Case{R"(r"x\" r#"a"b"# r##"a"#b"##)", R"(RawStr:r"x\" RawStr:r#"a"b"# RawStr:r##"a"#b"##)"},
    Case{R"(b"x\xff" br"y" br#"z"#)", R"(ByteStr:b"x\xff" RawByteStr:br"y" RawByteStr:br#"z"#)"},
    Case{R"(c"z\u{e9}" cr"w" cr#"v"#x)", R"(CStr:c"z\u{e9}" RawCStr:cr"w" RawCStr:cr#"v"#|x)"},
    Case{R"(r#"x"## )", R"(RawStr:r#"x"# #)"}));

// In `0x1F_u8` the `u` is no hexadecimal digit and starts the suffix, but in `0x_1f32` the `f` is
// a digit, so the number runs to the end and has no suffix. A `.` after digits joins the number
// unless another `.` or a name follows: `1.;` starts with a float, while `1..2` and `2.e5` start
// with integers.
INSTANTIATE_TEST_SUITE_P(Numbers, LexTokens, testing::Values(
    Case{"0 1_000 0x1F_u8 0b1010 0o17 0x_1f32", "Int:0 Int:1_000 Int:0x1F_|u8 Int:0b1010 Int:0o17 Int:0x_1f32"},
    Case{"1u8 5f32 7usize 1_u32", "Int:1|u8 Int:5|f32 Int:7|usize Int:1_|u32"},
    Case{"1.0f32 1e5 2.5E-3 12E+99_f64 1.5e_3 0.1", "Float:1.0|f32 Float:1e5 Float:2.5E-3 Float:12E+99_|f64 Float:1.5e_3 Float:0.1"},
    Case{"1. 1.;", "Float:1. Float:1. ;"},
    Case{"1..2 1..=2", "Int:1 .. Int:2 Int:1 ..= Int:2"},
    Case{"1.foo 1._x 2.e5", "Int:1 . foo Int:1 . _x Int:2 . e5"},
    // A tuple field of a tuple field: `.` then the float `0.1`.
    Case{"x.0.1", "x . Float:0.1"},
    Case{"x.0 .1", "x . Int:0 . Int:1"},
    Case{"1.0.1", "Float:1.0 . Int:1"},
    Case{"-1", "- Int:1"}));

INSTANTIATE_TEST_SUITE_P(Comments, LexTokens, testing::Values(
    Case{"a // c\nb /* x /* y */ z */ c", "a b c"},
    Case{"a/**/b/***/c/* **/d", "a b c d"},
    Case{"//// plain\n/*** plain */x", "x"},
    Case{"/// outer\nfn", "# [doc = Str:\" outer\"] fn"},
    Case{"//! inner", "#! [doc = Str:\" inner\"]"},
    Case{"//!! inner", "#! [doc = Str:\"! inner\"]"},
    Case{"/** block */", "# [doc = Str:\" block \"]"},
    Case{"/*! a\n b */", "#! [doc = Str:\" a\\n b \"]"},
    Case{"/** a /* b */ c */", "# [doc = Str:\" a /* b */ c \"]"},
    Case{"/*!*/", "#! [doc = Str:\"\"]"},
    Case{R"(/// say "hi" \ ok)", R"(# [doc = Str:" say \"hi\" \\ ok"])"},
    Case{"///\r\n/// x\r\n", "# [doc = Str:\"\"] # [doc = Str:\" x\"]"},
    Case{"\xEF\xBB\xBF a \x0B\x0C\r\n\xC2\x85\xE2\x80\xA8 b", "a b"}));

// Groups of different kinds side by side and inside one another. `(())` has two groups ending at
// the same token index.
INSTANTIATE_TEST_SUITE_P(Groups, LexTokens, testing::Values(
    Case{"f(a, [b]{c})", "f (a , [b] {c})"},
    Case{"(()) []", "(()) []"}));

// Every token has its own span entry; a group's span runs from its open to
// its close, and columns count characters, not bytes.
TEST(Lex, SpansAreLineAndCharacterColumn) {
  SpanTable spans;
  std::string_view src = "é(x,\n  'a \"s\")";
  auto r = lex(src, spans);
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  const TokenStream& s = *r;
  ASSERT_EQ(s.size(), 7u);
  // Ends are exclusive for columns and bytes alike. `lo` and `hi` are byte offsets into the
  // source, so `é` has columns 1 to 2 but bytes 0 to 2.
  struct Want {
    uint32_t line, col, end_line, end_col, lo, hi;
  };
  auto check = [&](Span sp, Want w, const char* what) {
    const SpanTable::Entry& e = spans[sp];
    EXPECT_EQ(e.start.line, w.line) << what;
    EXPECT_EQ(e.start.col, w.col) << what;
    EXPECT_EQ(e.end.line, w.end_line) << what;
    EXPECT_EQ(e.end.col, w.end_col) << what;
    EXPECT_EQ(e.lo, w.lo) << what;
    EXPECT_EQ(e.hi, w.hi) << what;
  };
  check(s[0].span, {1, 1, 1, 2, 0, 2}, "é");
  // A group has three spans. The whole runs from offset 2 to 15 across both lines, while `open`
  // and `close` cover one delimiter each.
  check(s[1].span, {1, 2, 2, 10, 2, 15}, "group");
  check(s[1].open, {1, 2, 1, 3, 2, 3}, "(");
  check(s[1].close, {2, 9, 2, 10, 14, 15}, ")");
  check(s[2].span, {1, 3, 1, 4, 3, 4}, "x");
  check(s[3].span, {1, 4, 1, 5, 4, 5}, ",");
  check(s[4].span, {2, 3, 2, 4, 8, 9}, "'");
  check(s[5].span, {2, 4, 2, 5, 9, 10}, "a");
  check(s[6].span, {2, 6, 2, 9, 11, 14}, "\"s\"");
  EXPECT_EQ(s[1].len, 5u);
  // Seven tokens, a group spans three entries; plus the call site.
  EXPECT_EQ(spans.entries.size(), 1u + 6u + 3u);
}

// The comment turns into six tokens after `x`: `#`, `!`, the bracket group, `doc`, `=` and the
// string. None of them stands in the source by itself, so they all point at the comment.
TEST(Lex, DocAttributeTokensShareTheCommentSpan) {
  SpanTable spans;
  auto r = lex("x\n  //! hi\n", spans);
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  const TokenStream& s = *r;
  ASSERT_EQ(s.size(), 7u);
  const Span doc = s[1].span;
  const SpanTable::Entry& e = spans[doc];
  EXPECT_EQ(e.start.line, 2u);
  EXPECT_EQ(e.start.col, 3u);
  // `//! hi` is six characters from column 3, so the exclusive end is 9 and the line break lies
  // outside the span.
  EXPECT_EQ(e.end.col, 9u);
  EXPECT_TRUE(s[1].is_punct('#') && s[1].joint());
  EXPECT_TRUE(s[2].is_punct('!') && !s[2].joint());
  for (size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i].span, doc) << i;
  EXPECT_EQ(s[3].open, doc);
  EXPECT_EQ(s[3].close, doc);
  // The blank after `//!` belongs to the text and survives decoding.
  auto v = str_value(s[6]);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, " hi");
}

// A source that must be refused, the full message, and the line and column where the error's span
// starts, both counted from 1.
struct ErrorCase {
  std::string_view src;
  std::string_view message;
  uint32_t line, col;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { print_source(c.src, os); }

class LexErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(LexErrors, MessageAndPosition) {
  const ErrorCase& c = GetParam();
  SpanTable spans;
  auto r = lex(c.src, spans);
  ASSERT_FALSE(r.ok()) << dump(*r);
  EXPECT_EQ(std::string(r.error().message), c.message);
  // `start` and `end` are indices into the span table, not positions. Equal values mean that the
  // error covers a single entry, which the next line looks up. The table stays readable after a
  // failed `lex`.
  EXPECT_EQ(r.error().start, r.error().end);
  const SpanTable::Entry& e = spans[r.error().start];
  EXPECT_EQ(e.start.line, c.line) << c.message;
  EXPECT_EQ(e.start.col, c.col) << c.message;
}

INSTANTIATE_TEST_SUITE_P(Unterminated, LexErrors, testing::Values(
    ErrorCase{"x \"abc", "unterminated double quote string", 1, 3},
    ErrorCase{"\"a\\\"", "unterminated double quote string", 1, 1},
    ErrorCase{"b\"x", "unterminated double quote byte string", 1, 1},
    ErrorCase{"c\"x", "unterminated C string", 1, 1},
    ErrorCase{"r#\"x\"", "unterminated raw string", 1, 1},
    ErrorCase{"r\"x", "unterminated raw string", 1, 1},
    ErrorCase{"a\n  /* x /* */", "unterminated block comment", 2, 3},
    ErrorCase{"/** x", "unterminated block doc-comment", 1, 1},
    ErrorCase{"'\\n", "unterminated character literal", 1, 1},
    ErrorCase{"' ", "unterminated character literal", 1, 1},
    // `'a` is a lifetime; the quote on the next line opens a char.
    ErrorCase{"'a\n'", "unterminated character literal", 2, 1},
    ErrorCase{"b'a", "unterminated byte constant", 1, 1}));

INSTANTIATE_TEST_SUITE_P(Delimiters, LexErrors, testing::Values(
    ErrorCase{"a )", "unexpected closing delimiter `)`", 1, 3},
    ErrorCase{"(]", "mismatched closing delimiter `]`", 1, 2},
    ErrorCase{"{ ( }", "mismatched closing delimiter `}`", 1, 5},
    ErrorCase{"fn f() {\n  (x", "unclosed delimiter `(`", 2, 3},
    ErrorCase{"[", "unclosed delimiter `[`", 1, 1}));

// The row with a NUL passes an explicit length of 3, two bytes for `é` and one for the NUL,
// because a view built from a plain literal would stop before it. Unknown prefixes are reported at
// the start of the name, but `r##x` at the `x`, the character that does not fit.
INSTANTIATE_TEST_SUITE_P(Characters, LexErrors, testing::Values(
    ErrorCase{"x `y`", "unknown start of token: `", 1, 3},
    ErrorCase{std::string_view("é\0", 3), "unknown start of token: \\u{0}", 1, 2},
    ErrorCase{"a \\ b", "unknown start of token: \\", 1, 3},
    ErrorCase{"\x7f", "unknown start of token: \\u{7f}", 1, 1},
    ErrorCase{"x→", "unknown start of token: →", 1, 2},
    ErrorCase{"x \u0661", "unknown start of token: \u0661", 1, 3},
    // A byte order mark is skipped only at the very start.
    ErrorCase{"a \xEF\xBB\xBF", "unknown start of token: \\u{feff}", 1, 3},
    ErrorCase{"ok\n  \xff", "stream did not contain valid UTF-8", 2, 3},
    ErrorCase{"\xed\xa0\x80", "stream did not contain valid UTF-8", 1, 1},
    ErrorCase{"foo\"bar\"", "prefix `foo` is unknown", 1, 1},
    ErrorCase{"a#b", "prefix `a` is unknown", 1, 1},
    ErrorCase{"r#self", "`self` cannot be a raw identifier", 1, 1},
    ErrorCase{"r#_", "`_` cannot be a raw identifier", 1, 1},
    ErrorCase{"'r#crate", "`crate` cannot be a raw lifetime", 1, 1},
    ErrorCase{"'0a", "lifetimes cannot start with a number", 1, 1},
    ErrorCase{"r##x", "found invalid character; only `#` is allowed in raw string delimitation: x", 1, 4},
    ErrorCase{"/// a\rb", "bare CR not allowed in doc-comment", 1, 6},
    ErrorCase{"/** a\rb */", "bare CR not allowed in block doc-comment", 1, 6}));

// What 2021 reserves, a name right before `#`, `"` or `'` and C strings,
// lexes as separate tokens in the editions before it.
TEST(LexBefore2021, NamesRunIntoQuotesAndHashes) {
  SpanTable spans;
  // The last argument selects the older rules. Under them `c"c"` is the name `c` and an ordinary
  // string, not a C string, and `y'z'` is a name and a character.
  auto r = lex("quote! { impl#g #a#b } x\"s\" y'z' c\"c\" cr\"r\" 'a", spans, true);
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  EXPECT_EQ(dump(*r), "quote ! {impl # g # a # b} x Str:\"s\" y Char:'z' c Str:\"c\" cr Str:\"r\" 'a");
  SpanTable again;
  // Without that argument the same `impl#g` is refused, because `impl` counts as an unknown
  // prefix.
  EXPECT_FALSE(lex("impl#g", again).ok());
}

// Bodies are checked during lexing, and the error points into the literal. An escape is reported
// at its backslash, so in `x "a\qb"` the column is 5 although the message names the `q`. Prefixes
// shift the column: the body of `b'ab'` starts at 3. A character of the wrong length is reported
// at the first character of its body.
INSTANTIATE_TEST_SUITE_P(LiteralBodies, LexErrors, testing::Values(
    ErrorCase{"''", "empty character literal", 1, 2},
    ErrorCase{"'ab'", "character literal may only contain one codepoint", 1, 2},
    ErrorCase{"b'ab'", "character literal may only contain one codepoint", 1, 3},
    ErrorCase{"'''", "character constant must be escaped: `'`", 1, 2},
    ErrorCase{"'\t'", "character constant must be escaped: `\\t`", 1, 2},
    ErrorCase{"x \"a\\qb\"", "unknown character escape: `q`", 1, 5},
    ErrorCase{"'\\x80'", "out of range hex escape", 1, 2},
    ErrorCase{"\"\\u{D800}\"", "invalid unicode character escape", 1, 2},
    ErrorCase{"b\"\\u{41}\"", "unicode escape in byte string", 1, 3},
    ErrorCase{"b\"é\"", "non-ASCII character in byte string literal", 1, 3},
    ErrorCase{"br\"é\"", "non-ASCII character in raw byte string literal", 1, 4},
    ErrorCase{"c\"a\\0\"", "null characters in C string literals are not supported", 1, 4},
    ErrorCase{"\"a\rb\"", "bare CR not allowed in string, use \\r instead", 1, 3},
    ErrorCase{"r\"a\rb\"", "bare CR not allowed in raw string", 1, 4}));

// A wrong digit is reported at that digit, as the `2` at column 5 of `0b102`, and an empty
// exponent at its `e` or `E`. Literals with no digits and floats in another base are reported from
// their start.
INSTANTIATE_TEST_SUITE_P(Numbers, LexErrors, testing::Values(
    ErrorCase{"0x", "no valid digits found for number", 1, 1},
    ErrorCase{"0b_", "no valid digits found for number", 1, 1},
    ErrorCase{"0b102", "invalid digit for a base 2 literal", 1, 5},
    ErrorCase{"0o78", "invalid digit for a base 8 literal", 1, 4},
    ErrorCase{"x 1e", "expected at least one digit in exponent", 1, 4},
    ErrorCase{"2em", "expected at least one digit in exponent", 1, 2},
    ErrorCase{"2.0E+", "expected at least one digit in exponent", 1, 4},
    ErrorCase{"0x80.0", "hexadecimal float literal is not supported", 1, 1},
    ErrorCase{"0b101e", "binary float literal is not supported", 1, 1}));

// Depth costs no native stack: 100,000 nested groups lex, and when they are
// left open the innermost one is reported.
TEST(Lex, DeepNesting) {
  constexpr size_t kDepth = 100000;
  SpanTable spans;
  std::string src(kDepth, '(');
  auto open = lex(src, spans);
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().message, "unclosed delimiter `(`");
  // With only openers in the source, the innermost is the last character, so its column equals the
  // depth.
  EXPECT_EQ(spans[open.error().start].start.col, kDepth);

  // Lexes again with the table that the failed run has already filled. Spans are looked up through
  // the new tokens, so older entries do not matter, and offsets start again from 0.
  src += std::string(kDepth, ')');
  auto r = lex(src, spans);
  ASSERT_TRUE(r.ok()) << std::string(r.error().message);
  ASSERT_EQ(r->size(), kDepth);
  // `len` counts all tokens nested at any depth, not just direct children: the outermost group
  // holds the other 99,999 and the innermost holds 0.
  EXPECT_EQ((*r)[0].len, kDepth - 1);
  EXPECT_EQ((*r)[kDepth - 1].len, 0u);
  const SpanTable::Entry& outer = spans[(*r)[0].span];
  EXPECT_EQ(outer.lo, 0u);
  EXPECT_EQ(outer.hi, 2 * kDepth);
}

}  // namespace
}  // namespace fb::syntax
