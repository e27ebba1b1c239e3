#include "model/generics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/bounds.h"
#include "codegen/shared.h"
#include "codegen_test_util.h"
#include "emit/builder.h"
#include "emit/printer.h"
#include "model_fixture.h"

using fb::format::Trait;
using fb::model::crawl;
using fb::model::ParamsInScope;
using fb::codegen::InferredBounds;
using fb::codegen::trait_tokens;

namespace fb {
namespace {

using tokens::TokenStream;
using codegen::InferredBounds;
using codegen::trait_tokens;
using testing::parse_item;

TokenStream tokens(emit::Template static_template) {
  static core::Ctx ctx;  // the built tokens are used past this call
  emit::Builder b(ctx);
  b.code(static_template);
  return b.take();
}

// The same text through the lexer, so that both sides print alike.
std::string printed(const std::string& rust) {
  // where_range includes the `where` keyword, so the result compares with a whole clause. The
  // absence of a clause is expressed by the caller as an empty string instead.
  auto p = parse_item("struct S where " + rust + ";");
  return testing::canonical_print(p->item.generics.where_range);
}

struct MentionCase {
  const char* ty;
  bool mentions;
};

TEST(ParamsInScope, OnlyPathTypesAndTheirTypeArgumentsAreLookedInto) {
  const MentionCase cases[] = {
      {"T", true},
      {"Vec<T>", true},
      {"Box<T>", true},
      {"Option<Vec<T>>", true},
      {"std::rc::Rc<T>", true},
      {"Result<u8, T>", true},
      {"HashMap<K, Vec<Box<T>>>", true},
      {"r#T", true},
      {"<X as Trait<T>>::Assoc", true},  // the trait's arguments are part of the path
      {"u8", false},
      {"N", false},    // a const parameter
      {"a", false},    // a lifetime's name is not a type parameter
      {"::T", false},  // not a bare identifier
      {"T::Assoc", false},
      {"<T as Trait>::Assoc", false},
      {"&'a T", false},
      {"*const T", false},
      {"(T, u8)", false},
      {"[T; 4]", false},
      {"[T]", false},
      {"Box<dyn Fn(T)>", false},
      {"Box<&T>", false},
      {"fn(T) -> T", false},
      {"(T)", false},
      {"dyn Trait<T>", false},
      {"Iterator<Item = T>", false},
      {"Foo<'a, N>", false},
      // Invisible groups, as `$t:ty` fragments arrive, stand for their type.
      {"$(T)", true},
      {"Vec<$($(T))>", true},
      {"$(&'a T)", false},
  };
  for (const MentionCase& tc : cases) {
    auto p = parse_item(std::string("struct S<'a, T, const N: usize>(") + tc.ty + ");");
    ASSERT_EQ(p->item.fields.fields.size(), 1u) << tc.ty;
    ParamsInScope scope(p->item.generics);
    EXPECT_EQ(scope.intersects(p->item.fields.fields[0].ty), tc.mentions) << tc.ty;
  }
}

TEST(ParamsInScope, NamesOnlyTypeParameters) {
  auto p = parse_item("struct S<'a, T: Clone, const N: usize, U = u8, Error>;");
  ParamsInScope scope(p->item.generics);
  EXPECT_EQ(scope.param_names.size(), 3u);
  for (const char* name : {"T", "U", "Error"}) EXPECT_TRUE(scope.param_names.contains(name)) << name;
}

// crawl may only raise the flag. `u8` mentions no parameter, so storing the result for this type
// alone would turn true into false and lose an earlier match.
TEST(Crawl, NeverResetsTheFlag) {
  auto p = parse_item("struct S<T>(u8);");
  ParamsInScope scope(p->item.generics);
  bool found = true;
  crawl(scope, p->item.fields.fields[0].ty, found);
  EXPECT_TRUE(found);
}

struct Insert {
  const char* ty;
  const char* bound;
};

struct WhereCase {
  const char* item;  // a struct whose generics are used
  std::vector<Insert> inserts;
  const char* want;  // a where clause, or "" for none at all
};

TEST(InferredBounds, AugmentsTheUsersWhereClause) {
  const WhereCase cases[] = {
      {"struct S<T>;", {}, ""},
      {"struct S<T> where;", {}, ""},
      {"struct S<T> where T: Clone;", {}, "T: Clone"},
      {"struct S<T> where T: Clone,;", {}, "T: Clone,"},
      // One predicate per type, each bound once, in first-insertion order.
      {"struct S<T>;",
       {{"T", "::core::fmt::Display"}, {"T", "::core::fmt::Debug"}, {"T", "::core::fmt::Display"}},
       "T: ::core::fmt::Display + ::core::fmt::Debug"},
      {"struct S<T>;", {{"Vec<T>", "::core::fmt::Debug"}, {"T", "::core::fmt::Display"}},
       "Vec<T>: ::core::fmt::Debug, T: ::core::fmt::Display"},
      // Types and bounds are the same when they print the same.
      {"struct S<T>;", {{"Vec<T>", "Clone"}, {"Vec < T >", "Clone"}, {"self::Vec<T>", "Clone"}},
       "Vec<T>: Clone, self::Vec<T>: Clone"},
      {"struct S<T>;", {{"T", "std::error::Error + 'static"}, {"Self", "::core::fmt::Debug"}},
       "T: std::error::Error + 'static, Self: ::core::fmt::Debug"},
      {"struct S<T> where T: Clone;", {{"T", "std::error::Error"}}, "T: Clone, T: std::error::Error"},
      {"struct S<T> where T: Clone, u8: Copy,;", {{"T", "Send"}}, "T: Clone, u8: Copy, T: Send"},
      {"struct S<T> where;", {{"T", "Send"}}, "T: Send"},
  };
  for (const WhereCase& tc : cases) {
    auto item = parse_item(tc.item);
    InferredBounds bounds;
    std::vector<std::unique_ptr<testing::Parsed>> keep;
    for (const Insert& ins : tc.inserts) {
      keep.push_back(parse_item(std::string("struct X<T>(") + ins.ty + ") where u8: " + ins.bound + ";"));
      const parse::DeriveInput& x = keep.back()->item;
      TokenStream ty, bound;
      tokens::append(ty, x.fields.fields[0].ty.range);
      tokens::append(bound, x.generics.predicates[0].bounds);
      bounds.insert(ty, bound);
    }
    TokenStream got = bounds.augment_where_clause(item->item.generics);
    std::string want = *tc.want ? printed(tc.want) : "";
    EXPECT_EQ(testing::canonical_print(got), want) << tc.item;
  }
}

TEST(InferredBounds, TraitsPrintAsCorePathsAndTypesKeepTheirTokens) {
  auto p = parse_item("struct S<T>(Vec<T>);");
  const parse::Type& ty = p->item.fields.fields[0].ty;
  InferredBounds bounds;
  bounds.insert(ty.range, trait_tokens(Trait::Debug));
  bounds.insert(tokens("Self"), trait_tokens(Trait::UpperExp));
  bounds.insert(ty.range, trait_tokens(Trait::Debug));
  TokenStream got = bounds.augment_where_clause(p->item.generics);
  EXPECT_EQ(testing::canonical_print(got), printed("Vec<T>: ::core::fmt::Debug, Self: ::core::fmt::UpperExp"));
  // A `where` the user did not write is the call site's; the type is the
  // field's own tokens, with their spans.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].span, core::kCallSite);
  EXPECT_EQ(got[1].span, ty.range.begin()->span);
  EXPECT_NE(got[1].span, core::kCallSite);
}

// The counterpart to the generated `where` above: when the user wrote the keyword, its own span is
// carried into the result.
TEST(InferredBounds, KeepsTheUsersWhereKeyword) {
  auto p = parse_item("struct S<T> where T: Clone;");
  InferredBounds bounds;
  bounds.insert(tokens("T"), tokens("Send"));
  TokenStream got = bounds.augment_where_clause(p->item.generics);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].span, p->item.generics.where_kw->span);
}

}  // namespace
}  // namespace fb
