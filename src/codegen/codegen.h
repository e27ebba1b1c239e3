// Code generation for structs and enums, and the placeholder impls after an
// error. It cannot fail: a broken invariant is recorded in the context.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "model/input.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::codegen {

tokens::TokenStream impl_struct(core::Ctx& ctx, const model::Struct& input);
tokens::TokenStream impl_enum(core::Ctx& ctx, const model::Enum& input);
// The compile error followed by placeholder Error and Display impls, so
// that uses of the type elsewhere do not fail a second time.
tokens::TokenStream fallback(core::Ctx& ctx, const parse::DeriveInput& node, const core::Error& error);

}  // namespace fb::codegen
