/*
 * Builds the engine's view of a parsed item, joining each struct, enum, variant and field with its
 * attributes. Control runs from the input down to the fields, and problems come back as a
 * `Result`. A scope made from the item's generics goes along to mark fields whose type uses a
 * parameter. The results keep pointers into the syntax tree, which must therefore outlive them.
 */
#include "ast.h"

#include "generics.h"
#include "syntax/literal.h"

namespace fb {

using syntax::Result;
using syntax::Span;

// Spans take no part, so a member matches wherever it was written. `raw` does, so `r#type` and
// `type` differ.
bool Member::operator==(const Member& o) const {
  if (named != o.named) return false;
  return named ? ident.text == o.ident.text && ident.raw == o.ident.raw : index == o.index;
}

void Member::write(syntax::TokenStream& out) const {
  if (named) {
    out.push_back(ident);
  } else {
    // A tuple field has no name to copy, so its position is written instead, with the stored span.
    out.push_back(syntax::make_index_literal(index, span));
  }
}

Result<Field> Field::from_syntax(size_t index, const syntax::Field& node, const ParamsInScope& scope,
                                 Span unnamed_span) {
  FB_ASSIGN(Attrs attrs, get(node.attrs));
  Field field;
  field.node = &node;
  field.attrs = std::move(attrs);
  if (node.ident) {
    field.member.named = true;
    field.member.ident = *node.ident;
    field.member.span = node.ident->span;
  } else {
    field.member.index = static_cast<uint32_t>(index);
    // There is no identifier to take a span from, so the caller supplies one.
    field.member.span = unnamed_span;
  }
  field.ty = &node.ty;
  field.uses_type_param = scope.intersects(node.ty);
  return field;
}

Result<std::vector<Field>> Field::multiple_from_syntax(const std::vector<syntax::Field>& fields,
                                                       const ParamsInScope& scope, Span unnamed_span) {
  std::vector<Field> out;
  out.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    FB_ASSIGN(Field field, Field::from_syntax(i, fields[i], scope, unnamed_span));
    out.push_back(std::move(field));
  }
  return out;
}

Result<Variant> Variant::from_syntax(const syntax::Variant& node, const ParamsInScope& scope,
                                     Span enum_unnamed_span) {
  FB_ASSIGN(Attrs attrs, get(node.attrs));
  // Unnamed fields point at the nearest attributes: the variant's own, else the enum's, else the
  // call site.
  Span unnamed_span = attrs.span().value_or(enum_unnamed_span);
  Variant variant;
  variant.node = &node;
  variant.attrs = std::move(attrs);
  variant.ident = *node.ident;
  FB_ASSIGN(variant.fields, Field::multiple_from_syntax(node.fields.fields, scope, unnamed_span));
  return variant;
}

Result<Struct> Struct::from_syntax(const syntax::DeriveInput& node) {
  FB_ASSIGN(Attrs attrs, get(node.attrs));
  ParamsInScope scope(node.generics);
  Span unnamed_span = attrs.span().value_or(syntax::kCallSite);
  FB_ASSIGN(std::vector<Field> fields, Field::multiple_from_syntax(node.fields.fields, scope, unnamed_span));
  // Needs the finished fields, and must run before `attrs` and `fields` are moved into `s`.
  if (attrs.display) attrs.display->expand_shorthand(fields);
  Struct s;
  s.attrs = std::move(attrs);
  s.ident = *node.ident;
  s.generics = &node.generics;
  s.fields = std::move(fields);
  return s;
}

// A variant without a display attribute takes a copy of the enum's, expanded
// against its own fields; one left with neither display nor transparent
// takes the enum's transparent marker.
Result<Enum> Enum::from_syntax(const syntax::DeriveInput& node) {
  FB_ASSIGN(Attrs attrs, get(node.attrs));
  ParamsInScope scope(node.generics);
  Span unnamed_span = attrs.span().value_or(syntax::kCallSite);
  std::vector<Variant> variants;
  variants.reserve(node.variants.size());
  for (const syntax::Variant& v : node.variants) {
    FB_ASSIGN(Variant variant, Variant::from_syntax(v, scope, unnamed_span));
    if (!variant.attrs.display && attrs.display) variant.attrs.display = attrs.display;
    // Tested after the inheritance above, so a variant that took the enum's display does not take
    // its transparent marker as well.
    if (variant.attrs.display) {
      variant.attrs.display->expand_shorthand(variant.fields);
    } else if (!variant.attrs.transparent && attrs.transparent) {
      variant.attrs.transparent = attrs.transparent;
    }
    variants.push_back(std::move(variant));
  }
  Enum e;
  // Moved only after the loop, because each variant may still inherit from these attributes.
  e.attrs = std::move(attrs);
  e.ident = *node.ident;
  e.generics = &node.generics;
  e.variants = std::move(variants);
  return e;
}

Result<Input> Input::from_syntax(const syntax::DeriveInput& node) {
  switch (node.data) {
    case syntax::DeriveInput::Data::Struct: {
      FB_ASSIGN(Struct s, Struct::from_syntax(node));
      return Input{std::move(s)};
    }
    case syntax::DeriveInput::Data::Enum: {
      FB_ASSIGN(Enum e, Enum::from_syntax(node));
      return Input{std::move(e)};
    }
    // Leaves the switch for the error below, which is reported on the item as a whole.
    case syntax::DeriveInput::Data::Union:
      break;
  }
  return syntax::error_spanned(node.all, "union as errors are not supported");
}

}  // namespace fb
