// Code generation for an enum: the `Error` impl whose `source`
// and `provide` methods match on every variant, the `Display` impl with one
// arm per variant, and one `From` impl per variant with a `#[from]` field.
#include "codegen/codegen.h"
#include "codegen/shared.h"

namespace fb::codegen {

using core::Span;
using model::Enum;
using model::Variant;

namespace {

// `$ty::$variant`, both names with their own spans.
void write_variant_path(Builder& b, const Enum& input, const Variant& v) {
  b.token(input.ident).set_span(kCallSite).code("::").token(v.ident);
}

// One arm of `source()`; bounds the type of the forwarded or source field
// when it mentions a type parameter.
void write_source_arm(Builder& b, const Enum& input, const Variant& v, InferredBounds& error_bounds) {
  b.set_span(kCallSite);
  write_variant_path(b, input, v);
  if (v.attrs.transparent) {
    const Field* only = transparent_field(b.ctx(), v.fields);
    if (only == nullptr) return;
    bound_source(b.ctx(), error_bounds, *only, true);
    b.code("{").tokens(member_tokens(b.ctx(), only->member)).code(": transparent } =>");
    // The binding is the derive's own, so its use resolves at the call site.
    const Span kw = v.attrs.transparent->span;
    const Token binding = tokens::make_ident("transparent", b.ctx().resolved_at_call_site(kw));
    b.set_span(kw);
    write_transparent_source(b, tokens::TokRange(binding));
    b.set_span(kCallSite).code(",");
    return;
  }
  if (const Field* source = v.source_field()) {
    bound_source(b.ctx(), error_bounds, *source, false);
    b.code("{").tokens(member_tokens(b.ctx(), source->member)).code(": source, .. } =>");
    b.code("::core::option::Option::Some( source");
    write_as_dyn_error(b, *source);
    b.code("),");
    return;
  }
  b.code("{..} => ::core::option::Option::None,");
}

// One arm of `provide()`. When the source field is itself the backtrace
// field it is bound once, as `source`, whether it was marked `#[backtrace]`
// or recognised by its type; a separate backtrace field found by its type
// is offered after the source has been asked; one marked `#[backtrace]` is
// offered alone.
void write_provide_arm(Builder& b, const Enum& input, const Variant& v, const Token& request) {
  const Field* source = v.source_field();
  const Field* backtrace = v.backtrace_field();
  core::Ctx& ctx = b.ctx();
  const Token source_binding = tokens::make_ident("source", kCallSite);
  // Bound at the call site; where it is offered, it points at the field.
  const Token backtrace_use = tokens::make_ident(
      "backtrace", backtrace != nullptr ? backtrace_value_span(ctx, *backtrace) : kCallSite);
  b.set_span(kCallSite);
  write_variant_path(b, input, v);
  switch (provide_decision(ProvideItem::EnumArm, source, backtrace)) {
    case Provide::Source:
      b.code("{").tokens(member_tokens(ctx, backtrace->member)).code(": source, .. } => {");
      write_use_provide(b);
      b.set_span(member_span(backtrace->member));
      write_source_provide(b, *source, tokens::TokRange(source_binding), request);
      b.set_span(kCallSite).code("}");
      break;
    case Provide::SourceThenBacktrace:
      b.code("{").tokens(member_tokens(ctx, backtrace->member)).code(": backtrace,");
      b.tokens(member_tokens(ctx, source->member)).code(": source, .. } => {");
      write_use_provide(b);
      b.set_span(member_span(source->member));
      write_source_provide(b, *source, tokens::TokRange(source_binding), request);
      write_backtrace_provide(b, *backtrace, tokens::TokRange(backtrace_use), request);
      b.code("}");
      break;
    case Provide::Backtrace:
      b.code("{").tokens(member_tokens(ctx, backtrace->member)).code(": backtrace, .. } => {");
      write_backtrace_provide(b, *backtrace, tokens::TokRange(backtrace_use), request);
      b.code("}");
      break;
    case Provide::Nothing:
      b.code("{..} => {}");
      break;
  }
}

// One arm of `fmt()`; bounds the types of the fields it formats when they
// mention a type parameter.
void write_display_arm(Builder& b, const Enum& input, const Variant& v, InferredBounds& display_bounds) {
  core::Ctx& ctx = b.ctx();
  TokenStream body;
  if (v.attrs.display) {
    body = display_tokens(ctx, *v.attrs.display);
  } else {
    // Transparent: forwarded to the binding of its only field.
    const Field* only = transparent_field(ctx, v.fields);
    if (only == nullptr) return;
    Builder first(ctx);
    Builder place(ctx);
    write_binding(place, only->member);
    write_transparent_fmt(first, place.take());
    body = first.take();
  }
  bound_display_fields(display_bounds, v.attrs, v.fields);
  b.set_span(kCallSite);
  write_variant_path(b, input, v);
  b.tokens(fields_pat(ctx, v.fields)).code("=>").tokens(body).code(",");
}

TokenStream display_impl(core::Ctx& ctx, const Enum& input, const emit::SplitGenerics& split) {
  if (!input.has_display() || input.display_misspelt()) return {};
  InferredBounds display_bounds;
  bool needs_as_display = false;
  Builder arms(ctx);
  for (const Variant& v : input.variants) {
    if (uses_as_display(v.attrs)) needs_as_display = true;
    write_display_arm(arms, input, v, display_bounds);
  }
  Builder b(ctx);
  write_display_impl_head(b, input.ident, *input.generics, split, display_bounds);
  b.code("{");
  open_fmt_fn(b);
  if (needs_as_display) write_use_as_display(b);
  b.code("#[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match");
  if (input.variants.empty()) b.code("*");
  b.code("self {").tokens(arms.take()).code("} } }");
  return b.take();
}

TokenStream from_impls(core::Ctx& ctx, const Enum& input, const emit::SplitGenerics& split) {
  Builder b(ctx);
  for (const Variant& v : input.variants) {
    const Field* from = v.from_field();
    if (from == nullptr) continue;
    TokenStream from_ty = unoptional_type(*from->ty);
    open_from_impl(b, input.ident, split, from_ty);
    write_variant_path(b, input, v);
    b.tokens(from_initializer(ctx, *from, v.distinct_backtrace_field()));
    close_from_impl(b);
  }
  return b.take();
}

}  // namespace

TokenStream impl_enum(core::Ctx& ctx, const Enum& input) {
  const parse::Generics& generics = *input.generics;
  emit::SplitGenerics split = emit::split_generics(generics);
  InferredBounds error_bounds;
  const Token request = tokens::make_ident("request", kCallSite);

  Builder methods(ctx);
  if (input.has_source()) {
    open_source_fn(methods);
    methods.code("#[allow(deprecated)] match self {");
    for (const Variant& v : input.variants) write_source_arm(methods, input, v, error_bounds);
    methods.set_span(kCallSite).code("} }");
  }
  if (input.has_backtrace() && ctx.options().provide) {
    open_provide_fn(methods);
    methods.code("#[allow(deprecated)] match self {");
    for (const Variant& v : input.variants) write_provide_arm(methods, input, v, request);
    methods.set_span(kCallSite).code("} }");
  }

  TokenStream display = display_impl(ctx, input, split);
  if (input.display_misspelt()) require_own_display(ctx, error_bounds);
  TokenStream froms = from_impls(ctx, input, split);

  Builder out(ctx);
  write_error_impl(out, input.ident, generics, split, error_bounds, methods.take());
  out.tokens(display).tokens(froms);
  return out.take();
}

}  // namespace fb::codegen
