// The driver of one expansion, the fallback after an error, and code
// generation for structs and enums.
#pragma once

#include <vector>

#include "ast.h"
#include "syntax/result.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace fb {

// Driver (expand.cc).
syntax::TokenStream derive(const syntax::DeriveInput& node);
syntax::Result<syntax::TokenStream> try_expand(const syntax::DeriveInput& node);
// The compile error followed by placeholder Error and Display impls.
syntax::TokenStream fallback(const syntax::DeriveInput& node, const syntax::Error& error);

// Code generation (expand_struct.cc, expand_enum.cc); cannot fail.
syntax::TokenStream impl_struct(Struct input);
syntax::TokenStream impl_enum(Enum input);

// Shared helpers (expand_shared.cc).
const syntax::Type* type_parameter_of_option(const syntax::Type& ty);
bool type_is_option(const syntax::Type& ty);
syntax::TokenStream unoptional_type(const syntax::Type& ty);
syntax::TokenStream from_initializer(const Field& from_field, const Field* backtrace_field);
syntax::TokenStream use_as_display(bool needs_as_display);
syntax::TokenStream fields_pat(const std::vector<Field>& fields);

}  // namespace fb
