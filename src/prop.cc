/*
 * Gives property queries constant answers, whatever the field, variant, struct or enum holds:
 * lookups of a field yield null, yes/no questions yield false, and the source span is the call
 * site. The one exception is the free function distinct_backtrace_field, which hands back its
 * first argument without looking at the second, so its result is null only when that argument is.
 */
#include "prop.h"

namespace fb {

// TODO(model): stubs.
const Field* from_field(const std::vector<Field>&) { return nullptr; }
const Field* source_field(const std::vector<Field>&) { return nullptr; }
const Field* backtrace_field(const std::vector<Field>&) { return nullptr; }
const Field* distinct_backtrace_field(const Field* backtrace, const Field*) { return backtrace; }
bool type_is_backtrace(const syntax::Type&) { return false; }
syntax::Span Field::source_span() const { return syntax::kCallSite; }
bool Field::is_backtrace() const { return false; }
const Field* Variant::from_field() const { return nullptr; }
const Field* Variant::source_field() const { return nullptr; }
const Field* Variant::backtrace_field() const { return nullptr; }
const Field* Variant::distinct_backtrace_field() const { return nullptr; }
const Field* Struct::from_field() const { return nullptr; }
const Field* Struct::source_field() const { return nullptr; }
const Field* Struct::backtrace_field() const { return nullptr; }
const Field* Struct::distinct_backtrace_field() const { return nullptr; }
bool Enum::has_source() const { return false; }
bool Enum::has_display() const { return false; }
bool Enum::has_backtrace() const { return false; }

}  // namespace fb
