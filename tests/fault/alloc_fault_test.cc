// Running out of memory anywhere in an expansion is reported, never a
// crash: with the engine built to fail its allocations on demand
// (FB_ALLOC_FAULTS), each item below is expanded once for every allocation
// it makes, first with that one allocation failing and the later ones
// succeeding (code that goes on after a failure must not trip over what is
// missing), then with that one and all later ones failing. Each such call
// must come back as "internal error: out of memory" with no tokens; the
// sanitizer build also catches what a failure path reads or writes wrongly.
// (Not leaks: what a failed push leaves behind is abandoned by design.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "base/util.h"
#include "core/context.h"
#include "fixture_files.h"
#include "items.h"
#include "tokens/lexer.h"

namespace fb {
namespace {

// Items as the compiler hands them over, without their derive: every stage
// of the engine (attributes, the format rewrite, bounds, the impls) and the
// compile-error paths (a refused attribute, a parse error, validation).
constexpr const char* kItems[] = {
    R"(#[error("failed to read {path:?} ({0}) {}", .len(), w = width)]
       pub struct ReadError<'a, T: Clone, const N: usize> where T: std::fmt::Debug {
         path: &'a [T; N], #[source] source: std::io::Error, width: usize })",
    R"(pub enum E<T> {
         #[error("io")] Io(#[from] std::io::Error, std::backtrace::Backtrace),
         #[error(transparent)] Other(Box<dyn std::error::Error + Send + Sync>),
         #[error("{x:>8} {y:#x}")] Named { x: T, y: u32, #[source] source: Option<std::fmt::Error> },
         #[error("unit")] Unit })",
    R"(#[error(transparent)] struct Wrap(#[from] std::fmt::Error);)",
    R"(#[error("{t:?} {}", (self.f)(1).0)]
       struct Types<F: Fn(u8) -> (u8, u16)> where for<'x> &'x F: Copy {
         #[source] s: Box<dyn std::error::Error>, t: (u8, (u16,), [u8]), p: *const fn(&str) -> u8, q: &'static (dyn std::fmt::Debug), f: F })",
    R"(#[error("{}" x)] struct Bad { x: u8 })",
    R"(enum Missing { A, #[error("b")] B })",
    R"(struct S { #[source] a: E, #[source] b: E })",
    R"(union U { x: u8 })",
};

fuzz::Records encode(const syntax::TokenStream& tokens) {
  fuzz::Records r;
  EXPECT_TRUE(fuzz::encode(tokens, r));
  return r;
}

fuzz::Records encode(std::string_view src) {
  syntax::SpanTable spans;
  syntax::Result<syntax::TokenStream> lexed = syntax::lex(src, spans);
  EXPECT_TRUE(lexed.ok());
  return lexed.ok() ? encode(*lexed) : fuzz::Records{};
}

// Expands with the allocations numbered [first, last) failing; returns how
// many allocations the call made.
uint64_t expand_failing(const fb_input& in, uint64_t first, uint64_t last, fb_output& out) {
  fail_allocations(first, last);
  const int rc = fb_derive_error(&in, &out);
  const uint64_t made = allocations_counted();
  fail_allocations(0, 0);
  EXPECT_EQ(rc, out.error ? 1 : 0);
  return made;
}

// Expands `in` with allocation n failing, for every n up to the number the
// expansion makes: alone, then with all later ones.
void check_failures(const fb_input& in) {
  fb_output clean{};
  const uint64_t made = expand_failing(in, 0, 0, clean);
  ASSERT_EQ(clean.error, nullptr);
  ASSERT_GT(made, 0u);
  for (uint64_t n = 0; n < made; ++n) {
    for (uint64_t last : {n + 1, ~uint64_t{0}}) {
      fb_output out{};
      expand_failing(in, n, last, out);
      const std::string_view message(out.error ? out.error : "", out.error_len);
      EXPECT_EQ(message, "internal error: out of memory") << "allocation " << n << " of " << made;
      EXPECT_EQ(out.token_count, 0u);
      fb_output_free(&out);
    }
  }
  // With none failing, the same output as before.
  fb_output again{};
  expand_failing(in, made, made, again);
  EXPECT_EQ(again.token_count, clean.token_count);
  EXPECT_EQ(std::string_view(again.text, again.text_len), std::string_view(clean.text, clean.text_len));
  fb_output_free(&again);
  fb_output_free(&clean);
}

TEST(AllocFault, EveryAllocationOfTheseItems) {
  for (const char* item : kItems) {
    SCOPED_TRACE(item);
    const fuzz::Records e = encode(item);
    check_failures(e.input());
  }
}

// Every derive of the golden and compile-fail fixtures.
TEST(AllocFault, TheFixtures) {
  const std::vector<std::filesystem::path> files = fixtures::all();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const std::string text = fixtures::read_file(file);
    syntax::SpanTable spans;
    syntax::Result<syntax::TokenStream> lexed = syntax::lex(text, spans);
    ASSERT_TRUE(lexed.ok()) << file;
    for (const syntax::TokenStream& item : fuzz::derive_items(*lexed)) {
      SCOPED_TRACE(file.string());
      const fuzz::Records e = encode(item);
      check_failures(e.input());
    }
  }
}

}  // namespace
}  // namespace fb
