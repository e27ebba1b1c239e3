#include "driver/expand.h"

#include "codegen/codegen.h"
#include "codegen/expand_detail.h"
#include "model/ast.h"
#include "emit/builder.h"
#include "valid/valid.h"

namespace fb {

using syntax::Builder;
using syntax::TokenStream;

syntax::TokenStream derive(syntax::Ctx& ctx, const syntax::DeriveInput& node) {
  syntax::Result<TokenStream> out = try_expand(ctx, node);
  if (out.ok()) return fb::move(*out);
  if (out.error().internal) {
    ctx.fail(out.error().message);
    return {};
  }
  return fallback(ctx, node, out.error());
}

syntax::Result<TokenStream> try_expand(syntax::Ctx& ctx, const syntax::DeriveInput& node) {
  FB_ASSIGN(Input input, Input::from_syntax(ctx, node));
  FB_TRY(input.validate());
  return input.kind == Input::Kind::Struct ? impl_struct(ctx, input.s) : impl_enum(ctx, input.e);
}

// The error, then an empty Error impl and a Display impl that never runs,
// so that uses of the type elsewhere do not fail a second time. The Error
// impl holds only when the type is Debug, which the higher-ranked predicate
// asks for without making the impl itself an error when it is not.
syntax::TokenStream fallback(syntax::Ctx& ctx, const syntax::DeriveInput& node, const syntax::Error& error) {
  const syntax::Generics& g = node.generics;
  detail::SplitGenerics split = detail::split_generics(g);

  TokenStream out;
  syntax::write_compile_error(ctx, out, error);

  Builder b(ctx);
  detail::write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics);
  b.code("std::error::Error for").token(*node.ident).tokens(split.ty_generics).code("where");
  for (const syntax::WherePredicate& p : g.predicates) b.tokens(p.range).code(",");
  b.code("for<'workaround>").token(*node.ident).tokens(split.ty_generics).code(": ::core::fmt::Debug, {}");

  detail::write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics);
  b.code("::core::fmt::Display for").token(*node.ident).tokens(split.ty_generics).tokens(split.where_clause);
  b.code("{ fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {");
  b.code("::core::unreachable!() } }");
  syntax::append(out, b.take());
  return out;
}

}  // namespace fb
