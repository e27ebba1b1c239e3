#include "emit/printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <thread>
#include <type_traits>

#include "core/context.h"
#include "emit/builder.h"
#include "emit/compile_error.h"

namespace fb::syntax {

using namespace fb::core;
using namespace fb::tokens;
using namespace fb::emit;
using fb::core::Result;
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
// a group closed that was never opened, a derived span id that the context
// never made.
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

// A template is lexed once per thread and replayed afterwards; past the
// room of that table, templates are lexed on every call. Either way a call
// yields the same tokens, with the span of that call, `self` resolving at
// the call site each time, and groups left open for a later call to close;
// and threads building at once do not disturb one another.
class RepeatedTemplates : public testing::Test {
 protected:
  // One template at 600 addresses: more than the table holds.
  static constexpr size_t kCopies = 600;
  static constexpr char kOne[] = "fn f(&self, x: u8) -> ::core::Option<'a> { \"s\" 10 ";

  static void SetUpTestSuite() {
    for (size_t i = 0; i < kCopies; ++i) std::memcpy(text_[i], kOne, sizeof kOne);
  }
  // Each copy stands for a literal of its own: it is filled once, before
  // any build.
  static Template copy(size_t i) {
    const char(&text)[sizeof kOne] = text_[i];
    return text;
  }
  static TokenStream build(Ctx& ctx, Template t) {
    Builder b(ctx, 4);
    b.code(t);
    b.set_span(5).code(t).code("}");
    return b.take();
  }
  // Every copy, built `rounds` times over, gives `expected`, with two
  // derived spans for the two `self`, the second located at span 5.
  static size_t mismatches(const TokenStream& expected, size_t rounds) {
    size_t bad = 0;
    for (size_t round = 0; round < rounds; ++round) {
      for (size_t i = 0; i < kCopies; ++i) {
        Ctx ctx;
        TokenStream s = build(ctx, copy(i));
        bool same = s.size() == expected.size() && ctx.derived_spans().size() == 2 &&
                    ctx.location_of(1u | kDerivedSpan) == 5u;
        for (size_t k = 0; same && k < s.size(); ++k) {
          const Token &a = s[k], &b = expected[k];
          same = a.text == b.text && a.span == b.span && a.kind == b.kind && a.spacing == b.spacing &&
                 a.len == b.len && a.lit == b.lit && a.delim == b.delim;
        }
        bad += same ? 0 : 1;
      }
    }
    return bad;
  }

  static char text_[kCopies][sizeof kOne];
};

char RepeatedTemplates::text_[kCopies][sizeof kOne];

TEST_F(RepeatedTemplates, YieldTheSameTokens) {
  Ctx ctx;
  const TokenStream first = build(ctx, copy(0));
  EXPECT_EQ(print(first),
            "fn f (& self, x : u8) ->::core::Option < 'a > {\"s\" 10 "
            "fn f (& self, x : u8) ->::core::Option < 'a > {\"s\" 10}}");
  EXPECT_EQ(mismatches(first, 2), 0u);
}

TEST_F(RepeatedTemplates, ThreadsKeepTheirOwnTable) {
  Ctx ctx;
  const TokenStream first = build(ctx, copy(0));
  size_t bad[4] = {};
  std::thread threads[4];
  for (size_t t = 0; t < 4; ++t) threads[t] = std::thread([&, t] { bad[t] = mismatches(first, 3); });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0u) << "thread " << t;
}

// Only a constant character array, as a string literal is, makes a
// template.
static_assert(std::is_convertible_v<const char (&)[3], Template>);
static_assert(!std::is_convertible_v<char (&)[3], Template>);
static_assert(!std::is_convertible_v<const char*, Template>);
static_assert(!std::is_convertible_v<Str, Template>);
static_assert(!std::is_convertible_v<std::string_view, Template>);

// The table knows a template by its address and length: other bytes at
// the same address would get the tokens of the first. With asserts, that
// is caught.
TEST(Builder, OtherBytesAtATemplatesAddressAreCaught) {
#ifndef FB_ENABLE_ASSERTS
  GTEST_SKIP() << "asserts are off in this build";
#else
  static char text[] = "fn a(x)";
  const char(&as_literal)[sizeof text] = text;  // a buffer passed off as a literal
  auto built = [&] {
    Ctx ctx;
    Builder b(ctx);
    b.code(as_literal);
    return print(b.take());
  };
  EXPECT_EQ(built(), "fn a (x)");
  EXPECT_EQ(built(), "fn a (x)");
  EXPECT_DEATH(
      {
        std::memcpy(text, "fn b[y]", sizeof text);
        built();
      },
      "cached_bytes_unchanged");
#endif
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
