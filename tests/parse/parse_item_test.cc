#include <string>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::ErrorCase;
using testing::expect_derive_input_errors;
using testing::Source;

std::string prefix(const Vec<Attribute>& attrs, const Visibility& vis) {
  std::string out;
  for (const Attribute& a : attrs) out += std::string(print(a.all)) + " ";
  if (!vis.range.empty()) out += std::string(print(vis.range)) + " ";
  return out;
}

std::string describe(const Fields& f) {
  if (f.kind == Fields::Kind::Unit) return "";
  bool named = f.kind == Fields::Kind::Named;
  std::string out = named ? "{" : "(";
  for (size_t i = 0; i < f.fields.size(); ++i) {
    const Field& x = f.fields[i];
    if (i) out += ", ";
    out += prefix(x.attrs, x.vis);
    if (x.ident) out += std::string(x.ident->text) + ": ";
    out += std::string(print(x.ty.range));
  }
  return out + (named ? "}" : ")");
}

// The item as its parts: attributes, visibility, keyword, name, generics,
// where clause and body.
std::string describe(const DeriveInput& d) {
  std::string out = prefix(d.attrs, d.vis) + std::string(d.keyword->text) + " " + std::string(d.ident->text);
  if (d.generics.lt) out += " " + std::string(print({d.generics.lt, d.generics.gt + 1}));
  if (d.generics.where_kw) out += " [" + std::string(print(d.generics.where_range)) + "]";
  out += " ";
  if (d.data != DeriveInput::Data::Enum) return out + (d.body ? describe(d.fields) : ";");
  out += "{";
  for (size_t i = 0; i < d.variants.size(); ++i) {
    const Variant& v = d.variants[i];
    if (i) out += ", ";
    out += prefix(v.attrs, Visibility{}) + std::string(v.ident->text) + describe(v.fields);
    if (!v.discriminant.empty()) out += " " + std::string(print(v.discriminant));
  }
  return out + "}";
}

struct Case {
  const char* src;
  const char* want;
};

