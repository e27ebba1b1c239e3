#include "model/input.h"

#include <gtest/gtest.h>

#include <string>

#include "codegen/shared.h"
#include "emit/printer.h"
#include "model_fixture.h"

using fb::model::Enum;
using fb::model::Field;
using fb::model::Input;
using fb::model::Member;
using fb::model::member_span;
using fb::model::Struct;
using fb::codegen::member_tokens;

namespace fb {
namespace {

using codegen::member_tokens;
using testing::parse_item;
using testing::Parsed;

// "name@line:col" per member, positional ones by index.
std::string members(const Parsed& p, const Vec<Field>& fields) {
  std::string out;
  for (const Field& f : fields) {
    if (!out.empty()) out += ' ';
    out += f.member.named ? std::string(f.member.ident.text) : std::to_string(f.member.index);
    out += "@" + p.at(member_span(f.member));
  }
  return out;
}

Struct build_struct(const Parsed& p) {
  auto input = Input::from_syntax(p.ctx, p.item);
  EXPECT_TRUE(input.ok()) << p.describe(input.error());
  return input.ok() ? input->s : Struct{};
}

Enum build_enum(const Parsed& p) {
  auto input = Input::from_syntax(p.ctx, p.item);
  EXPECT_TRUE(input.ok()) << p.describe(input.error());
  return input.ok() ? input->e : Enum{};
}

struct MemberCase {
  const char* src;
  const char* members;
};

// Positional members take the span of the node's format string, else of
// its `transparent` keyword, else the call site (0:0).
TEST(Model, StructMembersAndTheirSpans) {
  const MemberCase cases[] = {
      {"struct E { a: u8, r#b: u8 }", "a@1:12 b@1:19"},
      {"#[error(\"{0}\")] struct E(A, B);", "0@1:9 1@1:9"},
      {"#[error(transparent)] struct E(A);", "0@1:9"},
      {"struct E(A, B, C);", "0@0:0 1@0:0 2@0:0"},
      {"#[source] struct E(#[error(\"x\")] A);", "0@0:0"},
      {"struct E;", ""},
  };
  for (const MemberCase& tc : cases) {
    auto p = parse_item(tc.src);
    Struct s = build_struct(*p);
    EXPECT_EQ(members(*p, s.fields), tc.members) << tc.src;
    EXPECT_EQ(s.ident.text, "E");
    EXPECT_EQ(s.generics, &p->item.generics);
    for (size_t i = 0; i < s.fields.size(); ++i) {
      EXPECT_EQ(s.fields[i].node, &p->item.fields.fields[i]);
      EXPECT_EQ(s.fields[i].ty, &p->item.fields.fields[i].ty);
    }
  }
}

TEST(Model, VariantMembersUseTheirOwnSpanElseTheEnums) {
  auto p = parse_item(
      "#[error(\"enum\")]\n"
      "enum E {\n"
      "    A(u8),\n"
      "    #[error(\"own\")] B(u8, u8),\n"
      "    #[error(transparent)] C(u8),\n"
      "    D { x: u8 },\n"
      "}");
  Enum e = build_enum(*p);
  ASSERT_EQ(e.variants.size(), 4u);
  EXPECT_EQ(members(*p, e.variants[0].fields), "0@1:9");
  EXPECT_EQ(members(*p, e.variants[1].fields), "0@4:13 1@4:13");
  EXPECT_EQ(members(*p, e.variants[2].fields), "0@5:13");
  EXPECT_EQ(members(*p, e.variants[3].fields), "x@6:9");
  EXPECT_EQ(e.variants[1].ident.text, "B");
  EXPECT_EQ(e.variants[1].node, &p->item.variants[1]);

  auto q = parse_item("enum E { A(u8) }");
  EXPECT_EQ(members(*q, build_enum(*q).variants[0].fields), "0@0:0");
}

TEST(Model, EnumDisplayIsCopiedAndTransparentFillsTheRest) {
  auto p = parse_item(
      "#[error(\"enum\")]\n"
      "enum E { A, #[error(\"own\")] B, #[error(transparent)] C(X) }");
  Enum e = build_enum(*p);
  ASSERT_EQ(e.variants.size(), 3u);
  const parse::Attribute* enum_attr = &p->item.attrs[0];
  EXPECT_EQ(e.attrs.display->attribute, enum_attr);
  EXPECT_EQ(e.variants[0].attrs.display->attribute, enum_attr);
  EXPECT_EQ(e.variants[1].attrs.display->attribute, &p->item.variants[1].attrs[0]);
  // A transparent variant still receives the enum's display attribute.
  EXPECT_EQ(e.variants[2].attrs.display->attribute, enum_attr);
  EXPECT_EQ(e.variants[2].attrs.transparent->attribute, &p->item.variants[2].attrs[0]);
  EXPECT_FALSE(e.variants[0].attrs.transparent);

  auto q = parse_item("#[error(transparent)] enum E { A(X), #[error(\"own\")] B }");
  Enum t = build_enum(*q);
  ASSERT_TRUE(t.variants[0].attrs.transparent);
  EXPECT_EQ(t.variants[0].attrs.transparent->attribute, &q->item.attrs[0]);
  EXPECT_FALSE(t.variants[0].attrs.display);
  EXPECT_FALSE(t.variants[1].attrs.transparent);

  // With both at enum level, every variant gets the display attribute only.
  auto r = parse_item("#[error(transparent)] #[error(\"x\")] enum E { A(X) }");
  Enum both = build_enum(*r);
  EXPECT_TRUE(both.variants[0].attrs.display);
  EXPECT_FALSE(both.variants[0].attrs.transparent);

  auto s = parse_item("enum E {}");
  EXPECT_TRUE(build_enum(*s).variants.empty());
}

TEST(Model, UsesTypeParam) {
  auto p = parse_item("struct E<'a, T, const N: usize> { a: T, b: &'a u8, c: [u8; N], d: Vec<T> }");
  Struct s = build_struct(*p);
  ASSERT_EQ(s.fields.size(), 4u);
  EXPECT_TRUE(s.fields[0].uses_type_param);
  EXPECT_FALSE(s.fields[1].uses_type_param);
  EXPECT_FALSE(s.fields[2].uses_type_param);
  EXPECT_TRUE(s.fields[3].uses_type_param);
}

struct ErrorCase {
  const char* src;
  const char* expected;
};

// The first attribute error in source order stops construction.
TEST(Model, ConstructionErrorsInSourceOrder) {
  const ErrorCase cases[] = {
      {"#[error()] union U { #[source(x)] a: u8 }",
       "union as errors are not supported @ 1:1 [#[error()] union U { #[source(x)] a: u8 }]"},
      {"#[error()] struct E { #[source(x)] a: u8 }",
       "unexpected end of input, expected string literal or `transparent` @ 1:9 [)]"},
      {"struct E { #[source(x)] a: u8, #[source(y)] b: u8 }", "unexpected token in attribute @ 1:20 [(]"},
      {"enum E { A(#[source(x)] u8), #[error()] B }", "unexpected token in attribute @ 1:20 [(]"},
      {"#[error = 1] enum E { A(#[source(x)] u8) }", "expected parentheses: #[error(...)] @ 1:9 [=]"},
      {"enum E { #[source] #[source] A(#[source(x)] u8) }", "duplicate #[source] attribute @ 1:20 [#[source]]"},
  };
  for (const ErrorCase& tc : cases) {
    auto p = parse_item(tc.src);
    auto input = Input::from_syntax(p->ctx, p->item);
    ASSERT_FALSE(input.ok()) << tc.src;
    EXPECT_EQ(p->describe(input.error()), tc.expected) << tc.src;
  }
}

TEST(Member, EqualityIgnoresSpansAndWriteKeepsThem) {
  auto p = parse_item("#[error(\"{0}\")] struct E(A, B);");
  Struct s = build_struct(*p);
  Member zero = s.fields[0].member;
  Member other_span = zero;
  other_span.span = core::kCallSite;
  EXPECT_TRUE(zero == other_span);
  EXPECT_FALSE(zero == s.fields[1].member);

  tokens::TokenStream out = member_tokens(p->ctx, s.fields[1].member);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].is_literal());
  EXPECT_EQ(out[0].lit, tokens::LitKind::Int);
  EXPECT_EQ(out[0].text, "1");
  EXPECT_EQ(out[0].suffix, 1u);
  EXPECT_EQ(p->at(out[0].span), "1:9");

  auto q = parse_item("struct E { r#type: u8, a: u8 }");
  Struct n = build_struct(*q);
  tokens::TokenStream named = member_tokens(q->ctx, n.fields[0].member);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(named[0].is_ident());
  EXPECT_TRUE(named[0].raw);
  EXPECT_EQ(named[0].text, "type");
  EXPECT_EQ(q->at(named[0].span), "1:12");
  EXPECT_FALSE(n.fields[0].member == n.fields[1].member);
  Member same_name = n.fields[1].member;
  same_name.ident.span = core::kCallSite;
  EXPECT_TRUE(same_name == n.fields[1].member);
}

}  // namespace
}  // namespace fb
