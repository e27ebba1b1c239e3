// Tokens for pieces of the model: a member, a display attribute's call, a
// formatting trait. Only code generation writes output tokens.
#pragma once

#include "emit/builder.h"
#include "format/trait.h"
#include "model/ast.h"
#include "tokens/token.h"

namespace fb {

// A named member as its identifier, a positional one as an unsuffixed
// integer literal; with the member's span.
void write_member(syntax::Ctx& ctx, syntax::TokenStream& out, const Member& m);
syntax::TokenStream member_tokens(syntax::Ctx& ctx, const Member& m);

// `::core::fmt::$name`, call-site span.
void write_trait(syntax::TokenStream& out, Trait t);
syntax::TokenStream trait_tokens(Trait t);

// `::core::write!(__formatter, $format_string $arg_tokens)` or
// `__formatter.write_str($format_string)`.
void write_display(syntax::Builder& b, const Display& d);
syntax::TokenStream display_tokens(syntax::Ctx& ctx, const Display& d);

}  // namespace fb
