/*
 * Answers which field plays which role, and what an enum's variants have in common, by scanning
 * the model afresh on each call. The free functions work on a plain field list, and the Struct and
 * Variant methods forward to them. Enum queries combine the answers of the variants, so they rely
 * on Enum::from_syntax having already handed the enum's display or `transparent` down. A null
 * result means that no field has the role.
 */
#include "model/roles.h"

namespace fb::model {

const Field* from_field(const Vec<Field>& fields) {
  for (const Field& f : fields)
    if (f.attrs.from) return &f;
  return nullptr;
}

// An explicit `#[from]` or `#[source]` wins over a field named `source`.
const Field* source_field(const Vec<Field>& fields) {
  // Both attributes are tested in one pass, so the earlier field wins whichever of the two it
  // carries. The name is tried only after no field has an attribute, so a marked later field beats
  // an earlier one called `source`.
  for (const Field& f : fields)
    if (f.attrs.from || f.attrs.source) return &f;
  for (const Field& f : fields)
    if (f.member.named && f.member.ident.is_ident("source")) return &f;
  return nullptr;
}

// An explicit `#[backtrace]` wins over a field of backtrace type.
const Field* backtrace_field(const Vec<Field>& fields) {
  for (const Field& f : fields)
    if (f.attrs.backtrace) return &f;
  // Types are looked at only when no field is marked; the first match in field order wins.
  for (const Field& f : fields)
    if (f.is_backtrace()) return &f;
  return nullptr;
}

const Field* distinct_backtrace_field(const Field* backtrace, const Field* from) {
  // Compares members, not addresses. With no `from` field the backtrace field is returned as it
  // is, null included.
  if (from && backtrace && from->member == backtrace->member) return nullptr;
  return backtrace;
}

bool type_is_backtrace(const parse::Type& ty) {
  const parse::PathSegment* last = parse::last_segment_named(ty, "Backtrace");
  if (!last) return false;
  switch (last->args_kind) {
    case parse::PathSegment::Args::None: return true;
    // `Backtrace<>` still counts, while `Backtrace<T>` does not.
    case parse::PathSegment::Args::Angle: return last->args.empty();
    case parse::PathSegment::Args::Paren: return false;
  }
  return false;
}

core::Span Field::source_span() const {
  // Points at the attribute that gave the field its role, `#[source]` before `#[from]`, and at the
  // member itself when the role came from its name. The path is never empty, as read_attrs stores
  // only attributes with a single identifier as their path.
  if (attrs.source) return attrs.source->path.begin()->span;
  if (attrs.from) return attrs.from->path.begin()->span;
  return member_span(member);
}

bool Field::is_backtrace() const { return type_is_backtrace(*ty); }

// The qualified names are needed: inside the class, the method would hide the free function.
const Field* Variant::from_field() const { return fb::model::from_field(fields); }
const Field* Variant::source_field() const { return fb::model::source_field(fields); }
const Field* Variant::backtrace_field() const { return fb::model::backtrace_field(fields); }
const Field* Variant::distinct_backtrace_field() const {
  const Field* backtrace = backtrace_field();
  return backtrace ? fb::model::distinct_backtrace_field(backtrace, from_field()) : nullptr;
}

const Field* Struct::from_field() const { return fb::model::from_field(fields); }
const Field* Struct::source_field() const { return fb::model::source_field(fields); }
const Field* Struct::backtrace_field() const { return fb::model::backtrace_field(fields); }
const Field* Struct::distinct_backtrace_field() const {
  const Field* backtrace = backtrace_field();
  return backtrace ? fb::model::distinct_backtrace_field(backtrace, from_field()) : nullptr;
}

bool Enum::has_source() const {
  // A transparent variant counts even when none of its fields has the source role.
  for (const Variant& v : variants)
    if (v.source_field() || v.attrs.transparent) return true;
  return false;
}

bool Enum::has_display() const {
  if (attrs.display || attrs.transparent) return true;
  // One variant with a display is enough; otherwise all must be transparent. A transparent variant
  // beside a bare one gives false, and an enum without variants gives true.
  bool all_transparent = true;
  for (const Variant& v : variants) {
    if (v.attrs.display) return true;
    if (!v.attrs.transparent) all_transparent = false;
  }
  return all_transparent;
}

bool Enum::display_misspelt() const {
  if (attrs.display_misspelt()) return true;
  for (const Variant& v : variants)
    if (v.attrs.display_misspelt()) return true;
  return false;
}

bool Enum::has_backtrace() const {
  // Covers marked fields as well as those recognised by their type.
  for (const Variant& v : variants)
    if (v.backtrace_field()) return true;
  return false;
}

}  // namespace fb::model
