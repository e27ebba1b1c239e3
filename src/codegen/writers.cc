/*
 * Turns pieces of the model into output tokens: members, formatting trait paths and the formatting
 * call of a display. Each write function appends to a stream or builder that the caller owns, and
 * the matching tokens function wraps it to return a fresh stream.
 */
#include "codegen/writers.h"

#include "tokens/literal.h"

namespace fb {

using syntax::Spacing;
using syntax::TokenStream;

void write_member(syntax::Ctx& ctx, TokenStream& out, const Member& m) {
  if (m.named) {
    out.push_back(m.ident);
  } else {
    out.push_back(syntax::make_index_literal(ctx, m.index, m.span));
  }
}

TokenStream member_tokens(syntax::Ctx& ctx, const Member& m) {
  TokenStream out;
  write_member(ctx, out, m);
  return out;
}

void write_trait(TokenStream& out, Trait t) {
  auto path_sep = [&out] {
    // The first colon is joint so that the pair reads as one `::`.
    out.push_back(syntax::make_punct(':', Spacing::Joint, syntax::kCallSite));
    out.push_back(syntax::make_punct(':', Spacing::Alone, syntax::kCallSite));
  };
  path_sep();
  out.push_back(syntax::make_ident("core", syntax::kCallSite));
  path_sep();
  out.push_back(syntax::make_ident("fmt", syntax::kCallSite));
  path_sep();
  out.push_back(syntax::make_ident(trait_name(t), syntax::kCallSite));
}

TokenStream trait_tokens(Trait t) {
  TokenStream out;
  write_trait(out, t);
  return out;
}

void write_display(syntax::Builder& b, const Display& d) {
  if (!d.needs_formatting) {
    b.code("__formatter.write_str(").token(d.format_string).code(")");
    return;
  }
  // No comma is written before `arg_tokens`, so when not empty they must bring their own leading
  // one.
  b.code("::core::write!(__formatter,").token(d.format_string).tokens(d.arg_tokens);
  // The implicit arguments point at the format string; a comma goes before
  // each unless the user's arguments end with one.
  const syntax::Span saved = b.span();
  b.set_span(d.format_string.span);
  const syntax::Token* last = syntax::last_tree(d.arg_tokens);
  // Only the first implicit argument can reuse the user's trailing comma: after `, x,` the names a
  // and b give `, x, a = …, b = …`, while after `, x` both get a comma.
  bool pending_comma = last && last->is_punct(',');
  for (const ImplicitArg& a : d.implicit_args) {
    if (!pending_comma) b.code(",");
    pending_comma = false;
    b.token(a.name).code("=").token(a.local);
    if (a.as_display) b.code(".as_display()");
  }
  b.set_span(saved).code(")");
}

TokenStream display_tokens(syntax::Ctx& ctx, const Display& d) {
  syntax::Builder b(ctx);
  write_display(b, d);
  return b.take();
}

}  // namespace fb
