#include "codegen/codegen.h"
#include "codegen/shared.h"
#include "emit/builder.h"
#include "emit/compile_error.h"
#include "emit/split_generics.h"

namespace fb::codegen {

// The error, then an empty Error impl and a Display impl that never runs,
// so that uses of the type elsewhere do not fail a second time. The Error
// impl holds only when the type is Debug, which the higher-ranked predicate
// asks for without making the impl itself an error when it is not.
TokenStream fallback(core::Ctx& ctx, const parse::DeriveInput& node, const core::Error& error) {
  const parse::Generics& g = node.generics;
  emit::SplitGenerics split = emit::split_generics(g);

  TokenStream out;
  emit::write_compile_error(ctx, out, error);

  Builder b(ctx);
  write_impl_attrs(b);
  b.code("impl").tokens(split.impl_generics);
  b.code(codegen::error_paths(ctx).error).code("for").token(*node.ident).tokens(split.ty_generics).code("where");
  for (const parse::WherePredicate& p : g.predicates) b.tokens(p.range).code(",");
  b.code("for<'workaround>").token(*node.ident).tokens(split.ty_generics).code(": ::core::fmt::Debug, {}");

  write_display_impl_head(b, *node.ident, split, split.where_clause);
  b.code("{");
  open_fmt_fn(b);
  b.code("::core::unreachable!() } }");
  tokens::append(out, b.take());
  return out;
}

}  // namespace fb::codegen
