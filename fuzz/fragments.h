// Macro fragments written into source text: `$(...)` stands for the
// invisible group in which the compiler hands over what a `$x:ty`,
// `$x:expr`, `$x:literal`, `$x:lifetime`, `$x:path`, `$x:vis` or `$x:meta`
// fragment took.
// Shared by the structure-aware fuzz target and the parser tests.
#pragma once

#include "tokens/token.h"

namespace fuzz {

// `tokens` with each `$(...)` made an invisible group of the parentheses'
// contents, at any depth: `W<$(5)>` is `W<$n>` after `$n:literal` took 5.
// Other groups keep their delimiters and spans.
inline fb::tokens::TokenStream fragments(const fb::tokens::Token* begin, const fb::tokens::Token* end) {
  using fb::tokens::Delim;
  fb::tokens::TokenStream out;
  for (const fb::tokens::Token* t = begin; t < end; t = fb::tokens::next_tree(t)) {
    const bool fragment = t->is_punct('$') && t + 1 < end && t[1].is_group(Delim::Paren);
    if (fragment) ++t;
    if (!t->is_group()) {
      out.push_back(*t);
      continue;
    }
    const fb::tokens::TokenStream inner = fragments(t + 1, t + 1 + t->len);
    const size_t at = out.size();
    fb::tokens::push_group(out, fragment ? Delim::None : t->delim, inner, t->span);
    if (!fragment) {
      out[at].open = t->open;
      out[at].close = t->close;
    }
  }
  return out;
}
inline fb::tokens::TokenStream fragments(const fb::tokens::TokenStream& s) {
  return fragments(s.data(), s.data() + s.size());
}

}  // namespace fuzz
