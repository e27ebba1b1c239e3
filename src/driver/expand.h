// The driver of one expansion: model, validation and code generation in
// order, and the fallback after an error.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "tokens/token.h"
#include "parse/tree.h"

namespace fb {

// The generated impls, or the compile error with placeholder impls. An
// internal error is recorded in `ctx` instead, with an empty output.
syntax::TokenStream derive(syntax::Ctx& ctx, const syntax::DeriveInput& node);
syntax::Result<syntax::TokenStream> try_expand(syntax::Ctx& ctx, const syntax::DeriveInput& node);
// The compile error followed by placeholder Error and Display impls.
syntax::TokenStream fallback(syntax::Ctx& ctx, const syntax::DeriveInput& node, const syntax::Error& error);

}  // namespace fb
