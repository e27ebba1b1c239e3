// Pieces that struct and enum expansion share: Option-typed fields, the body
// of a generated `from`, the `AsDisplay` import and the destructuring
// pattern of a display body.

#include "codegen/codegen.h"
#include "codegen/expand_detail.h"
#include "codegen/writers.h"
#include "emit/builder.h"
#include "emit/split_generics.h"

namespace fb {

using syntax::Builder;
using syntax::TokenStream;
using syntax::Type;

// `Option<T>` under any path (`std::option::Option<T>`, `my::Option<T>`):
// only the last segment counts, and it must hold exactly one type argument.
const Type* type_parameter_of_option(const Type& ty) {
  const syntax::PathSegment* last = syntax::last_segment_named(ty, "Option");
  if (last == nullptr || last->args_kind != syntax::PathSegment::Args::Angle || last->args.size() != 1) return nullptr;
  const syntax::GenericArg& arg = last->args[0];
  if (arg.kind != syntax::GenericArg::Kind::Type || arg.ty.empty()) return nullptr;
  return &arg.ty[0];
}

bool type_is_option(const Type& ty) { return type_parameter_of_option(ty) != nullptr; }

TokenStream unoptional_type(const Type& ty) {
  const Type* inner = type_parameter_of_option(ty);
  TokenStream out;
  syntax::append(out, (inner != nullptr ? *inner : ty).range);
  return out;
}

// `{ $from_member: source, $bt_member: <captured backtrace>, }`, braced for
// tuple shapes too (`{ 0: source, }`). The `source` here names the parameter
// of the generated `from`, so both carry the call-site span.
TokenStream from_initializer(syntax::Ctx& ctx, const Field& from_field, const Field* backtrace_field) {
  Builder b(ctx);
  b.open(syntax::Delim::Brace);
  b.tokens(member_tokens(ctx, from_field.member));
  if (type_is_option(*from_field.ty)) {
    b.code(": ::core::option::Option::Some(source),");
  } else {
    b.code(": source,");
  }
  if (backtrace_field != nullptr) {
    b.tokens(member_tokens(ctx, backtrace_field->member));
    if (type_is_option(*backtrace_field->ty)) {
      b.code(": ::core::option::Option::Some(");
    } else {
      b.code(": ::core::convert::From::from(");
    }
    b.code(codegen::error_paths(ctx).backtrace).code("::capture()),");
  }
  b.close();
  return b.take();
}

TokenStream use_as_display(syntax::Ctx& ctx, bool needs_as_display) {
  if (!needs_as_display) return {};
  Builder b(ctx);
  b.code("use flubbox::__private::AsDisplay as _;");
  return b.take();
}

// `{}` without fields, `{ a, b }` for named fields, `(_0, _1)` for
// positional ones; each binding keeps the span of its member.
TokenStream fields_pat(syntax::Ctx& ctx, const Vec<Field>& fields) {
  Builder b(ctx);
  if (fields.empty()) {
    b.code("{}");
    return b.take();
  }
  bool named = fields.front().member.named;
  b.open(named ? syntax::Delim::Brace : syntax::Delim::Paren);
  for (size_t i = 0; i < fields.size(); ++i) {
    const Member& m = fields[i].member;
    if (m.named != named) ctx.fail(syntax::kUnreachable);
    if (i != 0) b.code(",");
    codegen::write_binding(b, m);
  }
  b.close();
  return b.take();
}

namespace codegen {

const ErrorPaths& error_paths(const syntax::Ctx& ctx) {
  static constexpr ErrorPaths kStd = {"std::error::Error", "std::error::Request", "std::backtrace::Backtrace"};
  static constexpr ErrorPaths kCore = {"::core::error::Error", "::core::error::Request", "flubbox::__private::Backtrace"};
  return ctx.options().core_error ? kCore : kStd;
}

TokenStream error_bound(syntax::Ctx& ctx, bool is_static) {
  Builder b(ctx);
  b.code(error_paths(ctx).error);
  if (is_static) b.code("+ 'static");
  return b.take();
}

TokenStream tokens_of(syntax::Ctx& ctx, syntax::Template t) {
  Builder b(ctx);
  b.code(t);
  return b.take();
}

void open_from_impl(Builder& b, const syntax::Token& ident, const syntax::SplitGenerics& split, const TokenStream& from_ty) {
  write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics).code("::core::convert::From<").tokens(from_ty);
  b.code("> for").token(ident).tokens(split.ty_generics).tokens(split.where_clause);
  b.code("{ #[allow(deprecated)] fn from(source:").tokens(from_ty).code(") -> Self {");
}

void write_error_impl(Builder& out, const syntax::Token& ident, const syntax::Generics& generics,
                      const syntax::SplitGenerics& split, InferredBounds& error_bounds, TokenStream methods) {
  if (generics.has_type_params()) {
    error_bounds.insert(tokens_of(out.ctx(), "Self"), Trait::Debug);
    error_bounds.insert(tokens_of(out.ctx(), "Self"), Trait::Display);
  }
  write_impl_attrs(out);
  out.code("impl").tokens(split.impl_generics).code(error_paths(out.ctx()).error).code("for").token(ident);
  out.tokens(split.ty_generics).tokens(error_bounds.augment_where_clause(generics));
  out.code("{").tokens(methods).code("}");
}

void write_binding(Builder& b, const Member& m) {
  if (m.named) {
    b.token(m.ident);
  } else {
    String name = "_";
    name.append_uint(m.index);
    b.ident(name, m.span);
  }
}

Provide provide_decision(ProvideItem item, const Field* source, const Field* backtrace) {
  if (backtrace == nullptr) return Provide::Nothing;
  if (source == nullptr) return Provide::Backtrace;
  if (source->member == backtrace->member) return Provide::Source;
  if (item == ProvideItem::EnumArm && backtrace->attrs.backtrace != nullptr) return Provide::Backtrace;
  return Provide::SourceThenBacktrace;
}

void write_impl_attrs(Builder& b) {
  syntax::Span saved = b.span();
  b.set_span(syntax::kCallSite).code("#[allow(unused_qualifications)] #[automatically_derived]");
  b.set_span(saved);
}

}  // namespace codegen

}  // namespace fb
