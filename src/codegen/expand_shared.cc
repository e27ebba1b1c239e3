// What struct, enum and fallback expansion share (see shared.h).

#include "codegen/shared.h"
#include "format/fmt.h"
#include "tokens/literal.h"

namespace fb::codegen {

using tokens::Spacing;
using parse::Type;
using format::positional_binding;
using format::Trait;
using format::trait_name;
using model::Attrs;
using model::Display;
using model::Member;

TokenStream tokens_of(core::Ctx& ctx, emit::Template t) {
  Builder b(ctx);
  b.code(t);
  return b.take();
}

// Both tables list their entries in the order of ErrorPaths: error, request, backtrace. They are
// static, so the returned reference outlives the call. `core` has no backtrace type, which is why
// that entry of kCore names the runtime's.
const ErrorPaths& error_paths(const core::Ctx& ctx) {
  static constexpr ErrorPaths kStd = {"std::error::Error", "std::error::Request", "std::backtrace::Backtrace"};
  static constexpr ErrorPaths kCore = {"::core::error::Error", "::core::error::Request", "flubbox::__private::Backtrace"};
  return ctx.options().core_error ? kCore : kStd;
}

TokenStream error_bound(core::Ctx& ctx, bool is_static) {
  Builder b(ctx);
  b.code(error_paths(ctx).error);
  if (is_static) b.code("+ 'static");
  return b.take();
}

// Names the field itself, not a local: `0: source` is as valid between braces as `cause: source`,
// so callers write the brace form for tuple shapes too.
TokenStream member_tokens(core::Ctx& ctx, const Member& m) {
  TokenStream out;
  out.push_back(m.named ? m.ident : tokens::make_index_literal(ctx, m.index, m.span));
  return out;
}

void write_binding(Builder& b, const Member& m) {
  b.token(m.named ? m.ident : positional_binding(b.ctx(), m.index, m.span));
}

TokenStream fields_pat(core::Ctx& ctx, const Vec<Field>& fields) {
  Builder b(ctx);
  // This test must precede the call of front(), which needs an element. `{}` after the path
  // matches a unit variant as well as an empty tuple or struct one.
  if (fields.empty()) {
    b.code("{}");
    return b.take();
  }
  bool named = fields.front().member.named;
  b.open(named ? tokens::Delim::Brace : tokens::Delim::Paren);
  for (size_t i = 0; i < fields.size(); ++i) {
    const Member& m = fields[i].member;
    // All fields must share the first one's shape, because it chose the delimiter. A mismatch is
    // recorded in the context.
    if (m.named != named) ctx.fail(core::kUnreachable);
    if (i != 0) b.code(",");
    write_binding(b, m);
  }
  b.close();
  return b.take();
}

TokenStream trait_tokens(Trait t) {
  TokenStream out;
  // The first colon is Joint so that the pair reads as one `::`. Called before the first name too,
  // it gives `::core::fmt::Debug`, a path that a user's own `core` module cannot capture.
  auto path_sep = [&out] {
    out.push_back(tokens::make_punct(':', Spacing::Joint, kCallSite));
    out.push_back(tokens::make_punct(':', Spacing::Alone, kCallSite));
  };
  path_sep();
  out.push_back(tokens::make_ident("core", kCallSite));
  path_sep();
  out.push_back(tokens::make_ident("fmt", kCallSite));
  path_sep();
  out.push_back(tokens::make_ident(trait_name(t), kCallSite));
  return out;
}

// `Option<T>` under any path (`std::option::Option<T>`, `my::Option<T>`):
// only the last segment counts, and it must hold exactly one type argument.
const Type* type_parameter_of_option(const Type& ty) {
  const parse::PathSegment* last = parse::last_segment_named(ty, "Option");
  // A bare `Option` or one with two arguments counts as an ordinary type. The test reads tokens
  // only, so an alias of an option is ordinary as well. The result points into `ty` and must not
  // outlive it.
  if (last == nullptr || last->args_kind != parse::PathSegment::Args::Angle || last->args.size() != 1) return nullptr;
  const parse::GenericArg& arg = last->args[0];
  if (arg.kind != parse::GenericArg::Kind::Type || arg.ty.empty()) return nullptr;
  return &arg.ty[0];
}

bool type_is_option(const Type& ty) { return type_parameter_of_option(ty) != nullptr; }

// Strips one layer: `Option<Option<E>>` gives `Option<E>`, and any other type comes back whole.
// open_from_impl's parameter gets this type, so from_initializer has to put the `Some` back.
TokenStream unoptional_type(const Type& ty) {
  const Type* inner = type_parameter_of_option(ty);
  TokenStream out;
  tokens::append(out, (inner != nullptr ? *inner : ty).range);
  return out;
}

void write_impl_attrs(Builder& b) {
  // The builder's span applies to whatever is written next, so the caller's is put back
  // afterwards.
  core::Span saved = b.span();
  b.set_span(kCallSite).code("#[allow(unused_qualifications)] #[automatically_derived]");
  b.set_span(saved);
}

void write_error_impl(Builder& out, const Token& ident, const parse::Generics& generics,
                      const emit::SplitGenerics& split, InferredBounds& error_bounds, TokenStream methods) {
  // The Error trait requires Debug and Display, which a generic type may have only for some
  // arguments; bounding `Self` makes the impl conditional instead of an error. Both bounds share
  // one entry, giving `Self: ::core::fmt::Debug + ::core::fmt::Display` after the field types'
  // predicates. They must be inserted before augment_where_clause runs below.
  if (generics.has_type_params()) {
    error_bounds.insert(tokens_of(out.ctx(), "Self"), trait_tokens(Trait::Debug));
    error_bounds.insert(tokens_of(out.ctx(), "Self"), trait_tokens(Trait::Display));
  }
  write_impl_attrs(out);
  out.code("impl").tokens(split.impl_generics).code(error_paths(out.ctx()).error).code("for").token(ident);
  out.tokens(split.ty_generics).tokens(error_bounds.augment_where_clause(generics));
  out.code("{").tokens(methods).code("}");
}

// The text differs from plain `Self`, so this stays a predicate of its own even when
// write_error_impl adds its bounds. Call it before write_error_impl, which prints them.
void require_own_display(core::Ctx& ctx, InferredBounds& error_bounds) {
  error_bounds.insert(tokens_of(ctx, "for<'workaround> Self"), trait_tokens(Trait::Display));
}

const Field* transparent_field(core::Ctx& ctx, const Vec<Field>& fields) {
  if (fields.empty()) {
    ctx.fail(core::kUnreachable);
    return nullptr;
  }
  return &fields.front();
}

void write_use_provide(Builder& b) { b.code("use flubbox::__private::FlubboxProvide as _;"); }

// Leaves the function's brace open for the caller to close. The import is what lets the
// `.as_dyn_error()` calls in the body resolve.
void open_source_fn(Builder& b) {
  b.code("fn source(&self) -> ::core::option::Option<&(dyn").code(error_paths(b.ctx()).error);
  b.code("+ 'static)> { use flubbox::__private::AsDynError as _;");
}

// A transparent field is bounded by its type as written, without `'static`. A source field loses
// its option first, so `Option<T>` yields `T: std::error::Error + 'static`, as the returned `dyn
// Error + 'static` demands.
void bound_source(core::Ctx& ctx, InferredBounds& error_bounds, const Field& field, bool transparent) {
  if (!field.uses_type_param) return;
  if (transparent) {
    error_bounds.insert(field.ty->range, error_bound(ctx, false));
  } else {
    error_bounds.insert(unoptional_type(*field.ty), error_bound(ctx, true));
  }
}

void write_as_dyn_error(Builder& b, const Field& source) {
  // The `?` leaves the generated `source` with None when the field is None, before the surrounding
  // `Some(` is built; `as_ref` keeps the value from being moved out of `self`.
  if (type_is_option(*source.ty)) b.set_span(member_span(source.member)).code(".as_ref()?");
  b.set_span(source.source_span()).code(".as_dyn_error()");
  b.set_span(kCallSite);
}

void write_transparent_source(Builder& b, tokens::TokRange place) {
  b.code(error_paths(b.ctx()).error).code("::source(").tokens(place).code(".as_dyn_error())");
}

// `self` and the request share one lifetime, so that references to fields can be handed to the
// request. The function's brace is left open.
void open_provide_fn(Builder& b) {
  b.code("fn provide<'_request>(&'_request self, request: &mut").code(error_paths(b.ctx()).request);
  b.code("<'_request>) {");
}

Provide provide_decision(ProvideItem item, const Field* source, const Field* backtrace) {
  if (backtrace == nullptr) return Provide::Nothing;
  if (source == nullptr) return Provide::Backtrace;
  if (source->member == backtrace->member) return Provide::Source;
  // Comes after the same-member test, so a source that is itself marked `#[backtrace]` is still
  // Source. With a separate marked field, an enum arm gets Backtrace where a struct gets
  // SourceThenBacktrace.
  if (item == ProvideItem::EnumArm && backtrace->attrs.backtrace != nullptr) return Provide::Backtrace;
  return Provide::SourceThenBacktrace;
}

// The `flubbox_provide` method resolves only where write_use_provide has been written earlier in
// the same scope. A None source is skipped.
void write_source_provide(Builder& b, const Field& source, tokens::TokRange place, const Token& request) {
  if (type_is_option(*source.ty)) {
    b.code("if let ::core::option::Option::Some(source) =").tokens(place);
    b.code("{ source.flubbox_provide(").token(request).code("); }");
  } else {
    b.tokens(place).code(".flubbox_provide(").token(request).code(");");
  }
}

// For `Option<Backtrace>` this is the span of the inner `Backtrace`. It keeps that location but
// resolves names at the call site, where the generated bindings live.
core::Span backtrace_value_span(core::Ctx& ctx, const Field& backtrace) {
  const Type* inner = type_parameter_of_option(*backtrace.ty);
  const tokens::TokRange ty = (inner != nullptr ? *inner : *backtrace.ty).range;
  return ty.empty() ? kCallSite : ctx.resolved_at_call_site(ty[0].span);
}

// For an option, `place` must hold at least one token, since its first span is read. The result is
// `if let ::core::option::Option::Some(backtrace) = place { request.provide_ref::<...>(backtrace);
// }`; the inner binding shadows the outer one.
void write_backtrace_provide(Builder& b, const Field& backtrace, tokens::TokRange place, const Token& request) {
  b.set_span(kCallSite);
  const bool option = type_is_option(*backtrace.ty);
  if (option) b.code("if let ::core::option::Option::Some(backtrace) =").tokens(place).code("{");
  b.token(request).code(".provide_ref::<").code(error_paths(b.ctx()).backtrace).code(">(");
  if (option) {
    // The binding points where `place` does.
    b.set_span(place.front().span).code("backtrace").set_span(kCallSite).code("); }");
  } else {
    b.tokens(place).code(");");
  }
}

void bound_display_fields(InferredBounds& display_bounds, const Attrs& attrs, const Vec<Field>& fields) {
  if (attrs.transparent) {
    if (!fields.empty() && fields[0].uses_type_param)
      display_bounds.insert(fields[0].ty->range, trait_tokens(Trait::Display));
    return;
  }
  if (!attrs.display) return;
  // A pair of index 0 and Debug, on a field of type T, adds `T: ::core::fmt::Debug`. Fields that
  // mention no type parameter need no predicate, and repeated pairs collapse in insert().
  for (const auto [index, trait] : attrs.display->implied_trait_bounds) {
    if (index < fields.size() && fields[index].uses_type_param)
      display_bounds.insert(fields[index].ty->range, trait_tokens(trait));
  }
}

void write_display_impl_head(Builder& b, const Token& ident, const parse::Generics& generics,
                             const emit::SplitGenerics& split, const InferredBounds& display_bounds) {
  // The clause is a temporary that lives until the call returns, long enough for the range viewing
  // it. The other overload takes a ready clause, as fallback does.
  write_display_impl_head(b, ident, split, display_bounds.augment_where_clause(generics));
}

void write_display_impl_head(Builder& b, const Token& ident, const emit::SplitGenerics& split,
                             tokens::TokRange where_clause) {
  write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics).code("::core::fmt::Display for").token(ident);
  b.tokens(split.ty_generics).tokens(where_clause);
}

