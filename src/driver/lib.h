// The derive entry point: token trees of an item in, token trees out.
#pragma once

#include "core/context.h"
#include "tokens/token.h"

namespace fb {

// Expands `#[derive(Error)]` on the item `input`. Every problem with the
// input is reported inside the output as a compile error; a broken
// invariant of the engine is recorded in `ctx` (ctx.failed()), and the
// output is then to be discarded. Generated texts and derived spans live in
// `ctx`.
syntax::TokenStream derive_error(syntax::Ctx& ctx, const syntax::TokenStream& input);

}  // namespace fb
