// Code generation for an enum: the `std::error::Error` impl whose `source`
// and `provide` methods match on every variant, the `Display` impl with one
// arm per variant, and one `From` impl per variant with a `#[from]` field.
#include "codegen/bounds.h"
#include "codegen/codegen.h"
#include "codegen/expand_detail.h"
#include "codegen/writers.h"
#include "emit/builder.h"
#include "model/ast.h"

namespace fb {

using syntax::Builder;
using syntax::kCallSite;
using syntax::Span;
using syntax::Token;
using syntax::TokenStream;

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
    if (v.fields.empty()) {
      b.ctx().fail(syntax::kUnreachable);
      return;
    }
    const Field& only = v.fields.front();
    if (only.uses_type_param) error_bounds.insert(only.ty->range, codegen::tokens_of(b.ctx(), "std::error::Error"));
    b.code("{").tokens(member_tokens(b.ctx(), only.member)).code(": transparent } =>");
    // The binding is the derive's own, so its use resolves at the call site.
    Span kw = v.attrs.transparent->span;
    b.set_span(kw).code("std::error::Error::source(").ident("transparent", b.ctx().resolved_at_call_site(kw));
    b.code(".as_dyn_error())");
    b.set_span(kCallSite).code(",");
    return;
  }
  if (const Field* source = v.source_field()) {
    if (source->uses_type_param)
      error_bounds.insert(unoptional_type(*source->ty), codegen::tokens_of(b.ctx(), "std::error::Error + 'static"));
    b.code("{").tokens(member_tokens(b.ctx(), source->member)).code(": source, .. } =>");
    b.code("::core::option::Option::Some( source");
    if (type_is_option(*source->ty)) b.set_span(member_span(source->member)).code(".as_ref()?");
    b.set_span(source->source_span()).code(".as_dyn_error()");
    b.set_span(kCallSite).code("),");
    return;
  }
  b.code("{..} => ::core::option::Option::None,");
}

// Asks the bound field `source` for what it provides; the tokens point at
// `span`, the bindings `source` and `request` keep the call-site span.
void write_source_provide(Builder& b, const syntax::Type& ty, Span span, const Token& request) {
  b.set_span(span);
  if (type_is_option(ty)) {
    b.code("if let ::core::option::Option::Some(source) =").ident("source", kCallSite);
    b.code("{ source.flubbox_provide(").token(request).code("); }");
  } else {
    b.ident("source", kCallSite).code(".flubbox_provide(").token(request).code(");");
  }
  b.set_span(kCallSite);
}

// Offers the bound field `backtrace`.
void write_self_provide(Builder& b, const syntax::Type& ty, const Token& request) {
  b.set_span(kCallSite);
  if (type_is_option(ty)) {
    b.code("if let ::core::option::Option::Some(backtrace) = backtrace {").token(request);
    b.code(".provide_ref::<std::backtrace::Backtrace>(backtrace); }");
  } else {
    b.token(request).code(".provide_ref::<std::backtrace::Backtrace>(backtrace);");
  }
}

// One arm of `provide()`. When the source field is itself the backtrace
// field it is bound once, as `source`, whether it was marked `#[backtrace]`
// or recognised by its type; a separate backtrace field found by its type
// is offered after the source has been asked; one marked `#[backtrace]` is
// offered alone.
void write_provide_arm(Builder& b, const Enum& input, const Variant& v, const Token& request) {
  const Field* source = v.source_field();
  const Field* backtrace = v.backtrace_field();
  syntax::Ctx& ctx = b.ctx();
  b.set_span(kCallSite);
  write_variant_path(b, input, v);
  switch (codegen::provide_decision(codegen::ProvideItem::EnumArm, source, backtrace)) {
    case codegen::Provide::Source:
      b.code("{").tokens(member_tokens(ctx, backtrace->member)).code(": source, .. } =>");
      b.code("{ use flubbox::__private::FlubboxProvide as _;");
      write_source_provide(b, *source->ty, member_span(backtrace->member), request);
      b.code("}");
      break;
    case codegen::Provide::SourceThenBacktrace:
      b.code("{").tokens(member_tokens(ctx, backtrace->member)).code(": backtrace,");
      b.tokens(member_tokens(ctx, source->member)).code(": source, .. } =>");
      b.code("{ use flubbox::__private::FlubboxProvide as _;");
      write_source_provide(b, *source->ty, member_span(source->member), request);
      write_self_provide(b, *backtrace->ty, request);
      b.code("}");
      break;
    case codegen::Provide::Backtrace:
      b.code("{").tokens(member_tokens(ctx, backtrace->member)).code(": backtrace, .. } => {");
      write_self_provide(b, *backtrace->ty, request);
      b.code("}");
      break;
    case codegen::Provide::Nothing:
      b.code("{..} => {}");
      break;
  }
}

