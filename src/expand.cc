#include "expand.h"

#include <type_traits>
#include <variant>

#include "expand_detail.h"
#include "syntax/builder.h"

namespace fb {

using syntax::Builder;
using syntax::TokenStream;

syntax::TokenStream derive(const syntax::DeriveInput& node) {
  syntax::Result<TokenStream> out = try_expand(node);
  if (out.ok()) return std::move(*out);
  return fallback(node, out.error());
}

syntax::Result<TokenStream> try_expand(const syntax::DeriveInput& node) {
  FB_ASSIGN(Input input, Input::from_syntax(node));
  FB_TRY(input.validate());
  return std::visit(
      [](auto& item) -> TokenStream {
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, Struct>) {
          return impl_struct(std::move(item));
        } else {
          return impl_enum(std::move(item));
        }
      },
      input.v);
}

// The error, then an empty Error impl and a Display impl that never runs,
// so that uses of the type elsewhere do not fail a second time. The Error
// impl holds only when the type is Debug, which the higher-ranked predicate
// asks for without making the impl itself an error when it is not.
syntax::TokenStream fallback(const syntax::DeriveInput& node, const syntax::Error& error) {
  const syntax::Generics& g = node.generics;
  detail::SplitGenerics split = detail::split_generics(g);

  TokenStream out;
  syntax::write_compile_error(out, error);

  Builder b;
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
