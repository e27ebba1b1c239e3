#include "model/roles.h"

#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"

using fb::model::backtrace_field;
using fb::model::Enum;
using fb::model::Field;
using fb::model::from_field;
using fb::model::Input;
using fb::model::source_field;
using fb::model::Struct;
using fb::model::type_is_backtrace;

namespace fb {
namespace {

using testing::parse_item;
using testing::Parsed;

std::string name(const Field* f) {
  if (!f) return "-";
  return f->member.named ? std::string(f->member.ident.text) : std::to_string(f->member.index);
}

// A failed build is recorded as a test failure and yields a default Struct, so the caller's loop
// can go on to its next row.
Struct build_struct(const Parsed& p) {
  auto input = Input::from_syntax(p.ctx, p.item);
  EXPECT_TRUE(input.ok()) << p.describe(input.error());
  return input.ok() ? input->s : Struct{};
}

// The four expected names use the rendering of name(): an identifier, a decimal index, or "-" for
// none.
struct RoleCase {
  const char* src;
  const char* from;
  const char* source;
  const char* backtrace;
  const char* distinct_backtrace;
};

// An attribute beats a name or a type. For the source, `#[source]` wins over `#[from]`, which wins
// over a field called `source`: in `{ source: S, #[from] b: B }` the answer is `b`. The raw
// identifier `r#source` does not count as that name. Between two fields of type Backtrace the
// first is taken. The distinct backtrace is "-" when the backtrace field is also the `#[from]`
// field.
TEST(Roles, PrecedenceAndFirstMatch) {
  const RoleCase cases[] = {
      {"struct E { a: A, b: B }", "-", "-", "-", "-"},
      {"struct E { #[source] a: A, source: S }", "-", "a", "-", "-"},
      {"struct E { x: X, source: S }", "-", "source", "-", "-"},
      {"struct E { r#source: S }", "-", "-", "-", "-"},
      {"struct E(#[from] A);", "0", "0", "-", "-"},
      {"struct E { #[source] a: A, #[from] b: B }", "b", "a", "-", "-"},
      {"struct E { source: S, #[from] b: B }", "b", "b", "-", "-"},
      {"struct E { bt: std::backtrace::Backtrace }", "-", "-", "bt", "bt"},
      {"struct E { b: Backtrace<> }", "-", "-", "b", "b"},
      {"struct E { b: Option<Backtrace> }", "-", "-", "-", "-"},
      {"struct E { a: Backtrace, #[backtrace] b: Other }", "-", "-", "b", "b"},
      {"struct E { a: Backtrace, b: Backtrace }", "-", "-", "a", "a"},
      {"struct E(#[from] Backtrace);", "0", "0", "0", "-"},
      {"struct E { #[from] #[backtrace] inner: I }", "inner", "inner", "inner", "-"},
      {"struct E { #[from] source: S, backtrace: Backtrace }", "source", "source", "backtrace", "backtrace"},
  };
  for (const RoleCase& tc : cases) {
    auto p = parse_item(tc.src);
    Struct s = build_struct(*p);
    EXPECT_EQ(name(s.from_field()), tc.from) << tc.src;
    EXPECT_EQ(name(s.source_field()), tc.source) << tc.src;
    EXPECT_EQ(name(s.backtrace_field()), tc.backtrace) << tc.src;
    EXPECT_EQ(name(s.distinct_backtrace_field()), tc.distinct_backtrace) << tc.src;
    // The free functions answer the same on the field list.
    EXPECT_EQ(from_field(s.fields), s.from_field());
    // These compare pointers, so both forms must return the same element of s.fields, not just one
    // with an equal name.
    EXPECT_EQ(source_field(s.fields), s.source_field());
    EXPECT_EQ(backtrace_field(s.fields), s.backtrace_field());
  }
}

// B has no `#[from]` field although its sibling A has one, so an answer never leaks from one
// variant to another.
TEST(Roles, VariantsAnswerForTheirOwnFields) {
  auto p = parse_item("enum E { A(#[from] X, Backtrace), B { source: S } }");
  auto input = Input::from_syntax(p->ctx, p->item);
  ASSERT_TRUE(input.ok());
  const Enum& e = input->e;
  EXPECT_EQ(name(e.variants[0].from_field()), "0");
  EXPECT_EQ(name(e.variants[0].source_field()), "0");
  EXPECT_EQ(name(e.variants[0].backtrace_field()), "1");
  EXPECT_EQ(name(e.variants[0].distinct_backtrace_field()), "1");
  EXPECT_EQ(name(e.variants[1].from_field()), "-");
  EXPECT_EQ(name(e.variants[1].source_field()), "source");
  EXPECT_EQ(name(e.variants[1].distinct_backtrace_field()), "-");
}

TEST(Roles, TypeIsBacktraceLooksAtTheLastSegmentOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"Backtrace", true},
      {"std::backtrace::Backtrace", true},
      {"my::Backtrace", true},
      {"::Backtrace", true},
      {"<T as Tr>::Backtrace", true},
      {"Backtrace<>", true},
      {"Backtrace::Other", false},
      {"Option<Backtrace>", false},
      {"Box<Backtrace>", false},
      {"Backtrace<T>", false},
      {"Backtrace<'a>", false},
      {"Backtrace()", false},
      {"&Backtrace", false},
      {"(Backtrace)", false},
      {"[Backtrace; 1]", false},
      {"r#Backtrace", false},
      {"backtrace", false},
      {"$(Backtrace)", true},
      {"$($(std::backtrace::Backtrace))", true},
      {"$(Option<Backtrace>)", false},
  };
  for (const auto& [ty, expected] : cases) {
    std::string src = std::string("struct E { f: ") + ty + " }";
    auto p = parse_item(src);
    Struct s = build_struct(*p);
    ASSERT_EQ(s.fields.size(), 1u) << src;
    EXPECT_EQ(type_is_backtrace(*s.fields[0].ty), expected) << ty;
    EXPECT_EQ(s.fields[0].is_backtrace(), expected) << ty;
  }
}

