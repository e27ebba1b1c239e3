#include "syntax/printer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "syntax/builder.h"
#include "syntax/context.h"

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

// A template is lexed once per thread and replayed afterwards; past the
// room of that table, templates are lexed on every call. Either way a call
// yields the same tokens, with the span of that call, `self` resolving at
// the call site each time, and groups left open for a later call to close.
TEST(Builder, RepeatedTemplatesYieldTheSameTokens) {
  // One template at 600 addresses: more than the table holds.
  constexpr size_t kCopies = 600;
  static const char kOne[] = "fn f(&self, x: u8) -> ::core::Option<'a> { \"s\" 10 ";
  static char text[kCopies * sizeof kOne];
  for (size_t i = 0; i < kCopies; ++i) std::memcpy(text + i * sizeof kOne, kOne, sizeof kOne);
  auto build = [](Ctx& ctx, Str t, Span span) {
    Builder b(ctx, span);
    b.code(t);
    b.set_span(span + 1).code(t).code("}");
    return b.take();
  };
  Ctx first_ctx;
  const TokenStream first = build(first_ctx, Str(text, sizeof kOne - 1), 4);
  EXPECT_EQ(print(first),
            "fn f (& self, x : u8) ->::core::Option < 'a > {\"s\" 10 "
            "fn f (& self, x : u8) ->::core::Option < 'a > {\"s\" 10}}");
  ASSERT_EQ(first_ctx.derived_spans().size(), 2u);
  for (size_t round = 0; round < 2; ++round) {
    for (size_t i = 0; i < kCopies; ++i) {
      Ctx ctx;
      TokenStream s = build(ctx, Str(text + i * sizeof kOne, sizeof kOne - 1), 4);
      ASSERT_EQ(s.size(), first.size()) << i;
      for (size_t k = 0; k < s.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "copy " << i << ", token " << k);
        EXPECT_EQ(s[k].text, first[k].text);
        EXPECT_EQ(s[k].span, first[k].span);
        EXPECT_EQ(s[k].kind, first[k].kind);
        EXPECT_EQ(s[k].spacing, first[k].spacing);
        EXPECT_EQ(s[k].len, first[k].len);
        EXPECT_EQ(s[k].lit, first[k].lit);
      }
      ASSERT_EQ(ctx.derived_spans().size(), 2u);
      EXPECT_EQ(ctx.location_of(1u | kDerivedSpan), 5u);
    }
  }
}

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
