#include "expand.h"

namespace fb {

// TODO(codegen): stub.
syntax::TokenStream impl_struct(Struct) { return {}; }

}  // namespace fb