// The name `__formatter` must match the one used by write_transparent_fmt and
// write_format_string_display.
void open_fmt_fn(Builder& b) {
  b.code("fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {");
}

bool uses_as_display(const Attrs& attrs) { return attrs.display && !attrs.display->as_display.empty(); }

void write_use_as_display(Builder& b) { b.code("use flubbox::__private::AsDisplay as _;"); }

void write_transparent_fmt(Builder& b, tokens::TokRange place) {
  b.code("::core::fmt::Display::fmt(").tokens(place).code(", __formatter)");
}

namespace {

void write_format_string_display(Builder& b, const Display& d) {
  // write_str prints the literal as it stands, so no arguments are emitted on this path.
  if (!d.needs_formatting) {
    b.code("__formatter.write_str(").token(d.format_string).code(")");
    return;
  }
  b.code("::core::write!(__formatter,").token(d.format_string).tokens(d.arg_tokens);
  // The implicit arguments point at the format string; a comma goes before
  // each unless the user's arguments end with one.
  const core::Span saved = b.span();
  b.set_span(d.format_string.span);
  const Token* last = tokens::last_tree(d.arg_tokens);
  bool pending_comma = last && last->is_punct(',');
  size_t shown = 0;  // into d.as_display, a subsequence of the names
  // The list is flat: a name, then its value. With names a, b, c and only b in as_display, `shown`
  // stays 0 at a, b gets `.as_display()` and moves it to 1, and c finds the list used up. This
  // single pass relies on both lists having the same order.
  for (size_t i = 0; i + 1 < d.implicit_args.size(); i += 2) {
    const Token& name = d.implicit_args[i];
    if (!pending_comma) b.code(",");
    pending_comma = false;
    b.token(name).code("=").token(d.implicit_args[i + 1]);
    if (shown < d.as_display.size() && d.as_display[shown].text == name.text) {
      b.code(".as_display()");
      ++shown;
    }
  }
  b.set_span(saved).code(")");
}

}  // namespace

