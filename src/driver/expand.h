// The derive's entry point and the driver of one expansion: parsing, then
// model, validation and code generation in order, or the fallback impls
// after an error.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::driver {

// Expands `#[derive(Error)]` on the item `input`. Every problem with the
// input is reported inside the output as a compile error; a broken
// invariant of the engine is recorded in `ctx` (ctx.failed()), and the
// output is then to be discarded. Generated texts and derived spans live in
// `ctx`.
tokens::TokenStream derive_error(core::Ctx& ctx, const tokens::TokenStream& input);

// The generated impls of a parsed item, or the compile error with
// placeholder impls. An internal error is recorded in `ctx` instead, with
// an empty output.
tokens::TokenStream derive(core::Ctx& ctx, const parse::DeriveInput& node);
core::Result<tokens::TokenStream> try_expand(core::Ctx& ctx, const parse::DeriveInput& node);

}  // namespace fb::driver