// One arm of `fmt()`; bounds the types of the fields it formats when they
// mention a type parameter.
void write_display_arm(Builder& b, const Enum& input, const Variant& v, InferredBounds& display_bounds) {
  syntax::Ctx& ctx = b.ctx();
  TraitUses display_trait_uses;
  TokenStream body;
  if (v.attrs.display) {
    display_trait_uses = v.attrs.display->implied_trait_bounds;
    body = display_tokens(ctx, *v.attrs.display);
  } else {
    // Transparent: forwarded to the binding of field 0.
    if (v.fields.empty()) {
      ctx.fail(syntax::kUnreachable);
      return;
    }
    display_trait_uses.insert(0, Trait::Display);
    Builder first(ctx);
    first.code("::core::fmt::Display::fmt(");
    codegen::write_binding(first, v.fields.front().member);
    first.code(", __formatter)");
    body = first.take();
  }
  for (const auto [index, trait] : display_trait_uses) {
    if (index < v.fields.size() && v.fields[index].uses_type_param) display_bounds.insert(v.fields[index].ty->range, trait);
  }
  b.set_span(kCallSite);
  write_variant_path(b, input, v);
  b.tokens(fields_pat(ctx, v.fields)).code("=>").tokens(body).code(",");
}

TokenStream display_impl(syntax::Ctx& ctx, const Enum& input, const syntax::SplitGenerics& split) {
  if (!input.has_display()) return {};
  InferredBounds display_bounds;
  bool needs_as_display = false;
  Builder arms(ctx);
  for (const Variant& v : input.variants) {
    if (v.attrs.display && v.attrs.display->needs_as_display()) needs_as_display = true;
    write_display_arm(arms, input, v, display_bounds);
  }
  Builder b(ctx);
  codegen::write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics).code("::core::fmt::Display for").token(input.ident);
  b.tokens(split.ty_generics).tokens(display_bounds.augment_where_clause(*input.generics));
  b.code("{ fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {");
  b.tokens(use_as_display(ctx, needs_as_display));
  b.code("#[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match");
  if (input.variants.empty()) b.code("*");
  b.code("self {").tokens(arms.take()).code("} } }");
  return b.take();
}

TokenStream from_impls(syntax::Ctx& ctx, const Enum& input, const syntax::SplitGenerics& split) {
  Builder b(ctx);
  for (const Variant& v : input.variants) {
    const Field* from = v.from_field();
    if (from == nullptr) continue;
    TokenStream from_ty = unoptional_type(*from->ty);
    codegen::open_from_impl(b, input.ident, split, from_ty);
    write_variant_path(b, input, v);
    b.tokens(from_initializer(ctx, *from, v.distinct_backtrace_field()));
    codegen::close_from_impl(b);
  }
  return b.take();
}

}  // namespace

TokenStream impl_enum(syntax::Ctx& ctx, const Enum& input) {
  const syntax::Generics& generics = *input.generics;
  syntax::SplitGenerics split = syntax::split_generics(generics);
  InferredBounds error_bounds;
  const Token request = syntax::make_ident("request", kCallSite);

  Builder methods(ctx);
  if (input.has_source()) {
    methods.code(
        "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
        " use flubbox::__private::AsDynError as _; #[allow(deprecated)] match self {");
    for (const Variant& v : input.variants) write_source_arm(methods, input, v, error_bounds);
    methods.set_span(kCallSite).code("} }");
  }
  if (input.has_backtrace()) {
    methods.code("fn provide<'_request>(&'_request self,").token(request);
    methods.code(": &mut std::error::Request<'_request>) { #[allow(deprecated)] match self {");
    for (const Variant& v : input.variants) write_provide_arm(methods, input, v, request);
    methods.set_span(kCallSite).code("} }");
  }

  TokenStream display = display_impl(ctx, input, split);
  TokenStream froms = from_impls(ctx, input, split);

  Builder out(ctx);
  codegen::write_error_impl(out, input.ident, generics, split, error_bounds, methods.take());
  out.tokens(display).tokens(froms);
  return out.take();
}

}  // namespace fb
