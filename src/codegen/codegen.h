// Code generation for structs and enums, the pieces both share, and the
// placeholder impls after an error. It cannot fail: a broken invariant is
// recorded in the context.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "model/ast.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb {

syntax::TokenStream impl_struct(syntax::Ctx& ctx, const Struct& input);
syntax::TokenStream impl_enum(syntax::Ctx& ctx, const Enum& input);
// The compile error followed by placeholder Error and Display impls, so
// that uses of the type elsewhere do not fail a second time.
syntax::TokenStream fallback(syntax::Ctx& ctx, const syntax::DeriveInput& node, const syntax::Error& error);

// Shared helpers (expand_shared.cc).
const syntax::Type* type_parameter_of_option(const syntax::Type& ty);
bool type_is_option(const syntax::Type& ty);
syntax::TokenStream unoptional_type(const syntax::Type& ty);
syntax::TokenStream from_initializer(syntax::Ctx& ctx, const Field& from_field, const Field* backtrace_field);
syntax::TokenStream use_as_display(syntax::Ctx& ctx, bool needs_as_display);
syntax::TokenStream fields_pat(syntax::Ctx& ctx, const Vec<Field>& fields);

}  // namespace fb
