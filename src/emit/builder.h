// Output token streams from templates.
//
//   Builder b(ctx);
//   b.code("impl").tokens(impl_generics).code("::core::fmt::Display for").ident(ty);
//   b.code("{ fn fmt(&self) {").tokens(body).code("} }");
//
// `code` lexes a small template language: identifiers, lifetimes ('a),
// punctuation (characters written together are joint, the last of a run
// alone, `'` never joins the character before it), and the delimiters
// ( ) [ ] { }, which may open in one call and close in a later one. Template
// text is a string literal (`Template`): tokens point into it, and its
// address and length name its lexed tokens for good. Every token
// written by `code`, group delimiters included, takes the current span;
// `self` takes it with the call site's name resolution (it is always the
// receiver of a generated method, so macro hygiene must not separate it).
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "tokens/token.h"

namespace fb::emit {

// The text of a template: a string literal. It converts from a constant
// character array only, so that neither a pointer nor a slice into a
// buffer whose bytes may change can stand for one (the template table
// would hand back the tokens of the old bytes); builds with asserts check
// that a template's bytes are those first lexed at its address.
class Template {
 public:
  template <size_t N>
  constexpr Template(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT: implicit on purpose
  template <size_t N>
  Template(char (&)[N]) = delete;  // a buffer, not a literal

  constexpr Str text() const { return text_; }

 private:
  Str text_;
};

class Builder {
 public:
  explicit Builder(core::Ctx& ctx, core::Span span = core::kCallSite) : ctx_(ctx), span_(span) {}

  core::Ctx& ctx() const { return ctx_; }
  core::Span span() const { return span_; }
  Builder& set_span(core::Span s) { span_ = s; return *this; }

  Builder& code(Template t);
  Builder& tokens(tokens::TokRange trees) { tokens::append(out_, trees); return *this; }
  Builder& token(const tokens::Token& t) { out_.push_back(t); return *this; }
  // An identifier with the given text (copied into the context), optionally raw.
  Builder& ident(Str text, core::Span span, bool raw = false);
  Builder& ident(Str text) { return ident(text, span_); }
  Builder& open(tokens::Delim d);  // opens a group with the current span
  Builder& close();                // closes the innermost open group

  // The built stream; a group still open is closed at its end.
  tokens::TokenStream take();

 private:
  core::Ctx& ctx_;
  core::Span span_;
  tokens::TokenStream out_;
  Vec<size_t> open_;
};

}  // namespace fb::emit
