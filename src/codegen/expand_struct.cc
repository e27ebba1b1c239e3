// Code generation for a struct: the `Error` impl with its
// `source` and `provide` methods, the `Display` impl and the `From` impl.
#include "codegen/codegen.h"
#include "codegen/shared.h"

namespace fb::codegen {

using core::Span;
using model::Display;
using model::Member;
using model::Struct;

namespace {

// `self.$member`, or `&self.$member` by reference, with the span `span`.
TokenStream self_member(core::Ctx& ctx, bool by_ref, const Member& m, Span span) {
  Builder b(ctx, span);
  if (by_ref) {
    b.code("&self.");
  } else {
    b.code("self.");
  }
  b.tokens(member_tokens(ctx, m));
  return b.take();
}

// The body of `source()`, or nothing when the struct has no source. Bounds
// the source's type when it mentions a type parameter.
TokenStream source_body(core::Ctx& ctx, const Struct& input, const Field* source, InferredBounds& error_bounds) {
  if (input.attrs.transparent) {
    // Forwarded through the only field; its tokens point at `transparent`.
    const Field* only = transparent_field(ctx, input.fields);
    if (only == nullptr) return {};
    bound_source(ctx, error_bounds, *only, true);
    const Span at = input.attrs.transparent->span;
    Builder b(ctx, at);
    write_transparent_source(b, self_member(ctx, false, only->member, at));
    return b.take();
  }
  if (source == nullptr) return {};
  bound_source(ctx, error_bounds, *source, false);
  Builder b(ctx);
  b.code("::core::option::Option::Some(");
  b.set_span(source->source_span()).code("self.").tokens(member_tokens(ctx, source->member));
  write_as_dyn_error(b, *source);
  b.code(")");
  return b.take();
}

// The body of `provide()`: the source is asked first, then the struct's own
// backtrace is offered unless the source field is the backtrace field.
TokenStream provide_body(core::Ctx& ctx, const Field* source, const Field& backtrace, const Token& request) {
  const Provide decision = provide_decision(ProvideItem::Struct, source, &backtrace);
  Builder b(ctx);
  if (decision == Provide::Source || decision == Provide::SourceThenBacktrace) {
    write_use_provide(b);
    const Span at = member_span(source->member);
    b.set_span(at);
    write_source_provide(b, *source, self_member(ctx, type_is_option(*source->ty),
                                                 source->member, at), request);
    b.set_span(kCallSite);
    if (decision == Provide::Source) return b.take();
  }
  write_backtrace_provide(b, backtrace, self_member(ctx, true, backtrace.member, backtrace_value_span(ctx, backtrace)),
                          request);
  return b.take();
}

// The body of `fmt()`; nothing when the struct has no display.
TokenStream display_body(core::Ctx& ctx, const Struct& input) {
  Builder b(ctx);
  if (input.attrs.transparent) {
    const Field* only = transparent_field(ctx, input.fields);
    if (only == nullptr) return {};
    write_transparent_fmt(b, self_member(ctx, true, only->member, kCallSite));
  } else if (input.attrs.display) {
    const Display& display = *input.attrs.display;
    if (uses_as_display(input.attrs)) write_use_as_display(b);
    b.code("#[allow(unused_variables, deprecated)] let Self").tokens(fields_pat(ctx, input.fields)).code("= self;");
    write_display(b, display);
  }
  return b.take();
}

}  // namespace

TokenStream impl_struct(core::Ctx& ctx, const Struct& input) {
  const parse::Generics& generics = *input.generics;
  emit::SplitGenerics split = emit::split_generics(generics);
  InferredBounds error_bounds;
  const Field* source = input.source_field();
  const Field* backtrace = input.backtrace_field();
  const Field* from = input.from_field();
  const Token request = tokens::make_ident("request", kCallSite);

  Builder error_methods(ctx);
  TokenStream source_tokens = source_body(ctx, input, source, error_bounds);
  if (!source_tokens.empty()) {
    open_source_fn(error_methods);
    error_methods.tokens(source_tokens).code("}");
  }
  if (backtrace != nullptr && ctx.options().provide) {
    open_provide_fn(error_methods);
    error_methods.tokens(provide_body(ctx, source, *backtrace, request)).code("}");
  }

  Builder display_impl(ctx);
  if (input.attrs.transparent || input.attrs.display) {
    TokenStream body = display_body(ctx, input);
    InferredBounds display_bounds;
    bound_display_fields(display_bounds, input.attrs, input.fields);
    write_display_impl_head(display_impl, input.ident, generics, split, display_bounds);
    display_impl.code("{ #[allow(clippy::used_underscore_binding)]");
    open_fmt_fn(display_impl);
    display_impl.tokens(body).code("} }");
  }

  Builder from_impl(ctx);
  if (from != nullptr) {
    TokenStream from_ty = unoptional_type(*from->ty);
    open_from_impl(from_impl, input.ident, split, from_ty);
    from_impl.token(input.ident).tokens(from_initializer(ctx, *from, input.distinct_backtrace_field()));
    close_from_impl(from_impl);
  }

  if (input.attrs.display_misspelt()) require_own_display(ctx, error_bounds);
  Builder out(ctx);
  write_error_impl(out, input.ident, generics, split, error_bounds, error_methods.take());
  out.tokens(display_impl.take()).tokens(from_impl.take());
  return out.take();
}

}  // namespace fb::codegen
