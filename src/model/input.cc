/*
 * Builds the Input model from a parsed derive input, going from the item to its variants and
 * fields. Each level reads its own attributes first, because their span becomes the fallback
 * location for fields without a name. The type parameters are collected once per item and passed
 * down so that each field can record whether its type mentions one. The model points into the
 * parse tree for nodes, types and generics, so the DeriveInput must outlive it. The first error at
 * any level is returned and the partial model dropped.
 */
#include "model/input.h"

#include "model/generics.h"

namespace fb::model {

using core::Span;

// A named member never equals an unnamed one, and `r#type` differs from `type` because the raw
// flag counts. Spans are ignored, so the same member taken from two places compares equal.
bool Member::operator==(const Member& o) const {
  if (named != o.named) return false;
  return named ? ident.text == o.ident.text && ident.raw == o.ident.raw : index == o.index;
}

// `index` is the field's position and is stored only for a field without a name. Such a field has
// no identifier to point at, so it takes `unnamed_span` for its errors.
core::Result<Field> Field::from_syntax(core::Ctx& ctx, size_t index, const parse::Field& node,
                                 const ParamsInScope& scope, Span unnamed_span) {
  FB_ASSIGN(Attrs attrs, read_attrs(ctx, node.attrs));
  Field field;
  field.node = &node;
  field.attrs = fb::move(attrs);
  if (node.ident) {
    field.member.named = true;
    field.member.ident = *node.ident;
    field.member.span = node.ident->span;
  } else {
    field.member.index = static_cast<uint32_t>(index);
    field.member.span = unnamed_span;
  }
  field.ty = &node.ty;
  field.uses_type_param = scope.intersects(node.ty);
  return field;
}

core::Result<Vec<Field>> Field::multiple_from_syntax(core::Ctx& ctx, const Vec<parse::Field>& fields,
                                                       const ParamsInScope& scope, Span unnamed_span) {
  Vec<Field> out;
  out.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    FB_ASSIGN(Field field, Field::from_syntax(ctx, i, fields[i], scope, unnamed_span));
    out.push_back(fb::move(field));
  }
  return out;
}

core::Result<Variant> Variant::from_syntax(core::Ctx& ctx, const parse::Variant& node, const ParamsInScope& scope,
                                     Span enum_unnamed_span) {
  FB_ASSIGN(Attrs attrs, read_attrs(ctx, node.attrs));
  // Must be read before `attrs` is moved below. In an enum marked `#[error("x")]`, the tuple
  // fields of a variant with no display or `transparent` of its own get the span of "x".
  Span unnamed_span = attrs.span().value_or(enum_unnamed_span);
  Variant variant;
  variant.node = &node;
  variant.attrs = fb::move(attrs);
  variant.ident = *node.ident;
  FB_ASSIGN(variant.fields, Field::multiple_from_syntax(ctx, node.fields.fields, scope, unnamed_span));
  return variant;
}

core::Result<Struct> Struct::from_syntax(core::Ctx& ctx, const parse::DeriveInput& node) {
  FB_ASSIGN(Attrs attrs, read_attrs(ctx, node.attrs));
  ParamsInScope scope(node.generics);
  Span unnamed_span = attrs.span().value_or(core::kCallSite);
  FB_ASSIGN(Vec<Field> fields, Field::multiple_from_syntax(ctx, node.fields.fields, scope, unnamed_span));
  // The expansion needs the finished fields, and has to come before `attrs` and `fields` are moved
  // into the struct.
  if (attrs.display) attrs.display->expand_shorthand(ctx, fields);
  Struct s;
  s.attrs = fb::move(attrs);
  s.ident = *node.ident;
  s.generics = &node.generics;
  s.fields = fb::move(fields);
  return s;
}

// A variant without a display attribute takes a copy of the enum's, expanded
// against its own fields; one left with neither display nor transparent
// takes the enum's transparent marker.
core::Result<Enum> Enum::from_syntax(core::Ctx& ctx, const parse::DeriveInput& node) {
  FB_ASSIGN(Attrs attrs, read_attrs(ctx, node.attrs));
  ParamsInScope scope(node.generics);
  Span unnamed_span = attrs.span().value_or(core::kCallSite);
  Vec<Variant> variants;
  variants.reserve(node.variants.size());
  for (const parse::Variant& v : node.variants) {
    // Variant::from_syntax leaves the variant's display unexpanded, since whether it has its own
    // or inherits one is settled just below.
    FB_ASSIGN(Variant variant, Variant::from_syntax(ctx, v, scope, unnamed_span));
    // The enum's display is copied while still unexpanded and stays that way, so each variant's
    // rewrite starts from the same text and sees only that variant's fields.
    if (!variant.attrs.display && attrs.display) variant.attrs.display = attrs.display;
    if (variant.attrs.display) {
      variant.attrs.display->expand_shorthand(ctx, variant.fields);
    } else if (!variant.attrs.transparent && attrs.transparent) {
      variant.attrs.transparent = attrs.transparent;
    }
    // Moved only after the expansion, which reads variant.fields.
    variants.push_back(fb::move(variant));
  }
  Enum e;
  e.attrs = fb::move(attrs);
  e.ident = *node.ident;
  e.generics = &node.generics;
  e.variants = fb::move(variants);
  return e;
}

core::Result<Input> Input::from_syntax(core::Ctx& ctx, const parse::DeriveInput& node) {
  Input input;
  // `kind` tells which of `s` and `e` has been filled. A union leaves the switch and fails with an
  // error spanning the whole item.
  switch (node.data) {
    case parse::DeriveInput::Data::Struct: {
      input.kind = Input::Kind::Struct;
      FB_ASSIGN(input.s, Struct::from_syntax(ctx, node));
      return input;
    }
    case parse::DeriveInput::Data::Enum: {
      input.kind = Input::Kind::Enum;
      FB_ASSIGN(input.e, Enum::from_syntax(ctx, node));
      return input;
    }
    case parse::DeriveInput::Data::Union:
      break;
  }
  return tokens::error_spanned(node.all, "union as errors are not supported");
}

}  // namespace fb::model
