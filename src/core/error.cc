/*
 * Builds errors located at one input span, and internal ones without a location.
 */
#include "core/error.h"

namespace fb::core {

Error error_at(Span span, String message) { return Error{fb::move(message), span, span}; }

Error unreachable_error() {
  Error e{String(kUnreachable)};
  e.internal = true;
  return e;
}

}  // namespace fb::core
