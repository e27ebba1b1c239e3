/*
 * Runs an expansion from tokens to generated impls. A parse failure yields just a compile error,
 * as there is no item to write impls for; later input errors go through the fallback, which needs
 * the parsed node.
 */
#include "driver/expand.h"

#include "codegen/codegen.h"
#include "emit/compile_error.h"
#include "model/input.h"
#include "parse/parse.h"
#include "valid/valid.h"

namespace fb::driver {

using tokens::TokenStream;
using model::Input;
using valid::validate;

TokenStream derive_error(core::Ctx& ctx, const TokenStream& input) {
  core::Result<parse::DeriveInput> node = parse::parse_derive_input(input);
  if (!node.ok()) {
    TokenStream out;
    emit::write_compile_error(ctx, out, node.error());
    return out;
  }
  return derive(ctx, *node);
}

TokenStream derive(core::Ctx& ctx, const parse::DeriveInput& node) {
  core::Result<TokenStream> out = try_expand(ctx, node);
  if (out.ok()) return fb::move(*out);
  // Internal errors must be caught before the fallback, or they would be reported as the user's
  // mistake.
  if (out.error().internal) {
    ctx.fail(out.error().message);
    return {};
  }
  return codegen::fallback(ctx, node, out.error());
}

core::Result<TokenStream> try_expand(core::Ctx& ctx, const parse::DeriveInput& node) {
  FB_ASSIGN(Input input, Input::from_syntax(ctx, node));
  // Must precede code generation, which relies on validated input, such as a transparent item
  // having its one field.
  FB_TRY(validate(input));
  return input.kind == Input::Kind::Struct ? codegen::impl_struct(ctx, input.s) : codegen::impl_enum(ctx, input.e);
}

}  // namespace fb::driver
