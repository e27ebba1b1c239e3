#include <string>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::Source;

std::string describe(const Attribute& a) {
  std::string out;
  switch (a.style) {
    case Attribute::Style::Path: out = "path " + std::string(print(a.path)); break;
    case Attribute::Style::List:
      out = "list " + std::string(print(a.path)) + " " + std::string(print({a.list, next_tree(a.list)}));
      break;
    case Attribute::Style::NameValue: out = "value " + std::string(print(a.path)) + " = " + std::string(print(a.value)); break;
  }
  if (const Token* id = a.single_ident()) out += std::string(" single=") + (id->raw ? "r#" : "") + std::string(id->text);
  return out;
}

struct Case {
  const char* src;
  const char* want;
};

TEST(ParseOuterAttrs, Styles) {
  const Case cases[] = {
      {"#[a]", "path a single=a"},
      {"#[a::b]", "path a::b"},
      {"#[::a]", "path ::a"},
      {"#[r#error]", "path r#error single=r#error"},
      {"#[error(\"x\", y)]", "list error (\"x\", y) single=error"},
      {"#[a[x]]", "list a [x] single=a"},
      {"#[a{x}]", "list a {x} single=a"},
      {"#[crate::a(x)]", "list crate::a (x)"},
      {"#[unsafe(no_mangle)]", "list unsafe (no_mangle) single=unsafe"},
      {"#[doc = \"x\"]", "value doc = \"x\" single=doc"},
      {"#[a::b = 1 + f(2)]", "value a::b = 1 + f (2)"},
      {"/// Doc.", "value doc = \" Doc.\" single=doc"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(std::string(k.src) + "\nx");
    Cursor c = s.cursor();
    Result<Vec<Attribute>> attrs = parse_outer_attrs(c);
    ASSERT_TRUE(attrs.ok()) << attrs.error().message << " at " << s.at(attrs.error());
    ASSERT_EQ(attrs->size(), 1u);
    const Attribute& a = attrs->front();
    EXPECT_EQ(describe(a), k.want);
    EXPECT_FALSE(a.inner);
    EXPECT_EQ(a.all.begin(), s.tokens().data());
    EXPECT_EQ(a.all.end(), a.bracket + 1 + a.bracket->len);
    EXPECT_TRUE(a.bracket->is_group(Delim::Bracket));
    EXPECT_EQ(testing::rest(c), "x");
  }
}

TEST(ParseOuterAttrs, SeveralThenStop) {
  Source s("#[a] /// b\n#[c(d)] pub x");
  Cursor c = s.cursor();
  Result<Vec<Attribute>> attrs = parse_outer_attrs(c);
  ASSERT_TRUE(attrs.ok());
  ASSERT_EQ(attrs->size(), 3u);
  EXPECT_EQ(describe((*attrs)[1]), "value doc = \" b\" single=doc");
  EXPECT_EQ(describe((*attrs)[2]), "list c (d) single=c");
  EXPECT_EQ(testing::rest(c), "pub x");
}

// `#[$meta]` after substitution holds the meta in an invisible group.
TEST(ParseOuterAttrs, InvisibleGroupInsideBrackets) {
  Source meta("error(\"x\")");
  TokenStream inner = testing::invisible(meta.tokens().data(), meta.tokens().data() + meta.tokens().size());
  Source hash("#");
  TokenStream tokens(hash.tokens());
  push_group(tokens, Delim::Bracket, inner, kCallSite);
  Cursor c = Cursor::over(tokens);
  Result<Vec<Attribute>> attrs = parse_outer_attrs(c);
  ASSERT_TRUE(attrs.ok()) << attrs.error().message;
  ASSERT_EQ(attrs->size(), 1u);
  EXPECT_EQ(describe(attrs->front()), "list error (\"x\") single=error");
}

struct ErrorCase {
  const char* src;
  const char* message;
  const char* at;
};

TEST(ParseOuterAttrs, Errors) {
  const ErrorCase cases[] = {
      {"#[]", "unexpected end of input, expected identifier", "1:3"},
      {"#[1]", "expected identifier", "1:3"},
      {"#[a::]", "unexpected end of input, expected identifier", "1:6"},
      {"#[a b]", "unexpected token", "1:5"},
      {"#[a(x) y]", "unexpected token", "1:8"},
      {"#[a =]", "unexpected end of input, expected expression", "1:6"},
      {"#x", "expected `[`", "1:2"},
      {"#![a]", "expected `[`", "1:2"},
      {"#", "unexpected end of input, expected `[`", "call site"},
  };
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Result<Vec<Attribute>> attrs = parse_outer_attrs(c);
    ASSERT_FALSE(attrs.ok());
    EXPECT_EQ(attrs.error().message, k.message);
    EXPECT_EQ(s.at(attrs.error()), k.at);
  }
}

TEST(ParseVisibility, Forms) {
  struct Vis {
    const char* src;
    const char* vis;
    const char* left;
  };
  const Vis cases[] = {
      {"x", "", "x"},
      {"pub x", "pub", "x"},
      {"pub(crate) x", "pub (crate)", "x"},
      {"pub(self) x", "pub (self)", "x"},
      {"pub(super) x", "pub (super)", "x"},
      {"pub(in a::b) x", "pub (in a::b)", "x"},
      {"pub(in crate) x", "pub (in crate)", "x"},
      // A tuple field's type, not a restriction.
      {"pub (u8, u16)", "pub", "(u8, u16)"},
      {"pub (crate::A)", "pub", "(crate::A)"},
      {"pub(crate)", "pub (crate)", ""},
  };
  for (const Vis& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Result<Visibility> v = parse_visibility(c);
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(print(v->range), k.vis);
    EXPECT_EQ(v->range.begin(), s.tokens().data());
    EXPECT_EQ(testing::rest(c), k.left);
  }
}

// `$vis` arrives as an invisible group, possibly empty; an invisible group
// holding anything else (a `$t:ty`) is not a visibility.
TEST(ParseVisibility, InvisibleGroups) {
  struct Vis {
    const char* inner;
    const char* vis;
    bool taken;
  };
  const Vis cases[] = {
      {"pub(crate)", "pub (crate)", true},
      {"", "", true},
      {"u8", "", false},
      {"pub u8", "", false},
  };
  for (const Vis& k : cases) {
    SCOPED_TRACE(k.inner);
    Source s(k.inner);
    TokenStream tokens = testing::invisible(s.tokens().data(), s.tokens().data() + s.tokens().size());
    Cursor c = Cursor::over(tokens);
    Result<Visibility> v = parse_visibility(c);
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(print(v->range), k.vis);
    EXPECT_EQ(v->range.empty(), std::string(k.vis).empty());
    EXPECT_EQ(c.eof(), k.taken);
  }
}

TEST(ParseVisibility, Errors) {
  const ErrorCase cases[] = {
      {"pub(in)", "unexpected end of input, expected identifier", "1:7"},
      {"pub(in a b)", "unexpected token", "1:10"},
  };
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Cursor c = s.cursor();
    Result<Visibility> v = parse_visibility(c);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message, k.message);
    EXPECT_EQ(s.at(v.error()), k.at);
  }
}

}  // namespace
}  // namespace fb::syntax
