// Skips one expression without building a syntax tree, stopping in front of
// the `,` that ends it or at the end of the input.
#pragma once

#include "core/error.h"
#include "parse/cursor.h"

namespace fb {

syntax::Status scan_expr(syntax::Cursor& input);

}  // namespace fb
