// The trait bounds inferred for field types that mention the item's type
// parameters, and the where clause that carries them.
#pragma once

#include "base/string_map.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::codegen {

class InferredBounds {
 public:
  // Bounds type `ty` by `bound` (a trait's path: trait_tokens), unless it
  // already is.
  void insert(tokens::TokRange ty, const tokens::TokenStream& bound);
  // The item's where clause extended by one predicate per constrained type;
  // nothing at all when there is nothing to print.
  tokens::TokenStream augment_where_clause(const parse::Generics& generics) const;

 private:
  // One constrained type, with its bounds in first-insertion order. Types
  // and bounds are told apart by their printed text.
  struct Entry {
    tokens::TokenStream ty;
    Vec<tokens::TokenStream> bounds;
    StringMap seen;  // the bounds' texts
  };
  Vec<Entry> entries_;  // in the order their types were first inserted
  StringMap by_type_;   // the types' texts, to the index of their entry
};

}  // namespace fb::codegen
