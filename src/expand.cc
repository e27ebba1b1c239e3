#include "expand.h"

namespace fb {

// TODO(driver): stub.
syntax::TokenStream derive(const syntax::DeriveInput&) { return {}; }
syntax::Result<syntax::TokenStream> try_expand(const syntax::DeriveInput&) { return syntax::TokenStream{}; }
syntax::TokenStream fallback(const syntax::DeriveInput&, const syntax::Error&) { return {}; }

}  // namespace fb