// The order is `#[source]`, then `#[from]`, then the member itself. For a positional member, 1:9
// is where the format string that mentions it starts; with no such string the result is 0:0, which
// is no real position since columns start at 1.
TEST(Roles, SourceSpan) {
  const std::pair<const char*, const char*> cases[] = {
      {"struct E { #[from] #[source] a: A }", "1:22"},  // `source` in `#[source]`
      {"struct E { #[from] a: A }", "1:14"},            // `from` in `#[from]`
      {"struct E { source: S }", "1:12"},               // the identifier
      {"#[error(\"{0}\")] struct E(S);", "1:9"},        // a positional member's span
      {"struct E(S);", "0:0"},
  };
  for (const auto& [src, at] : cases) {
    auto p = parse_item(src);
    Struct s = build_struct(*p);
    EXPECT_EQ(p->at(s.fields[0].source_span()), at) << src;
  }
}

struct EnumCase {
  const char* src;
  bool has_source;
  bool has_display;
  bool has_backtrace;
};

// A transparent variant counts as having a source. has_display holds when some variant has its own
// or an inherited message, or when all variants are transparent, which an empty enum meets
// trivially. So one transparent variant next to a plain one gives false.
TEST(Roles, EnumWideQueries) {
  const EnumCase cases[] = {
      {"enum E {}", false, true, false},
      {"enum E { A, B }", false, false, false},
      {"enum E { #[error(\"a\")] A, B }", false, true, false},
      {"enum E { #[error(transparent)] A(X), #[error(transparent)] B(Y) }", true, true, false},
      {"enum E { #[error(transparent)] A(X), B(Y) }", true, false, false},
      {"#[error(transparent)] enum E { A(X) }", true, true, false},
      {"#[error(\"x\")] enum E { A }", false, true, false},
      {"enum E { A, B { source: X } }", true, false, false},
      {"enum E { A(#[from] X) }", true, false, false},
      {"enum E { A, B(Backtrace) }", false, false, true},
      {"enum E { A(#[backtrace] X) }", false, false, true},
  };
  for (const EnumCase& tc : cases) {
    auto p = parse_item(tc.src);
    auto input = Input::from_syntax(p->ctx, p->item);
    ASSERT_TRUE(input.ok()) << tc.src;
    const Enum& e = input->e;
    EXPECT_EQ(e.has_source(), tc.has_source) << tc.src;
    EXPECT_EQ(e.has_display(), tc.has_display) << tc.src;
    EXPECT_EQ(e.has_backtrace(), tc.has_backtrace) << tc.src;
  }
}

}  // namespace
}  // namespace fb
