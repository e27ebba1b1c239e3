/*
 * Answers whether a type is an option through the parameter lookup, and writes a type out as
 * tokens from its range.
 */
#include "expand.h"

namespace fb {

// TODO(codegen): stubs.
const syntax::Type* type_parameter_of_option(const syntax::Type&) { return nullptr; }
// Null from the lookup means no option, so the two functions cannot disagree.
bool type_is_option(const syntax::Type& ty) { return type_parameter_of_option(ty) != nullptr; }
syntax::TokenStream unoptional_type(const syntax::Type& ty) {
  syntax::TokenStream out;
  syntax::append(out, ty.range);
  return out;
}
syntax::TokenStream from_initializer(const Field&, const Field*) { return {}; }
syntax::TokenStream use_as_display(bool) { return {}; }
syntax::TokenStream fields_pat(const std::vector<Field>&) { return {}; }

}  // namespace fb
