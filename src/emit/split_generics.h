// The three pieces an impl header takes from an item's generics.
#pragma once

#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::syntax {

// `<'a: 'b, T: Clone, const N: usize>`: parameters with bounds, without
// defaults; nothing when there are no parameters.
void write_impl_generics(TokenStream& out, const Generics& g);
// `<'a, T, N>`; nothing when there are no parameters.
void write_ty_generics(TokenStream& out, const Generics& g);
// `where` and the predicates as written (trailing comma kept); nothing when
// there is no where clause or it has no predicates.
void write_where_clause(TokenStream& out, const Generics& g);

// The three at once.
struct SplitGenerics {
  TokenStream impl_generics;
  TokenStream ty_generics;
  TokenStream where_clause;
};
SplitGenerics split_generics(const Generics& g);

}  // namespace fb::syntax