TEST(ParseDeriveInput, Shapes) {
  const Case cases[] = {
      // Structs.
      {"struct S;", "struct S ;"},
      {"struct S {}", "struct S {}"},
      {"struct S();", "struct S ()"},
      {"pub struct S { a: u8, pub(crate) b: Vec<u8>, }", "pub struct S {a: u8, pub (crate) b: Vec < u8 >}"},
      {"struct S(u8, pub T,);", "struct S (u8, pub T)"},
      {"struct S(pub (u8, u16), pub(super) u8);", "struct S (pub (u8, u16), pub (super) u8)"},
      {"struct S<T>(T) where T: Clone;", "struct S < T > [where T : Clone] (T)"},
      {"struct S<T> where T: Clone, { a: T }", "struct S < T > [where T : Clone,] {a: T}"},
      {"struct S<T> where T: Clone;", "struct S < T > [where T : Clone] ;"},
      {"struct S where;", "struct S [where] ;"},
      {"struct r#S { r#type: u8 }", "struct S {type: u8}"},
      {"#[derive(Error)]\n#[error(\"x\")]\npub(crate) struct S;",
       "# [derive (Error)] # [error (\"x\")] pub (crate) struct S ;"},
      {"struct S {\n  /// Doc.\n  #[source] pub a: Box<dyn Error + Send>,\n}",
       "struct S {# [doc = \" Doc.\"] # [source] pub a: Box < dyn Error + Send >}"},
      // Enums.
      {"enum E {}", "enum E {}"},
      {"enum E { A, B(u8, u16), C { x: u8 }, }", "enum E {A, B(u8, u16), C{x: u8}}"},
      {"enum E { A = 1, B = 1 << 2, C = f::<u8, u16>(), D = { 3 } }",
       "enum E {A = 1, B = 1 << 2, C = f::< u8, u16 > (), D = {3}}"},
      {"enum E { #[error(\"x\")] A, #[from] pub B(#[source] u8) }", "enum E {# [error (\"x\")] A, # [from] B(# [source] u8)}"},
      {"enum E<T> where T: X { A(T) }", "enum E < T > [where T : X] {A(T)}"},
      // Discriminants are any expression: commas inside generic arguments
      // and groups stay in it.
      {"enum E { A = <u8 as Tr<u8, u8>>::C, B = u8::MAX as isize - 1, C = -(1 << 3) | 0x10, "
       "D = size_of::<(u8, u16)>() as _, E = if X { 1 } else { 2 }, F = m!(a, b) }",
       "enum E {A = < u8 as Tr < u8, u8 >>::C, B = u8::MAX as isize - 1, C = - (1 << 3) | 0x10, "
       "D = size_of::< (u8, u16) > () as _, E = if X {1} else {2}, F = m! (a, b)}"},
      // Keywords since 2018 are names in a crate of the 2015 edition.
      {"struct S { dyn: [u8; 26], async: u8, await: u8, try: u8 }",
       "struct S {dyn: [u8; 26], async: u8, await: u8, try: u8}"},
      {"enum dyn { try, async(u8) }", "enum dyn {try, async(u8)}"},
      // Unions.
      {"union U { a: u8, b: u16 }", "union U {a: u8, b: u16}"},
      {"pub union U<T: Copy> { a: T }", "pub union U < T : Copy > {a: T}"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Result<DeriveInput> d = parse_derive_input(s.tokens());
    ASSERT_TRUE(d.ok()) << d.error().message << " at " << s.at(d.error());
    EXPECT_EQ(describe(*d), k.want);
    EXPECT_EQ(d->all.begin(), s.tokens().data());
    EXPECT_EQ(d->all.end(), s.tokens().data() + s.tokens().size());
  }
}

TEST(ParseDeriveInput, NodesReferToTheirTokens) {
  Source s("enum E { #[a] A(u8, #[b] pub u16) = 3, B { x: u8 } }");
  Result<DeriveInput> d = parse_derive_input(s.tokens());
  ASSERT_TRUE(d.ok()) << d.error().message;
  EXPECT_EQ(d->data, DeriveInput::Data::Enum);
  ASSERT_EQ(d->variants.size(), 2u);
  const Variant& a = d->variants[0];
  EXPECT_EQ(print(a.all), "# [a] A (u8, # [b] pub u16) = 3");
  EXPECT_EQ(a.fields.kind, Fields::Kind::Unnamed);
  EXPECT_TRUE(a.fields.group->is_group(Delim::Paren));
  ASSERT_EQ(a.fields.fields.size(), 2u);
  EXPECT_EQ(print(a.fields.fields[1].all), "# [b] pub u16");
  EXPECT_EQ(a.fields.fields[1].ident, nullptr);
  EXPECT_EQ(print(a.discriminant), "= 3");
  const Variant& b = d->variants[1];
  EXPECT_EQ(b.fields.kind, Fields::Kind::Named);
  ASSERT_FALSE(b.fields.fields.empty());
  EXPECT_EQ(b.fields.fields[0].ident->text, "x");
  EXPECT_TRUE(b.discriminant.empty());
  EXPECT_TRUE(d->body->is_group(Delim::Brace));

  Source u("struct S;");
  Result<DeriveInput> du = parse_derive_input(u.tokens());
  ASSERT_TRUE(du.ok());
  EXPECT_EQ(du->fields.kind, Fields::Kind::Unit);
  EXPECT_EQ(du->body, nullptr);
}

TEST(ParseDeriveInput, Errors) {
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected one of: `struct`, `enum`, `union`", "call site"},
      {"fn f() {}", "expected one of: `struct`, `enum`, `union`", "1:1"},
      {"pub(crate) impl X {}", "expected one of: `struct`, `enum`, `union`", "1:12"},
      {"#[a] #b struct S;", "expected `[`", "1:7"},
      {"#[a = ] struct S;", "unexpected end of input, expected expression", "1:7"},
      {"struct {}", "expected identifier", "1:8"},
      {"struct fn {}", "expected identifier", "1:8"},
      {"struct S", "unexpected end of input, expected one of: `<`, `where`, `{`, `(`, `;`", "call site"},
      {"struct S<T> = 1", "expected one of: `where`, `{`, `(`, `;`", "1:13"},
      {"struct S where T: X [u8];", "expected `{` or `;`", "1:21"},
      {"struct S(u8)", "unexpected end of input, expected `where` or `;`", "call site"},
      {"struct S(u8) where T: X", "unexpected end of input, expected `;`", "call site"},
      {"struct S(u8) {}", "expected `where` or `;`", "1:14"},
      {"struct S { a: u8 } x", "unexpected token", "1:20"},
      {"struct S; x", "unexpected token", "1:11"},
      {"struct S(u8); ;", "unexpected token", "1:15"},
      {"struct S { a u8 }", "expected `:`", "1:14"},
      {"struct S { a:: u8 }", "expected `:`", "1:13"},
      {"struct S { a: u8 b: u8 }", "expected `,`", "1:18"},
      {"struct S { a: }", "unexpected end of input, expected type", "1:15"},
      {"struct S { 0: u8 }", "expected identifier", "1:12"},
      {"struct _ {}", "expected identifier", "1:8"},
      {"struct S { a: Vec<u8 }", "unexpected end of input, expected `,` or `>`", "1:22"},
      {"struct S(u8 u16);", "expected `,`", "1:13"},
      {"enum E { A B }", "expected `,`", "1:12"},
      {"enum E { A = }", "unexpected end of input, expected expression", "1:14"},
      {"enum E { A = , B }", "expected expression", "1:14"},
      {"enum E { A = 1; B }", "unsupported expression", "1:15"},
      {"enum E { A = 1 2, B }", "unsupported expression", "1:16"},
      {"enum E { A(u8) {} }", "expected `,`", "1:16"},
      {"enum E;", "expected one of: `<`, `where`, `{`", "1:7"},
      {"enum E where T: X;", "expected `{`", "1:18"},
      {"union U(u8);", "expected one of: `<`, `where`, `{`", "1:8"},
      {"struct S<T where T: X;", "expected `,` or `>`", "1:12"},
      {"struct S where T X;", "expected `:`", "1:18"},
      {"struct S where T: X Y {}", "expected `{` or `;`", "1:21"},
  };
  expect_derive_input_errors(cases);
}

// Field types and generic defaults nested past the cap fail cleanly.
TEST(ParseDeriveInput, DeepFieldTypeIsAnError) {
  std::string src = "struct S { a: ";
  for (int i = 0; i < 100000; ++i) src += "Box<";
  src += "u8";
  for (int i = 0; i < 100000; ++i) src += ">";
  src += " }";
  Source s(src);
  Result<DeriveInput> d = parse_derive_input(s.tokens());
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "nesting too deep");
}

}  // namespace
}  // namespace fb::syntax
