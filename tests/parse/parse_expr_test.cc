#include <string>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::Source;

struct ReadCase {
  const char* src;
  const char* taken;
  const char* left;
};

struct ErrorCase {
  const char* src;
  const char* message;
  const char* at;
};

TEST(ParsePathExpr, Reads) {
  const ReadCase cases[] = {
      {"a", "a", ""},
      {"a::b::<T>::c(x)", "a::b::< T >::c", "(x)"},
      {"::std::mem::swap", "::std::mem::swap", ""},
      {"<T as Tr>::f::<U>(1)", "< T as Tr >::f::< U >", "(1)"},
      {"<Vec<T>>::new()", "< Vec < T >>::new", "()"},
      {"<T as a::Tr<U>>::A::B", "< T as a::Tr < U >>::A::B", ""},
      {"Vec::<u8>::new", "Vec::< u8 >::new", ""},
      {"Self { x }", "Self", "{x}"},
      {"self.a", "self", ". a"},
      {"super::x", "super::x", ""},
      {"crate::x + 1", "crate::x", "+ 1"},
      {"r#match", "r#match", ""},
      // A bare `<` is a comparison in an expression.
      {"a < b", "a", "< b"},
      {"a::b<T>", "a::b", "< T >"},
      {"format!(\"x\")", "format", "! (\"x\")"},
      {"f::<Vec<u8>>()", "f::< Vec < u8 >>", "()"},
  };
  for (const ReadCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Status st = parse_path_expr(c);
    ASSERT_TRUE(st.ok()) << st.error().message << " at " << s.at(st.error());
    EXPECT_EQ(print({s.tokens().data(), c.pos()}), k.taken);
    EXPECT_EQ(testing::rest(c), k.left);
  }
}

TEST(ParsePathExpr, Errors) {
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected identifier", "call site"},
      {"1", "expected identifier", "1:1"},
      {"match x {}", "expected identifier", "1:1"},
      {"-a", "expected identifier", "1:1"},
      {"a::", "unexpected end of input, expected identifier", "call site"},
      {"a::{b}", "expected identifier", "1:4"},
      {"a::<T", "unexpected end of input, expected `,` or `>`", "call site"},
      {"<T as Tr>", "unexpected end of input, expected `::`", "call site"},
      {"<T as Tr>::1", "expected identifier", "1:12"},
  };
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Status st = parse_path_expr(c);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, k.message);
    EXPECT_EQ(s.at(st.error()), k.at);
  }
}

TEST(ParseTurbofish, ReadsAngleArguments) {
  const ReadCase cases[] = {
      {"::<u8, Item = T>()", "::< u8, Item = T >", "()"},
      {"::<>", "::< >", ""},
      {"::<'a, 3, { N }>.x", "::< 'a, 3, {N} >", ". x"},
  };
  for (const ReadCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Status st = parse_turbofish(c);
    ASSERT_TRUE(st.ok()) << st.error().message;
    EXPECT_EQ(print({s.tokens().data(), c.pos()}), k.taken);
    EXPECT_EQ(testing::rest(c), k.left);
  }
  const ErrorCase errors[] = {
      {"", "unexpected end of input, expected `::`", "call site"},
      {"x", "expected `::`", "1:1"},
      {"::x", "expected `<`", "1:3"},
      {"::", "unexpected end of input, expected `<`", "call site"},
      {"::<u8", "unexpected end of input, expected `,` or `>`", "call site"},
  };
  for (const ErrorCase& k : errors) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Status st = parse_turbofish(c);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, k.message);
    EXPECT_EQ(s.at(st.error()), k.at);
  }
}

TEST(CanBeginExpr, FirstTokens) {
  const char* yes[] = {
      "1", "\"s\"", "'c'", "x", "r#match", "_", "if", "match", "loop", "while", "for", "unsafe", "move",
      "return", "break", "continue", "async", "let", "true", "false", "self", "Self", "super", "crate",
      "yield", "const", "static", "(a)", "[a]", "{ a }", "!x", "-1", "*p", "&x", "&&x", "|x| x", "|| 1",
      "..", "..=b", "<T>::f", "#[a] x", "::a", "'a: loop {}",
  };
  const char* no[] = {
      "", ",", ";", ".", ".a", "+", "=", ":", ">", "?", "=> x", "as", "else", "in", "fn", "struct",
      "where", "mut", "pub", "impl", "type",
  };
  for (const char* src : yes) {
    Source s(src);
    EXPECT_TRUE(can_begin_expr(s.cursor())) << src;
  }
  for (const char* src : no) {
    Source s(src);
    EXPECT_FALSE(can_begin_expr(s.cursor())) << src;
  }
  TokenStream group = testing::invisible(nullptr, nullptr);
  EXPECT_TRUE(can_begin_expr(Cursor::over(group)));
}

}  // namespace
}  // namespace fb::syntax
