// The three pieces an impl header takes from an item's generics.
#pragma once

#include "tokens/token.h"
#include "parse/tree.h"

namespace fb::syntax {

// `<'a: 'b, T: Clone, const N: usize>`: parameters with bounds, without
// defaults; nothing when there are no parameters.
void write_impl_generics(TokenStream& out, const Generics& g);
// `<'a, T, N>`; nothing when there are no parameters.
void write_ty_generics(TokenStream& out, const Generics& g);
// `where` and the predicates as written (trailing comma kept); nothing when
// there is no where clause or it has no predicates.
void write_where_clause(TokenStream& out, const Generics& g);

}  // namespace fb::syntax
