// Member spans.
#pragma once

#include "model/ast.h"

namespace fb {

// The identifier's span for a named member, the recorded span otherwise.
syntax::Span member_span(const Member& m);

}  // namespace fb
