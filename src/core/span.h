// Span ids: what every token and error carries to say where it points.
#pragma once

#include "base/sys.h"

namespace fb::core {

// An id into a span table owned by the caller. Id 0 is the call site.
using Span = uint32_t;
inline constexpr Span kCallSite = 0;

// Span ids with the top bit set are made by the engine during one
// expansion: each names an entry of the expansion's derived-span table (see
// core/context.h).
inline constexpr Span kDerivedSpan = 0x8000'0000u;

// The macro's mixed site: names resolve as in the expansion's own code
// (local variables hygienic, items as at the call site). It stands only as
// what a derived span resolves like, never as a token's span or an input
// id, so it names no location.
inline constexpr Span kMixedSite = 0x7FFF'FFFFu;

}  // namespace fb::core
