// An error as the compiler is to report it.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "tokens/token.h"

namespace fb::emit {

// `::core::compile_error! { "message" }`: the path and `!` carry the error's
// start span, the braces and the literal its end span.
void write_compile_error(core::Ctx& ctx, tokens::TokenStream& out, const core::Error& e);

}  // namespace fb::emit
