/*
 * Parses the item and hands it to derive; a parse failure is instead written into the returned
 * tokens as a compile error.
 */
#include "lib.h"

#include "expand.h"
#include "syntax/builder.h"
#include "syntax/parse.h"

namespace fb {

void unreachable() { throw InternalError{"internal error: entered unreachable code"}; }

syntax::TokenStream derive_error(const syntax::TokenStream& input) {
  syntax::Result<syntax::DeriveInput> node = syntax::parse_derive_input(input);
  if (!node.ok()) {
    syntax::TokenStream out;
    syntax::write_compile_error(out, node.error());
    return out;
  }
  return derive(*node);
}

}  // namespace fb
