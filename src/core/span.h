// Span ids: what every token and error carries to say where it points.
#pragma once

#include "base/sys.h"

namespace fb::syntax {

// An id into a span table owned by the caller. Id 0 is the call site.
using Span = uint32_t;
inline constexpr Span kCallSite = 0;

// Span ids with the top bit set are made by the engine during one
// expansion: each names an entry of the expansion's derived-span table (see
// core/context.h).
inline constexpr Span kDerivedSpan = 0x8000'0000u;

}  // namespace fb::syntax
