// The three pieces an impl header takes from an item's generics.
#pragma once

#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::emit {

// `<'a: 'b, T: Clone, const N: usize>`: parameters with bounds, without
// defaults; nothing when there are no parameters.
void write_impl_generics(tokens::TokenStream& out, const parse::Generics& g);
// `<'a, T, N>`; nothing when there are no parameters.
void write_ty_generics(tokens::TokenStream& out, const parse::Generics& g);
// `where` and the predicates as written (trailing comma kept); nothing when
// there is no where clause or it has no predicates.
void write_where_clause(tokens::TokenStream& out, const parse::Generics& g);

// The three at once.
struct SplitGenerics {
  tokens::TokenStream impl_generics;
  tokens::TokenStream ty_generics;
  tokens::TokenStream where_clause;
};
SplitGenerics split_generics(const parse::Generics& g);

}  // namespace fb::emit
