#include "parse/scan_expr.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "emit/printer.h"
#include "tokens/lexer.h"

namespace fb {
namespace {

using tokens::SpanTable;
using tokens::TokenStream;
using parse::Cursor;

// The tokens point into `src` and their spans into `spans`, so the three
// stay together in place.
struct Lexed {
  std::string src;
  SpanTable spans;
  TokenStream tokens;
};

std::unique_ptr<Lexed> lex_or_fail(std::string_view src) {
  auto l = std::make_unique<Lexed>();
  l->src = std::string(src);
  auto r = tokens::lex(l->src, l->spans);
  if (!r.ok()) {
    ADD_FAILURE() << "lex: " << std::string(r.error().message) << " in " << src;
    return l;
  }
  l->tokens = std::move(*r);
  return l;
}

// Each expression is followed by `, next`; the scan must stop right in
// front of that comma, so that the commas inside the expression (closure
// parameters, generic arguments, groups) are shown not to end it.
class ScanStops : public testing::TestWithParam<std::string_view> {};

TEST_P(ScanStops, InFrontOfTheArgumentComma) {
  auto l = lex_or_fail(std::string(GetParam()) + ", next");
  ASSERT_GE(l->tokens.size(), 2u);
  Cursor c = Cursor::over(l->tokens);
  core::Status st = scan_expr(c);
  ASSERT_TRUE(st.ok()) << std::string(st.error().message) << " at column " << l->spans[st.error().start].start.col;
  EXPECT_EQ(c.pos(), l->tokens.data() + l->tokens.size() - 2)
      << "stopped before: " << std::string(emit::print({c.pos(), c.end()}));
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, ScanStops,
    testing::Values(
        // Operands, operators and postfix forms.
        "a + b", "x", "1", "-1", "true", "\"s\"", "'c'", "a != b", "a == b && c || !d", "x <<= 2", "x += 1",
        "a = b", "a < b", "a >> b >= c", "a & &b", "a[0]", "f(x, y)", "(a, b)", "[1, 2, 3]", "t.0", "x.0.1",
        "x.await?", "x?", "&raw const x", "&raw mut x", "&raw", "&mut y", "&&x", "-n", "!done", "*p", "*p = 1",
        "x as u8 + 1", "x as *const u8", "&x as &dyn Tr", "v.iter().map(|x| x * 2).sum::<u32>()",
        "f::<A, B>(x)", "<T as Trait>::f(x)", "Vec::<u8>::new()", "crate::a::b", "Self::X", "self.a.b()",
        "format!(\"{}\", y)", "vec![a, b]", "x.r#type",
        // Ranges.
        "..", "a..", "..b", "a..b", "a..=b", "..=b",
        // Blocks, closures and labels.
        "'outer: loop { }", "loop { break 5 }", "async move { }", "async { }", "async || 1", "const { 5 }",
        "unsafe { f() }", "move |x| x", "|x| -> u8 { x }", "|a, b| a + b", "|| 0", "static move || 1",
        "for<'a> |x: &'a u8| x", "#[attr] x", "{ a; b }",
        // Jumps.
        "return", "return x + 1", "break 'a", "break 'a 5", "break", "continue", "continue 'a", "yield x",
        // Constructs with a body brace, struct literals.
        "if ok { 1 } else { 2 }", "if a { 1 } else if b { 2 } else { 3 }", "if a { 1 } else if b { 2 }",
        "if a { 1 }", "if x == y { 1 } else { 2 } + 1", "match x { _ => 0 }", "match x { 1 => 2, _ => 3 }",
        "match x { _ => 0 }.len()", "while go { }", "while let Some(x) = it.next() { }",
        "for i in v { }", "for (a, b) in v.iter() { }", "for &x in 0..10 { }", "if let Some(x) = opt { x } else { 0 }",
        "if let 1 | 2 = n { }", "if let x @ -1..=5 = n { }", "if a { if b { 1 } else { 2 } } else { 3 }",
        "Point { x: 1 }", "S { a, b }", "S { a: 1 }.a", "if f(S { a }) { }", "_"));

struct FailCase {
  std::string_view src;
  std::string_view message;
  uint32_t col;  // where the error starts; 0 for the end of input
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.src; }

class ScanFails : public testing::TestWithParam<FailCase> {};

TEST_P(ScanFails, WithMessageAtPosition) {
  const FailCase& fc = GetParam();
  auto l = lex_or_fail(fc.src);
  Cursor c = Cursor::over(l->tokens);
  core::Status st = scan_expr(c);
  ASSERT_FALSE(st.ok()) << fc.src << " stopped before: " << std::string(emit::print({c.pos(), c.end()}));
  EXPECT_EQ(std::string(st.error().message), fc.message);
  EXPECT_EQ(l->spans[st.error().start].start.col, fc.col);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, ScanFails,
    testing::Values(
        FailCase{"a; b", "unsupported expression", 2},
        FailCase{"a b", "unsupported expression", 3},
        // The body brace was never reached: Stop at depth 1.
        FailCase{"if a", "unsupported expression", 0},
        FailCase{"if a, next", "unsupported expression", 5},
        FailCase{"while x.y", "unsupported expression", 0},
        FailCase{"for x in v", "unsupported expression", 0},
        FailCase{"if a { 1 } else", "unsupported expression", 0},
        // Must-read matchers report the parser's own error.
        FailCase{"", "unexpected end of input, expected identifier", 0},
        FailCase{"x as", "unexpected end of input, expected type", 0},
        FailCase{"x.f::", "unexpected end of input, expected `<`", 0},
        FailCase{"loop x", "unsupported expression", 6},
        FailCase{"'a x", "unsupported expression", 4},
        FailCase{"x.", "unsupported expression", 0}));

// The scan is a loop: hostile depth costs neither stack nor quadratic time.
TEST(ScanExpr, LongChainsAreScannedIteratively) {
  std::string prefix;
  for (int i = 0; i < 100000; ++i) prefix += "!-*";
  auto l = lex_or_fail(prefix + "x, next");
  Cursor c = Cursor::over(l->tokens);
  ASSERT_TRUE(scan_expr(c).ok());
  EXPECT_EQ(c.pos(), l->tokens.data() + l->tokens.size() - 2);

  std::string chain = "if a { 1 }";
  for (int i = 0; i < 50000; ++i) chain += " else if a { 1 }";
  l = lex_or_fail(chain + " else { 2 }, next");
  c = Cursor::over(l->tokens);
  ASSERT_TRUE(scan_expr(c).ok());
  EXPECT_EQ(c.pos(), l->tokens.data() + l->tokens.size() - 2);

  std::string ifs;
  for (int i = 0; i < 100000; ++i) ifs += "if ";
  l = lex_or_fail(ifs + "x");
  c = Cursor::over(l->tokens);
  EXPECT_FALSE(scan_expr(c).ok());
}

}  // namespace
}  // namespace fb
