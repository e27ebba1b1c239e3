// Skips one expression without building a syntax tree, stopping in front of
// the `,` that ends it or at the end of the input.
#pragma once

#include "core/error.h"
#include "parse/cursor.h"

namespace fb::parse {

// One grammar of expressions serves everything that skips one: a format
// argument, a discriminant, a const generic argument from a macro fragment.
core::Status scan_expr(Cursor& input);

}  // namespace fb::parse
