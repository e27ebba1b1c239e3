// Test helpers for code generation: printing that ignores how punctuation
// happened to be spaced, so generated tokens compare with lexed text.
#pragma once

#include <string>
#include <vector>

#include "emit/printer.h"
#include "tokens/token.h"

namespace fb::testing {

// The spacing the lexer gives: a punctuation character is joint exactly
// when another one follows it directly in the same group; `'` always joins
// the identifier after it.
inline tokens::TokenStream canonical(tokens::TokenStream s) {
  std::vector<bool> last_in_group(s.size(), false);
  for (size_t j = 0; j < s.size(); ++j)
    if (s[j].is_group() && s[j].len > 0) last_in_group[j + s[j].len] = true;
  for (size_t i = 0; i < s.size(); ++i) {
    tokens::Token& t = s[i];
    if (!t.is_punct()) continue;
    bool next_is_punct = !last_in_group[i] && i + 1 < s.size() && s[i + 1].is_punct() && !s[i + 1].is_punct('\'');
    t.spacing = t.is_punct('\'') || next_is_punct ? tokens::Spacing::Joint : tokens::Spacing::Alone;
  }
  return s;
}

inline std::string canonical_print(const tokens::TokenStream& s) { return std::string(emit::print(canonical(s))); }
inline std::string canonical_print(tokens::TokRange r) {
  return canonical_print(tokens::TokenStream(r.begin(), r.end()));
}

}  // namespace fb::testing
