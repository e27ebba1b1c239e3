/*
 * Answers each call with a constant and reads none of its arguments: the validators and the
 * attribute checks return `ok_status()`, while the two predicates, on members and on lifetimes,
 * return false.
 */
#include "valid.h"

namespace fb {

// TODO(model): stubs.
syntax::Status Input::validate() const { return syntax::ok_status(); }
syntax::Status Struct::validate() const { return syntax::ok_status(); }
syntax::Status Enum::validate() const { return syntax::ok_status(); }
syntax::Status Variant::validate() const { return syntax::ok_status(); }
syntax::Status Field::validate() const { return syntax::ok_status(); }
syntax::Status check_non_field_attrs(const Attrs&) { return syntax::ok_status(); }
syntax::Status check_field_attrs(const std::vector<Field>&) { return syntax::ok_status(); }
bool same_member(const Field&, const Field&) { return false; }
bool contains_non_static_lifetime(const syntax::Type&) { return false; }

}  // namespace fb
