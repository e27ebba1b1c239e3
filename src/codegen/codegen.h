// Code generation for structs and enums, and the pieces both share. It
// cannot fail: a broken invariant is recorded in the context.
#pragma once

#include "model/ast.h"
#include "core/context.h"
#include "tokens/token.h"
#include "parse/tree.h"

namespace fb {

syntax::TokenStream impl_struct(syntax::Ctx& ctx, const Struct& input);
syntax::TokenStream impl_enum(syntax::Ctx& ctx, const Enum& input);

// Shared helpers (expand_shared.cc).
const syntax::Type* type_parameter_of_option(const syntax::Type& ty);
bool type_is_option(const syntax::Type& ty);
syntax::TokenStream unoptional_type(const syntax::Type& ty);
syntax::TokenStream from_initializer(syntax::Ctx& ctx, const Field& from_field, const Field* backtrace_field);
syntax::TokenStream use_as_display(syntax::Ctx& ctx, bool needs_as_display);
syntax::TokenStream fields_pat(syntax::Ctx& ctx, const Vec<Field>& fields);

}  // namespace fb
