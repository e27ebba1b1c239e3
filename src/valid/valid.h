// Validation of a built model: where each helper attribute may stand and how
// they combine. The first broken rule is the one reported.
#pragma once

#include "model/input.h"

namespace fb::valid {

// The first broken rule of the item, or ok.
core::Status validate(const model::Input& input);

core::Status check_non_field_attrs(const model::Attrs& attrs);
core::Status check_field_attrs(const Vec<model::Field>& fields);
// Same member within one field list; a named member compared with a
// positional one is an internal error.
core::Result<bool> same_member(const model::Field& a, const model::Field& b);
bool contains_non_static_lifetime(const parse::Type& ty);

}  // namespace fb::valid
