#include "driver/expand.h"

#include "codegen/codegen.h"
#include "model/ast.h"
#include "valid/valid.h"

namespace fb {

using syntax::TokenStream;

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
