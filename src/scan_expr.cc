#include "scan_expr.h"

namespace fb {

// TODO(fmt): stub.
syntax::Status scan_expr(syntax::Cursor& input) { return input.error("unsupported expression"); }

}  // namespace fb
