// The trait bounds inferred for field types that mention the item's type
// parameters, and the where clause that carries them.
#pragma once

#include "base/map.h"
#include "base/string.h"
#include "format/trait.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb {

class InferredBounds {
 public:
  void insert(const syntax::TokenStream& ty, const syntax::TokenStream& bound);
  void insert(const syntax::TokenStream& ty, Trait bound);
  void insert(const syntax::Type& ty, const syntax::TokenStream& bound);
  void insert(const syntax::Type& ty, Trait bound);
  // The item's where clause extended by one predicate per constrained type;
  // nothing at all when there is nothing to print.
  syntax::TokenStream augment_where_clause(const syntax::Generics& generics) const;

 private:
  // One constrained type, with its bounds in first-insertion order. Types
  // and bounds are told apart by their printed text.
  struct Entry {
    syntax::TokenStream ty;
    Vec<syntax::TokenStream> bounds;
    Vec<String> printed;  // the bounds' texts: keys of `seen`
    StrMap seen;
  };
  Vec<Entry> entries_;      // in the order their types were first inserted
  Vec<String> type_texts_;  // keys of `by_type_`
  StrMap by_type_;
};

}  // namespace fb
