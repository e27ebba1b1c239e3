/*
 * Chooses which of a member's two spans represents it.
 */
#include "model/span.h"

namespace fb {

syntax::Span member_span(const Member& m) { return m.named ? m.ident.span : m.span; }

}  // namespace fb