void write_display(Builder& b, const Display& d) {
  switch (d.kind) {
    case Display::Kind::FormatString:
      write_format_string_display(b, d);
      return;
  }
}

TokenStream display_tokens(core::Ctx& ctx, const Display& d) {
  Builder b(ctx);
  write_display(b, d);
  return b.take();
}

// Only the user's own where clause is written, since moving a value into the type needs no
// inferred bound. The parameter must stay named `source`, which from_initializer refers to.
void open_from_impl(Builder& b, const Token& ident, const emit::SplitGenerics& split, const TokenStream& from_ty) {
  write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics).code("::core::convert::From<").tokens(from_ty);
  b.code("> for").token(ident).tokens(split.ty_generics).tokens(split.where_clause);
  b.code("{ #[allow(deprecated)] fn from(source:").tokens(from_ty).code(") -> Self {");
}

// Braced for tuple shapes too (`{ 0: source, }`). The `source` here names
// the parameter of the generated `from`, so both carry the call-site span.
TokenStream from_initializer(core::Ctx& ctx, const Field& from_field, const Field* backtrace_field) {
  Builder b(ctx);
  b.open(tokens::Delim::Brace);
  b.tokens(member_tokens(ctx, from_field.member));
  if (type_is_option(*from_field.ty)) {
    b.code(": ::core::option::Option::Some(source),");
  } else {
    b.code(": source,");
  }
  if (backtrace_field != nullptr) {
    b.tokens(member_tokens(ctx, backtrace_field->member));
    // The capture points at the field's type, where a failed bound of
    // `capture` or of the conversion belongs.
    b.code(":").set_span(backtrace_value_span(ctx, *backtrace_field));
    // `From::from` is the identity for a plain backtrace and also converts into wrappers such as
    // `Arc<Backtrace>`. Either branch leaves one parenthesis open, which the text after the path
    // closes.
    if (type_is_option(*backtrace_field->ty)) {
      b.code("::core::option::Option::Some(");
    } else {
      b.code("::core::convert::From::from(");
    }
    b.code(error_paths(ctx).backtrace).code("::capture())").set_span(kCallSite).code(",");
  }
  b.close();
  return b.take();
}

}  // namespace fb::codegen
