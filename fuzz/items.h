// The derive inputs in a Rust file, for the fuzz targets and the tests that
// run the engine over the fixtures.
#pragma once

#include <utility>
#include <vector>

#include "syntax/token.h"

namespace fuzz {

using fb::syntax::Delim;
using fb::syntax::Token;
using fb::syntax::TokenStream;

// The structs, enums and unions of a file, each with its attributes but
// without its #[derive] ones: at the top level and in inline modules.
inline std::vector<TokenStream> derive_items(const TokenStream& file) {
  std::vector<TokenStream> found;
  std::vector<std::pair<const Token*, const Token*>> todo{{file.data(), file.data() + file.size()}};
  while (!todo.empty() && found.size() < 32) {
    auto [t, end] = todo.back();
    todo.pop_back();
    while (t < end) {
      std::vector<const Token*> attrs;
      while (end - t >= 2 && t->is_punct('#') && t[1].is_group(Delim::Bracket)) {
        attrs.push_back(t);
        t += 1 + t[1].tree_size();
      }
      const Token* body = t;
      if (t < end && t->is_ident("pub")) {
        ++t;
        if (t < end && t->is_group(Delim::Paren)) t = fb::syntax::next_tree(t);
      }
      if (t < end && t->is_ident("mod") && end - t >= 3 && t[2].is_group(Delim::Brace)) {
        todo.emplace_back(t + 3, t + 3 + t[2].len);
        t = fb::syntax::next_tree(t + 2);
        continue;
      }
      if (t < end && (t->is_ident("struct") || t->is_ident("enum") || t->is_ident("union"))) {
        const Token* last = t;
        while (last < end && !last->is_group(Delim::Brace) && !last->is_punct(';')) last = fb::syntax::next_tree(last);
        if (last < end) last = fb::syntax::next_tree(last);
        TokenStream item;
        for (const Token* a : attrs) {
          if (a[1].len > 0 && a[2].is_ident("derive")) continue;
          fb::syntax::append(item, a, a + 1 + a[1].tree_size());
        }
        fb::syntax::append(item, body, last);
        found.push_back(std::move(item));
        t = last;
        continue;
      }
      t = t < end ? fb::syntax::next_tree(t) : end;
    }
  }
  return found;
}

}  // namespace fuzz
