// Token streams to and from the flat records of engine_abi.h.
#pragma once

#include <string>

#include "engine_abi.h"
#include "syntax/token.h"

namespace fb::abi {

// Decodes `in` into `out`, whose texts point into `in.text`; each token's
// `origin` is the index of its record (the records' own `origin` fields are
// ignored). Checks every record (kinds, flags, text ranges, punctuation
// characters, literal shapes, group sizes and nesting); on a malformed
// input returns false with a message in `error`.
bool decode(const fb_input& in, syntax::TokenStream& out, std::string& error);

// Encodes `s` into freshly allocated buffers of `out`, copying every text;
// `out` must be cleared. `in` is the input that `s` was made from, as
// decode accepted it (empty when there is none): a leaf token whose
// `origin` names a record of `in` that it still equals (kind, flags, span
// id and text) carries that origin, any other record FB_NO_ORIGIN. Throws
// std::bad_alloc when memory runs out, and InternalError for a stream that
// cannot be encoded (a group that claims more entries than follow it, or
// buffers beyond 32-bit offsets).
void encode(const syntax::TokenStream& s, const fb_input& in, fb_output& out);

// The kind and suffix offset of a literal's source text; false when the
// text is not shaped like a Rust literal.
bool classify_literal(std::string_view text, syntax::LitKind& kind, uint32_t& suffix);

}  // namespace fb::abi
