// Code generation for structs and enums, and the placeholder impls after an
// error. It cannot fail: a broken invariant is recorded in the context.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "model/ast.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::codegen {

syntax::TokenStream impl_struct(syntax::Ctx& ctx, const Struct& input);
syntax::TokenStream impl_enum(syntax::Ctx& ctx, const Enum& input);
// The compile error followed by placeholder Error and Display impls, so
// that uses of the type elsewhere do not fail a second time.
syntax::TokenStream fallback(syntax::Ctx& ctx, const syntax::DeriveInput& node, const syntax::Error& error);

}  // namespace fb::codegen
