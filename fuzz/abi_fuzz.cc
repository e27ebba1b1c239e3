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
// whole engine runs. Either way each call is checked as fuzz_check.h says:
// no crash, the same output twice, an output that decodes with only the
// input's span ids or derived ones, and one compile error at most.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "fuzz_check.h"
#include "tokens/lexer.h"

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
    fuzz::check_expansion(fb_input{records.data(), records.size(), text_len ? text : nullptr, text_len});
    return 0;
  }
  std::string src(reinterpret_cast<const char*>(data), size);
  fb::tokens::SpanTable spans;
  fb::core::Result<fb::tokens::TokenStream> lexed = fb::tokens::lex(src, spans);
  if (!lexed.ok()) return 0;
  fb_output encoded{};
  fb::core::Ctx ctx;
  fb::String error;
  if (!fb::abi::encode(ctx, *lexed, fb_input{}, encoded, error)) return 0;
  fuzz::check_expansion(fb_input{encoded.tokens, encoded.token_count, encoded.text, encoded.text_len});
  fb_output_free(&encoded);
  return 0;
}
