// The driver of one expansion: model, validation and code generation in
// order, or the fallback impls after an error.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb {

// The generated impls, or the compile error with placeholder impls. An
// internal error is recorded in `ctx` instead, with an empty output.
syntax::TokenStream derive(syntax::Ctx& ctx, const syntax::DeriveInput& node);
syntax::Result<syntax::TokenStream> try_expand(syntax::Ctx& ctx, const syntax::DeriveInput& node);

}  // namespace fb
