// Validation of a built model: where each helper attribute may stand and how
// they combine. The first broken rule is the one reported.
#pragma once

#include "model/ast.h"

namespace fb {

// The first broken rule of the item, or ok.
syntax::Status validate(const Input& input);

syntax::Status check_non_field_attrs(const Attrs& attrs);
syntax::Status check_field_attrs(const Vec<Field>& fields);
// Same member within one field list; a named member compared with a
// positional one is an internal error.
syntax::Result<bool> same_member(const Field& a, const Field& b);
bool contains_non_static_lifetime(const syntax::Type& ty);

}  // namespace fb
