// The derive entry point: token trees of an item in, token trees out.
#pragma once

#include "syntax/token.h"

namespace fb {

// Expands `#[derive(Error)]` on the item `input`. Every problem is reported
// inside the output as a compile error; this never fails.
syntax::TokenStream derive_error(const syntax::TokenStream& input);

}  // namespace fb
