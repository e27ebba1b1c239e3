#include "generics.h"

namespace fb {

// TODO(codegen): stubs.
ParamsInScope::ParamsInScope(const syntax::Generics&) {}
bool ParamsInScope::intersects(const syntax::Type&) const { return false; }
void crawl(const ParamsInScope&, const syntax::Type&, bool&) {}
void InferredBounds::insert(const syntax::TokenStream&, const syntax::TokenStream&) {}
void InferredBounds::insert(const syntax::TokenStream&, Trait) {}
void InferredBounds::insert(const syntax::Type&, const syntax::TokenStream&) {}
void InferredBounds::insert(const syntax::Type&, Trait) {}
syntax::TokenStream InferredBounds::augment_where_clause(const syntax::Generics&) const { return {}; }

}  // namespace fb
