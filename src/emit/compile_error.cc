/*
 * Turns an error into tokens built apart, then appended after whatever `out` already holds.
 */
#include "emit/compile_error.h"

#include "emit/builder.h"
#include "tokens/literal.h"

namespace fb::emit {

using core::Ctx;
using core::Error;
using tokens::append;
using tokens::Delim;
using tokens::make_str_literal;
using tokens::TokenStream;

void write_compile_error(Ctx& ctx, TokenStream& out, const Error& e) {
  Builder b(ctx, e.start);
  b.code("::core::compile_error!");
  // The span changes before `open`, which uses the current one; `token` keeps the literal's own.
  b.set_span(e.end).open(Delim::Brace);
  b.token(make_str_literal(ctx, e.message, e.end));
  b.close();
  append(out, b.take());
}

}  // namespace fb::emit
