#include "abi/engine_abi.h"

#include <cstdlib>
#include <cstring>

#include "abi/abi_codec.h"
#include "core/error.h"
#include "driver/expand.h"

static_assert(static_cast<uint32_t>(fb::syntax::Delim::Paren) == FB_PAREN);
static_assert(static_cast<uint32_t>(fb::syntax::Delim::Brace) == FB_BRACE);
static_assert(static_cast<uint32_t>(fb::syntax::Delim::Bracket) == FB_BRACKET);
static_assert(static_cast<uint32_t>(fb::syntax::Delim::None) == FB_NONE);

namespace {

void clear_buffers(fb_output* out) noexcept {
  std::free(out->tokens);
  std::free(out->text);
  std::free(out->derived);
  out->tokens = nullptr;
  out->token_count = 0;
  out->text = nullptr;
  out->text_len = 0;
  out->derived = nullptr;
  out->derived_count = 0;
}

// Replaces any output with the message `prefix` + `detail`.
void set_error(fb_output* out, fb::Str prefix, fb::Str detail = {}) noexcept {
  clear_buffers(out);
  const size_t n = prefix.size() + detail.size();
  char* p = static_cast<char*>(fb::alloc(n));
  if (!prefix.empty()) std::memcpy(p, prefix.data(), prefix.size());
  if (!detail.empty()) std::memcpy(p + prefix.size(), detail.data(), detail.size());
  out->error = p;
  out->error_len = n;
}

void expand(const fb_input& input, fb_output* out) {
  fb::syntax::TokenStream tokens;
  fb::String problem;
  if (!fb::abi::decode(input, tokens, problem)) {
    set_error(out, "internal error: malformed token stream: ", problem);
    return;
  }
  // Generated texts and derived spans live in the context until the
  // output has been copied out.
  fb::syntax::Ctx ctx;
  fb::syntax::TokenStream result = fb::derive_error(ctx, tokens);
  if (ctx.failed()) {
    set_error(out, ctx.failure());
  } else if (!fb::abi::encode(ctx, result, input, *out, problem)) {
    set_error(out, problem);
  }
}

}  // namespace

extern "C" {

uint32_t fb_abi_version(void) noexcept { return FB_ABI_VERSION; }

int fb_derive_error(const fb_input* input, fb_output* out) noexcept {
  if (!out) return 1;
  *out = fb_output{};
  if (!input) {
    set_error(out, "internal error: no input");
  } else {
    expand(*input, out);
  }
  return out->error ? 1 : 0;
}

void fb_output_free(fb_output* out) noexcept {
  if (!out) return;
  clear_buffers(out);
  std::free(out->error);
  out->error = nullptr;
  out->error_len = 0;
}

}  // extern "C"
