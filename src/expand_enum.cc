#include "expand.h"

namespace fb {

// TODO(codegen): stub.
syntax::TokenStream impl_enum(Enum) { return {}; }

}  // namespace fb
