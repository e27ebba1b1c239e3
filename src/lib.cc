#include "lib.h"

namespace fb {

syntax::TokenStream derive_error(const syntax::TokenStream&) { return {}; }

}  // namespace fb
