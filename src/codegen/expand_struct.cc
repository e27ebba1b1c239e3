// Code generation for a struct: the `std::error::Error` impl with its
// `source` and `provide` methods, the `Display` impl and the `From` impl.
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
using syntax::TokenStream;

namespace {

// The body of `source()`, or nothing when the struct has no source. Bounds
// the source's type when it mentions a type parameter.
TokenStream source_body(syntax::Ctx& ctx, const Struct& input, const Field* source, InferredBounds& error_bounds) {
  if (input.attrs.transparent) {
    // Forwarded through the only field; its tokens point at `transparent`.
    if (input.fields.empty()) {
      ctx.fail(syntax::kUnreachable);
      return {};
    }
    const Field& only = input.fields.front();
    if (only.uses_type_param) error_bounds.insert(only.ty->range, codegen::tokens_of(ctx, "std::error::Error"));
    Builder b(ctx, input.attrs.transparent->span);
    b.code("std::error::Error::source(self.").tokens(member_tokens(ctx, only.member)).code(".as_dyn_error())");
    return b.take();
  }
  if (source == nullptr) return {};
  if (source->uses_type_param)
    error_bounds.insert(unoptional_type(*source->ty), codegen::tokens_of(ctx, "std::error::Error + 'static"));
  Builder b(ctx);
  b.code("::core::option::Option::Some(");
  b.set_span(source->source_span()).code("self.").tokens(member_tokens(ctx, source->member));
  if (type_is_option(*source->ty)) b.set_span(member_span(source->member)).code(".as_ref()?");
  b.set_span(source->source_span()).code(".as_dyn_error()");
  b.set_span(kCallSite).code(")");
  return b.take();
}

// The body of `provide()`: the source is asked first, then the struct's own
// backtrace is offered unless the source field is the backtrace field.
TokenStream provide_body(syntax::Ctx& ctx, const Field* source, const Field& backtrace) {
  const codegen::Provide decision = codegen::provide_decision(codegen::ProvideItem::Struct, source, &backtrace);
  Builder b(ctx);
  TokenStream bt = member_tokens(ctx, backtrace.member);
  if (decision == codegen::Provide::Source || decision == codegen::Provide::SourceThenBacktrace) {
    TokenStream src = member_tokens(ctx, source->member);
    b.code("use flubbox::__private::FlubboxProvide as _;");
    b.set_span(member_span(source->member));
    if (type_is_option(*source->ty)) {
      b.code("if let ::core::option::Option::Some(source) = &self.").tokens(src);
      b.code("{ source.flubbox_provide(").ident("request", kCallSite).code("); }");
    } else {
      b.code("self.").tokens(src).code(".flubbox_provide(").ident("request", kCallSite).code(");");
    }
    b.set_span(kCallSite);
    if (decision == codegen::Provide::Source) return b.take();
  }
  if (type_is_option(*backtrace.ty)) {
    b.code("if let ::core::option::Option::Some(backtrace) = &self.").tokens(bt);
    b.code("{ request.provide_ref::<std::backtrace::Backtrace>(backtrace); }");
  } else {
    b.code("request.provide_ref::<std::backtrace::Backtrace>(&self.").tokens(bt).code(");");
  }
  return b.take();
}

struct DisplayBody {
  TokenStream tokens;
  TraitUses display_trait_uses;
};

// The body of `fmt()` and the formatting traits it applies to which fields;
// nothing when the struct has no display.
DisplayBody display_body(syntax::Ctx& ctx, const Struct& input) {
  DisplayBody out;
  Builder b(ctx);
  if (input.attrs.transparent) {
    if (input.fields.empty()) {
      ctx.fail(syntax::kUnreachable);
      return out;
    }
    out.display_trait_uses.insert(0, Trait::Display);
    b.code("::core::fmt::Display::fmt(&self.").tokens(member_tokens(ctx, input.fields.front().member));
    b.code(", __formatter)");
  } else if (input.attrs.display) {
    const Display& display = *input.attrs.display;
    out.display_trait_uses = display.implied_trait_bounds;
    b.tokens(use_as_display(ctx, display.needs_as_display()));
    b.code("#[allow(unused_variables, deprecated)] let Self").tokens(fields_pat(ctx, input.fields)).code("= self;");
    write_display(b, display);
  }
  out.tokens = b.take();
  return out;
}

}  // namespace

TokenStream impl_struct(syntax::Ctx& ctx, const Struct& input) {
  const syntax::Generics& generics = *input.generics;
  syntax::SplitGenerics split = syntax::split_generics(generics);
  InferredBounds error_bounds;
  const Field* source = input.source_field();
  const Field* backtrace = input.backtrace_field();
  const Field* from = input.from_field();

  Builder error_methods(ctx);
  TokenStream source_tokens = source_body(ctx, input, source, error_bounds);
  if (!source_tokens.empty()) {
    error_methods.code(
        "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
        " use flubbox::__private::AsDynError as _;");
    error_methods.tokens(source_tokens).code("}");
  }
  if (backtrace != nullptr) {
    error_methods.code("fn provide<'_request>(&'_request self,").ident("request", kCallSite);
    error_methods.code(": &mut std::error::Request<'_request>) {");
    error_methods.tokens(provide_body(ctx, source, *backtrace)).code("}");
  }

  Builder display_impl(ctx);
  DisplayBody display = display_body(ctx, input);
  if (input.attrs.transparent || input.attrs.display) {
    InferredBounds display_bounds;
    for (const auto [index, trait] : display.display_trait_uses) {
      if (index < input.fields.size() && input.fields[index].uses_type_param)
        display_bounds.insert(input.fields[index].ty->range, trait);
    }
    codegen::write_impl_attrs(display_impl);
    display_impl.code("impl").tokens(split.impl_generics).code("::core::fmt::Display for").token(input.ident);
    display_impl.tokens(split.ty_generics).tokens(display_bounds.augment_where_clause(generics));
    display_impl.code(
        "{ #[allow(clippy::used_underscore_binding)]"
        " fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {");
    display_impl.tokens(display.tokens).code("} }");
  }

  Builder from_impl(ctx);
  if (from != nullptr) {
    TokenStream from_ty = unoptional_type(*from->ty);
    codegen::open_from_impl(from_impl, input.ident, split, from_ty);
    from_impl.token(input.ident).tokens(from_initializer(ctx, *from, input.distinct_backtrace_field()));
    codegen::close_from_impl(from_impl);
  }

  Builder out(ctx);
  codegen::write_error_impl(out, input.ident, generics, split, error_bounds, error_methods.take());
  out.tokens(display_impl.take()).tokens(from_impl.take());
  return out.take();
}

}  // namespace fb
