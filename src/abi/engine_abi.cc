/*
 * Runs one derive call from flat input records to flat output records behind a C interface. The
 * input is decoded into tokens, expanded within a context, and encoded into newly allocated
 * buffers; a failure at any stage leaves a message in the output instead. The caller releases
 * either outcome with fb_output_free.
 */
#include "abi/engine_abi.h"

#include "abi/abi_codec.h"
#include "core/error.h"
#include "driver/expand.h"

// The codec casts delimiters between the enum and the record field by value, so the numbers must
// agree.
static_assert(static_cast<uint32_t>(fb::tokens::Delim::Paren) == FB_PAREN);
static_assert(static_cast<uint32_t>(fb::tokens::Delim::Brace) == FB_BRACE);
static_assert(static_cast<uint32_t>(fb::tokens::Delim::Bracket) == FB_BRACKET);
static_assert(static_cast<uint32_t>(fb::tokens::Delim::None) == FB_NONE);
static_assert(fb::core::kMixedSite == FB_MIXED_SITE);

namespace {

void clear_buffers(fb_output* out) noexcept {
  fb::free(out->tokens);
  fb::free(out->text);
  fb::free(out->derived);
  fb::free(out->parts);
  out->tokens = nullptr;
  out->token_count = 0;
  out->text = nullptr;
  out->text_len = 0;
  out->derived = nullptr;
  out->derived_count = 0;
  out->parts = nullptr;
  out->part_count = 0;
}

// Replaces any output with the message `prefix` + `detail`.
void set_error(fb_output* out, fb::Str prefix, fb::Str detail = {}) noexcept {
  clear_buffers(out);
  const size_t n = prefix.size() + detail.size();
  char* p = static_cast<char*>(fb::alloc(n));
  if (!prefix.empty()) FB_MEMCPY(p, prefix.data(), prefix.size());
  if (!detail.empty()) FB_MEMCPY(p + prefix.size(), detail.data(), detail.size());
  out->error = p;
  out->error_len = n;
}

// Decoded tokens point into the input's text, and encoding compares against its records, so the
// input must stay alive throughout.
void expand(const fb_input& input, fb::core::Options options, fb_output* out) {
  fb::tokens::TokenStream tokens;
  fb::String problem;
  if (!fb::abi::decode(input, tokens, problem)) {
    set_error(out, "internal error: malformed token stream: ", problem);
    return;
  }
  // Generated texts and derived spans live in the context until the
  // output has been copied out.
  fb::core::Ctx ctx(options);
  fb::tokens::TokenStream result = fb::driver::derive_error(ctx, tokens);
  if (ctx.failed()) {
    set_error(out, ctx.failure());
  } else if (!fb::abi::encode(ctx, result, input, *out, problem)) {
    set_error(out, problem);
  }
}

}  // namespace

extern "C" {

uint32_t fb_abi_version(void) noexcept { return FB_ABI_VERSION; }

int fb_derive_error(const fb_input* input, fb_output* out) noexcept { return fb_derive_error_with(input, 0, out); }

int fb_derive_error_with(const fb_input* input, uint32_t options, fb_output* out) noexcept {
  // Without an output there is nowhere to put a message. Otherwise old contents are overwritten,
  // not freed, so release a used output first.
  if (!out) return 1;
  *out = fb_output{};
  if (!input) {
    set_error(out, "internal error: no input");
  } else if (fb::core::Options o; !fb::abi::decode_options(options, o)) {
    // Known bits are 1, 2 and 4, so options of 8 or 9 end here, before decoding.
    set_error(out, "internal error: unknown options; rebuild flubbox-derive");
  } else {
    expand(*input, o, out);
  }
  // expand returns nothing; a non-null error pointer is what marks failure.
  return out->error ? 1 : 0;
}

// Pointers are nulled after freeing, so a repeated call cannot free a buffer twice.
void fb_output_free(fb_output* out) noexcept {
  if (!out) return;
  clear_buffers(out);
  fb::free(out->error);
  out->error = nullptr;
  out->error_len = 0;
}

}  // extern "C"
