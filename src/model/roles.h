// Field roles: which field of a struct or variant is the `from`, `source`
// and `backtrace` field. Pure reads of the model.
#pragma once

#include "model/input.h"

namespace fb::model {

const Field* from_field(const Vec<Field>& fields);
const Field* source_field(const Vec<Field>& fields);
const Field* backtrace_field(const Vec<Field>& fields);
// The backtrace field unless it is also the `from` field.
const Field* distinct_backtrace_field(const Field* backtrace, const Field* from);
// A path type whose last segment is `Backtrace` with no generic arguments.
bool type_is_backtrace(const parse::Type& ty);

}  // namespace fb::model
