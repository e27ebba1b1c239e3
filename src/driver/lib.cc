/*
 * Parses the item and passes it to derive; when parsing fails there is no DeriveInput to build
 * impls from, so the compile error is the whole output.
 */
#include "driver/lib.h"

#include "driver/expand.h"
#include "emit/compile_error.h"
#include "parse/parse.h"

namespace fb {

syntax::TokenStream derive_error(syntax::Ctx& ctx, const syntax::TokenStream& input) {
  syntax::Result<syntax::DeriveInput> node = syntax::parse_derive_input(input);
  if (!node.ok()) {
    syntax::TokenStream out;
    syntax::write_compile_error(ctx, out, node.error());
    return out;
  }
  return derive(ctx, *node);
}

}  // namespace fb
