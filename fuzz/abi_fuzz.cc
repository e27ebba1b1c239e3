// Fuzz target for the engine's C entry point. scripts/fuzz.sh builds and
// runs it with the other targets (`bash scripts/fuzz.sh -t abi_fuzz 60` for
// this one alone); CMake builds it without libFuzzer as abi_fuzz_replay,
// which ctest runs over the seeds and fuzz/regressions/abi_fuzz/. The seeds
// are tests/golden/*.rs and tests/ui/*.rs, each behind the byte below (even:
// source mode), which both read from this line:
// seed prefix: 0x00
//
// The first byte picks the mode. Odd: the rest is raw records and text, as
// a careless caller might pass them. Even: the rest is Rust source, lexed
// and encoded the way the bridge encodes the compiler's tokens, so the
// whole engine runs. Either way the call must return 0 or 1 without
// crashing; a successful output must decode under the same rules as an
// input, and carry only span ids that the input carried or derived spans.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "syntax/lexer.h"

namespace {

#define check(ok)                                                  \
  do {                                                             \
    if (!(ok)) {                                                   \
      std::fprintf(stderr, "check failed at line %d\n", __LINE__); \
      std::abort();                                                \
    }                                                              \
  } while (0)

void run(const fb_input& in) {
  std::set<uint32_t> spans{0};
  for (size_t i = 0; i < in.token_count; ++i) {
    spans.insert(in.tokens[i].span);
    spans.insert(in.tokens[i].open);
    spans.insert(in.tokens[i].close);
  }
  fb_output out{};
  const int rc = fb_derive_error(&in, &out);
  check(rc == 0 || rc == 1);
  check((rc == 1) == (out.error != nullptr));
  if (rc == 0) {
    // Derived spans name input spans; with each replaced by its location
    // the output decodes like an input.
    for (size_t i = 0; i < 2 * out.derived_count; ++i) check(spans.count(out.derived[i]));
    std::vector<fb_token> located(out.tokens, out.tokens + out.token_count);
    for (fb_token& t : located) {
      for (uint32_t* id : {&t.span, &t.open, &t.close}) {
        if (*id & 0x80000000u) {
          check((*id & 0x7fffffffu) < out.derived_count);
          *id = out.derived[2 * (*id & 0x7fffffffu) + 1];
        }
        check(spans.count(*id));
      }
    }
    fb_input back{located.data(), located.size(), out.text, out.text_len};
    fb::syntax::TokenStream tokens;
    fb::String error;
    check(fb::abi::decode(back, tokens, error));
    // An origin names an input record of the same kind, equal to it.
    for (size_t i = 0; i < out.token_count; ++i) {
      const fb_token& r = out.tokens[i];
      if (r.origin == FB_NO_ORIGIN) continue;
      check(r.origin < in.token_count && r.kind != FB_GROUP);
      const fb_token& o = in.tokens[r.origin];
      check(o.kind == r.kind && o.span == r.span && o.flags == r.flags && o.text_len == r.text_len);
      check(r.text_len == 0 || std::memcmp(in.text + o.text_start, out.text + r.text_start, r.text_len) == 0);
    }
  } else {
    check(out.token_count == 0);
  }
  fb_output_free(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    // Records first, as many whole ones as the second byte asks for and the
    // input holds; the rest is text.
    if (size == 0) return 0;
    size_t count = data[0];
    ++data;
    --size;
    count = std::min(count, size / sizeof(fb_token));
    std::vector<fb_token> records(count);
    if (count) std::memcpy(records.data(), data, count * sizeof(fb_token));
    const char* text = reinterpret_cast<const char*>(data + count * sizeof(fb_token));
    const size_t text_len = size - count * sizeof(fb_token);
    run(fb_input{records.data(), records.size(), text_len ? text : nullptr, text_len});
    return 0;
  }
  std::string src(reinterpret_cast<const char*>(data), size);
  fb::syntax::SpanTable spans;
  fb::syntax::Result<fb::syntax::TokenStream> lexed = fb::syntax::lex(src, spans);
  if (!lexed.ok()) return 0;
  fb_output encoded{};
  fb::syntax::Ctx ctx;
  fb::String error;
  if (!fb::abi::encode(ctx, *lexed, fb_input{}, encoded, error)) return 0;
  run(fb_input{encoded.tokens, encoded.token_count, encoded.text, encoded.text_len});
  fb_output_free(&encoded);
  return 0;
}
