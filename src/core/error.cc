#include "core/error.h"

namespace fb::syntax {

Error error_at(Span span, String message) { return Error{fb::move(message), span, span}; }

Error error_spanned(TokRange range, String message) {
  if (range.empty()) return Error{fb::move(message), kCallSite, kCallSite};
  return Error{fb::move(message), range.begin->span, range.last_tree()->span};
}

Error unreachable_error() {
  Error e{String(kUnreachable)};
  e.internal = true;
  return e;
}

}  // namespace fb::syntax
