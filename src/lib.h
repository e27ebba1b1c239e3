// The derive entry point: token trees of an item in, token trees out.
#pragma once

#include <string>

#include "syntax/token.h"

namespace fb {

// A broken invariant of the engine. Thrown inside the engine only; the C
// entry points catch it and report its message, it never crosses them.
struct InternalError {
  std::string message;
};

// Throws InternalError{"internal error: entered unreachable code"}.
[[noreturn]] void unreachable();

// Expands `#[derive(Error)]` on the item `input`. Every problem with the
// input is reported inside the output as a compile error.
syntax::TokenStream derive_error(const syntax::TokenStream& input);

}  // namespace fb
