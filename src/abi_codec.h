// Token streams to and from the flat records of engine_abi.h.
#pragma once

#include <string>

#include "engine_abi.h"
#include "syntax/token.h"

namespace fb::abi {

// Decodes `in` into `out`, whose texts point into `in.text`. Checks every
// record (kinds, flags, text ranges, punctuation characters, literal
// shapes, group sizes and nesting); on a malformed input returns false with
// a message in `error`.
bool decode(const fb_input& in, syntax::TokenStream& out, std::string& error);

// Encodes `s` into freshly allocated buffers of `out`, copying every text;
// `out` must be cleared. Throws std::bad_alloc when memory runs out, and
// InternalError for a stream that cannot be encoded (a group that claims
// more entries than follow it, or buffers beyond 32-bit offsets).
void encode(const syntax::TokenStream& s, fb_output& out);

// The kind and suffix offset of a literal's source text; false when the
// text is not shaped like a Rust literal.
bool classify_literal(std::string_view text, syntax::LitKind& kind, uint32_t& suffix);

}  // namespace fb::abi
