#include "driver/expand.h"

#include "codegen/codegen.h"
#include "emit/compile_error.h"
#include "model/ast.h"
#include "parse/parse.h"
#include "valid/valid.h"

namespace fb {

using syntax::TokenStream;

TokenStream derive_error(syntax::Ctx& ctx, const TokenStream& input) {
  syntax::Result<syntax::DeriveInput> node = syntax::parse_derive_input(input);
  if (!node.ok()) {
    TokenStream out;
    syntax::write_compile_error(ctx, out, node.error());
    return out;
  }
  return derive(ctx, *node);
}

TokenStream derive(syntax::Ctx& ctx, const syntax::DeriveInput& node) {
  syntax::Result<TokenStream> out = try_expand(ctx, node);
  if (out.ok()) return fb::move(*out);
  if (out.error().internal) {
    ctx.fail(out.error().message);
    return {};
  }
  return codegen::fallback(ctx, node, out.error());
}

syntax::Result<TokenStream> try_expand(syntax::Ctx& ctx, const syntax::DeriveInput& node) {
  FB_ASSIGN(Input input, Input::from_syntax(ctx, node));
  FB_TRY(validate(input));
  return input.kind == Input::Kind::Struct ? codegen::impl_struct(ctx, input.s) : codegen::impl_enum(ctx, input.e);
}

}  // namespace fb
