/*
 * Checks a struct or an enum against the rules for its helper attributes and returns an error that
 * points at the offending tokens. `validate` picks the kind; structs and variants both end in
 * `check_fields_of`, while enums add rules that compare variants with each other. Each check
 * returns at its first failure, so the order of the checks decides which message the user sees.
 */
#include "valid/valid.h"

#include "base/string_map.h"
#include "emit/printer.h"
#include "model/roles.h"
#include "parse/visit.h"

namespace fb::valid {

using core::ok_status;
using core::Status;
using tokens::error_spanned;
using model::Attrs;
using model::Enum;
using model::Field;
using model::Input;
using model::Struct;
using model::Variant;

namespace {

Status check_display_on_field(const Field& field) {
  if (field.attrs.display)
    return error_spanned(
        field.attrs.display->attribute->all,
        "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant");
  return ok_status();
}

// Looks at `#[source]` alone; a field with only `#[from]` is not found, so a transparent item may
// carry `#[from]`.
const parse::Attribute* first_source_attr(const Vec<Field>& fields) {
  for (const Field& f : fields)
    if (f.attrs.source) return f.attrs.source;
  return nullptr;
}

// The lifetime's name is the token after the one `lifetime_at` returns. A null result counts as
// not static.
bool is_static_lifetime(tokens::TokRange lifetime) {
  const tokens::Token* quote = parse::lifetime_at(lifetime);
  return quote != nullptr && quote[1].is_ident("static");
}

}  // namespace

Status check_non_field_attrs(const Attrs& attrs) {
  if (attrs.from)
    return error_spanned(attrs.from->all, "not expected here; the #[from] attribute belongs on a specific field");
  if (attrs.source)
    return error_spanned(attrs.source->all, "not expected here; the #[source] attribute belongs on a specific field");
  if (attrs.backtrace)
    return error_spanned(attrs.backtrace->all,
                         "not expected here; the #[backtrace] attribute belongs on a specific field");
  // The two exclude each other, and the error points at the display attribute, not at
  // `transparent`.
  if (attrs.display && attrs.transparent)
    return error_spanned(attrs.display->attribute->all,
                         "cannot have both #[error(transparent)] and a display attribute");
  return ok_status();
}

// One pass records which field carries each attribute and refuses a second one at the duplicate;
// the rules that relate the fields to each other need the finished pass.
Status check_field_attrs(const Vec<Field>& fields) {
  const Field* from = nullptr;
  const Field* source = nullptr;
  const Field* backtrace = nullptr;
  // Wider than `backtrace`: it is also set by a field that `is_backtrace()` recognises without an
  // attribute.
  bool has_backtrace = false;
  for (const Field& f : fields) {
    if (f.attrs.from) {
      if (from) return error_spanned(f.attrs.from->all, "duplicate #[from] attribute");
      from = &f;
    }
    if (f.attrs.source) {
      if (source) return error_spanned(f.attrs.source->all, "duplicate #[source] attribute");
      source = &f;
    }
    if (f.attrs.backtrace) {
      if (backtrace) return error_spanned(f.attrs.backtrace->all, "duplicate #[backtrace] attribute");
      backtrace = &f;
      has_backtrace = true;
    }
    if (f.attrs.transparent)
      return error_spanned(f.attrs.transparent->attribute->all,
                           "#[error(transparent)] needs to go outside the enum or struct, not on an individual field");
    if (f.is_backtrace()) has_backtrace = true;
  }
  // Both attributes may stand on one field; on two different fields the error goes to `#[from]`.
  if (from && source) {
    FB_ASSIGN(bool same, same_member(*from, *source));
    if (!same)
      return error_spanned(from->attrs.from->all, "#[from] is only supported on the source field, not any other field");
  }
  if (from) {
    // A `From` impl can fill in a backtrace besides the wrapped value.
    bool from_is_backtrace = false;
    if (backtrace) {
      FB_ASSIGN(from_is_backtrace, same_member(*from, *backtrace));
    }
    // `#[from] source` plus a backtrace field allows 2 fields. One field with both `#[from]` and
    // `#[backtrace]` allows 1, as does a `#[from]` with no backtrace, so any further field is
    // refused.
    size_t allowed = from_is_backtrace ? 1 : has_backtrace ? 2 : 1;
    if (fields.size() > allowed)
      return error_spanned(from->attrs.from->all, "deriving From requires no fields other than source and backtrace");
  }
  // When both are set they are the same field by now, so the choice between them matters only when
  // one is missing.
  if (const Field* f = source ? source : from; f && contains_non_static_lifetime(*f->ty))
    return error_spanned(f->ty->range,
                         "non-static lifetimes are not allowed in the source of an error, because "
                         "std::error::Error requires the source is dyn Error + 'static");
  return ok_status();
}

// Members are comparable only when both are named or both positional, as they are within one field
// list.
core::Result<bool> same_member(const Field& a, const Field& b) {
  if (a.member.named != b.member.named) return core::unreachable_error();
  return a.member == b.member;
}

// Looks only at the last segment's generic arguments of a path and at the
// lifetime of a reference.
bool contains_non_static_lifetime(const parse::Type& root) {
  // The callbacks return true for an acceptable part, and the negation turns a refused part into
  // "contains one".
  return !parse::walk_type(
      root, parse::ArgsOf::LastSegment,
      [](const parse::Type& ty) {
        // `&'static str` passes and `&'a str` does not. A reference with no written lifetime, such
        // as `&str`, passes too.
        return ty.kind != parse::Type::Kind::Reference || ty.lifetime.empty() || is_static_lifetime(ty.lifetime);
      },
      [](const parse::GenericArg& arg) {
        // Generic arguments that are not lifetimes pass here: in `Foo<'a, T>` only `'a` is
        // refused.
        return arg.kind != parse::GenericArg::Kind::Lifetime || is_static_lifetime(arg.range);
      });
}

namespace {

// The rules a struct and an enum variant share. `transparent_range` is
// what a `transparent` over the wrong number of fields points at, and
// `transparent_source` the message for a transparent one with `#[source]`.
Status check_fields_of(const Attrs& attrs, const Vec<Field>& fields, tokens::TokRange transparent_range,
                       const char* transparent_source) {
  // The item's own attributes come first, then the `transparent` rules, then the fields. A
  // transparent item with two fields is therefore told about the field count before any duplicate
  // attribute on them.
  FB_TRY(check_non_field_attrs(attrs));
  if (attrs.transparent) {
    if (fields.size() != 1)
      return error_spanned(transparent_range, "#[error(transparent)] requires exactly one field");
    if (const parse::Attribute* source = first_source_attr(fields))
      return error_spanned(source->all, transparent_source);
  }
  FB_TRY(check_field_attrs(fields));
  for (const Field& f : fields) FB_TRY(check_display_on_field(f));
  return ok_status();
}

Status check_struct(const Struct& s) {
  // The empty range stands in only when there is no `transparent` attribute, and then
  // `check_fields_of` never reads it.
  tokens::TokRange transparent = s.attrs.transparent ? s.attrs.transparent->attribute->all : tokens::TokRange{};
  return check_fields_of(s.attrs, s.fields, transparent, "transparent error struct can't contain #[source]");
}

Status check_variant(const Variant& v) {
  // A wrong field count is reported over the whole variant, whereas a struct's points at its
  // attribute.
  return check_fields_of(v.attrs, v.fields, v.node->all, "transparent variant can't contain #[source]");
}

Status check_enum(const Enum& e) {
  FB_TRY(check_non_field_attrs(e.attrs));
  bool has_display = e.has_display();
  // A misspelt display gets the compiler's "cannot find attribute", which
  // says what is wrong; the enum's misspelt one would have been the
  // variants'.
  bool misspelt = e.attrs.display_misspelt();
  for (const Variant& v : e.variants) {
    FB_TRY(check_variant(v));
    // Asked only when `has_display()` holds for the enum. A variant's own broken rules are
    // reported before its missing display, and `transparent` counts as having one.
    if (has_display && !v.attrs.display && !v.attrs.transparent && !misspelt && !v.attrs.display_misspelt())
      return error_spanned(v.node->all, "missing #[error(\"...\")] display attribute");
  }
  // Runs after every variant has passed on its own. Types are compared as printed tokens, so
  // `io::Error` and `std::io::Error` are different keys, and the error lands on the later
  // variant's field.
  StringMap from_types;  // printed source types
  for (const Variant& v : e.variants) {
    const Field* from = v.from_field();
    if (!from) continue;
    if (!from_types.insert(emit::print(from->ty->range)))
      return error_spanned(from->node->all, "cannot derive From because another variant has the same source type");
  }
  return ok_status();
}

}  // namespace

Status validate(const Input& input) {
  // Every kind other than `Struct` is read as an enum through `input.e`.
  return input.kind == Input::Kind::Struct ? check_struct(input.s) : check_enum(input.e);
}

}  // namespace fb::valid
