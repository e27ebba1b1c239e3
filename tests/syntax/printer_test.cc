#include "emit/printer.h"

#include <gtest/gtest.h>

#include "core/context.h"
#include "emit/builder.h"
#include "emit/compile_error.h"

namespace fb::syntax {
namespace {

TEST(Builder, TemplatesNestGroupsAcrossCalls) {
  Ctx ctx;
  Builder b(ctx);
  b.code("impl ::core::fmt::Display for").ident("E").code("{ fn fmt(&self) -> u8 {");
  b.code("0 } }");
  TokenStream s = b.take();
  EXPECT_EQ(print(s), "impl ::core::fmt::Display for E {fn fmt (& self) -> u8 {0}}");
}

TEST(Builder, LifetimeAndSpans) {
  Ctx ctx;
  Builder b(ctx, 7);
  b.code("&'_request self");
  TokenStream s = b.take();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_FALSE(s[0].joint());
  EXPECT_TRUE(s[1].joint());
  EXPECT_EQ(s[2].text, "_request");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s[i].span, 7u);
  // `self` points at the same place but resolves as the call site does.
  ASSERT_NE(s[3].span & kDerivedSpan, 0u);
  EXPECT_EQ(ctx.location_of(s[3].span), 7u);
  EXPECT_EQ(ctx.derived_spans()[s[3].span & ~kDerivedSpan].resolve, kCallSite);
}

#ifdef FB_ENABLE_ASSERTS
// Broken invariants of the code that builds output stop the test builds:
// a group closed that was never opened or left open, a derived span id
// that the context never made.
TEST(Builder, UnbalancedGroupsAndForeignSpanIdsAssert) {
  EXPECT_DEATH(
      {
        Ctx ctx;
        Builder(ctx).code("a )");
      },
      "assertion failed");
  EXPECT_DEATH(
      {
        Ctx ctx;
        (void)Builder(ctx).code("impl {").take();
      },
      "assertion failed");
  EXPECT_DEATH(
      {
        Ctx ctx;
        (void)ctx.location_of(kDerivedSpan | 3);
      },
      "assertion failed");
  EXPECT_DEATH(
      {
        Ctx ctx;
        (void)ctx.located(kDerivedSpan, 5);
      },
      "assertion failed");
}
#endif

TEST(CompileError, PathTakesStartSpanBracesTakeEnd) {
  Ctx ctx;
  TokenStream out;
  write_compile_error(ctx, out, Error{"bad \"x\"", 3, 9});
  EXPECT_EQ(print(out), "::core::compile_error! {\"bad \\\"x\\\"\"}");
  ASSERT_EQ(out.size(), 9u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(out[i].span, 3u) << i;
  EXPECT_TRUE(out[7].is_group(Delim::Brace));
  EXPECT_EQ(out[7].open, 9u);
  EXPECT_EQ(out[7].close, 9u);
  EXPECT_EQ(out[8].span, 9u);
}

}  // namespace
}  // namespace fb::syntax
