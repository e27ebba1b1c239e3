// Token streams to and from the flat records of engine_abi.h.
#pragma once

#include "abi/engine_abi.h"
#include "base/string.h"
#include "core/context.h"
#include "tokens/token.h"

namespace fb::abi {

// Decodes `in` into `out`, whose texts point into `in.text` and whose
// tokens remember their record index as `origin`. Checks every record
// (kinds, flags, text ranges, punctuation characters, literal shapes, group
// sizes and nesting); on a malformed input returns false with a message in
// `error`.
bool decode(const fb_input& in, tokens::TokenStream& out, String& error);

// Encodes `s`, with the derived spans of `ctx`, into freshly allocated
// buffers of `out`, copying every text; `out` must be cleared. A token
// still equal to the input record it came from names it as its origin. On
// a stream that cannot be encoded (a group that claims more entries than
// follow it, a malformed token, buffers beyond 32-bit offsets)
// returns false with a message in `error` and leaves `out` cleared. The
// check of the records written is left out when the caller does it itself
// (FB_CALLER_CHECKS_OUTPUT), as the macro's bridge does.
bool encode(const core::Ctx& ctx, const tokens::TokenStream& s, const fb_input& in, fb_output& out, String& error);

// The FB_OPTION_* bits `bits` as the expansion's options; false when a bit
// is none of them.
bool decode_options(uint32_t bits, core::Options& out);

// The kind and suffix offset of a literal's source text; false when the
// text is not shaped like a Rust literal.
bool classify_literal(Str text, tokens::LitKind& kind, uint32_t& suffix);

}  // namespace fb::abi
