#include "parse/cursor.h"

#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::Source;

TEST(Cursor, PeeksWholeTreesAndForksByCopy) {
  Source s("a (b c) :: 'x");
  Cursor c = s.cursor();
  EXPECT_TRUE(c.peek_ident("a"));
  EXPECT_TRUE(c.peek_group(Delim::Paren, 1));
  EXPECT_TRUE(c.peek_punct(':', 2));
  EXPECT_TRUE(c.peek_any_ident(5));
  EXPECT_EQ(c.peek(6), nullptr);
  Cursor fork = c.fork();
  fork.next();
  fork.next();
  EXPECT_TRUE(c.peek_ident("a"));  // the original has not moved
  EXPECT_TRUE(fork.eat_symbol("::"));
  c.advance_to(fork);
  EXPECT_TRUE(c.peek_lifetime());
  c.next();
  c.next();
  EXPECT_TRUE(c.eof());
  EXPECT_TRUE(c.expect_end().ok());
}

TEST(Cursor, SymbolsNeedJointSpacing) {
  Source s(": : ::");
  Cursor c = s.cursor();
  EXPECT_FALSE(c.peek_symbol("::"));
  c.next();
  c.next();
  EXPECT_TRUE(c.peek_symbol("::"));
}

struct LookCase {
  const char* src;     // the contents of a parenthesised group
  int alternatives;    // how many of `"str"`, `transparent`, `,` to ask for
  const char* message;
  const char* at;
};

// The error names every alternative asked for; inside an exhausted group it
// points at the closing delimiter.
TEST(Lookahead1, NamesWhatItWasAskedFor) {
  const LookCase cases[] = {
      {"(x)", 1, "expected string literal", "1:2"},
      {"(x)", 2, "expected string literal or `transparent`", "1:2"},
      {"(x)", 3, "expected one of: string literal, `transparent`, `,`", "1:2"},
      {"()", 2, "unexpected end of input, expected string literal or `transparent`", "1:2"},
      {"(  )", 3, "unexpected end of input, expected one of: string literal, `transparent`, `,`", "1:4"},
      {"([1])", 2, "expected string literal or `transparent`", "1:2"},
  };
  for (const LookCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = Cursor::inside(s.tokens()[0]);
    Lookahead1 look(c);
    EXPECT_FALSE(look.peek_str());
    if (k.alternatives > 1) {
      EXPECT_FALSE(look.peek_keyword("transparent"));
    }
    if (k.alternatives > 2) {
      EXPECT_FALSE(look.peek_punct(','));
    }
    Error e = look.error();
    EXPECT_EQ(e.message, k.message);
    EXPECT_EQ(s.at(e.start), k.at);
    EXPECT_EQ(e.start, e.end);
  }
}

TEST(Cursor, LeftoversAreUnexpected) {
  Source s("(transparent, x)");
  Cursor c = Cursor::inside(s.tokens()[0]);
  EXPECT_TRUE(c.eat_ident("transparent"));
  Status st = c.expect_end();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "unexpected token");
  EXPECT_EQ(s.at(st.error().start), "1:13");
}

}  // namespace
}  // namespace fb::syntax
