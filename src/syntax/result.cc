/*
 * Builds Error values whose span range comes from one span, used as both ends, or from the first
 * and last tree of a token range.
 */
#include "syntax/result.h"

namespace fb::syntax {

Error error_at(Span span, std::string message) { return Error{std::move(message), span, span}; }

Error error_spanned(const Token* begin, const Token* end, std::string message) {
  return error_spanned(TokRange{begin, end}, std::move(message));
}

Error error_spanned(TokRange range, std::string message) {
  if (range.empty()) return Error{std::move(message), kCallSite, kCallSite};
  return Error{std::move(message), range.begin->span, range.last_tree()->span};
}

}  // namespace fb::syntax
