// The derive inputs in a Rust file and their token records, for the
// structure-aware fuzz target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "core/context.h"
#include "tokens/token.h"

namespace fuzz {

using fb::tokens::Delim;
using fb::tokens::Token;
using fb::tokens::TokenStream;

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
        if (t < end && t->is_group(Delim::Paren)) t = fb::tokens::next_tree(t);
      }
      if (t < end && t->is_ident("mod") && end - t >= 3 && t[2].is_group(Delim::Brace)) {
        todo.emplace_back(t + 3, t + 3 + t[2].len);
        t = fb::tokens::next_tree(t + 2);
        continue;
      }
      if (t < end && (t->is_ident("struct") || t->is_ident("enum") || t->is_ident("union"))) {
        const Token* last = t;
        while (last < end && !last->is_group(Delim::Brace) && !last->is_punct(';')) last = fb::tokens::next_tree(last);
        if (last < end) last = fb::tokens::next_tree(last);
        TokenStream item;
        for (const Token* a : attrs) {
          if (a[1].len > 0 && a[2].is_ident("derive")) continue;
          fb::tokens::append(item, {a, a + 1 + a[1].tree_size()});
        }
        fb::tokens::append(item, {body, last});
        found.push_back(std::move(item));
        t = last;
        continue;
      }
      t = t < end ? fb::tokens::next_tree(t) : end;
    }
  }
  return found;
}

// The records of an input, owned.
struct Records {
  std::vector<fb_token> tokens;
  std::string text;
  fb_input input() const { return fb_input{tokens.data(), tokens.size(), text.data(), text.size()}; }
};

// Encodes `tokens` as the bridge hands an item over (with no input to copy
// from, so no origins); false when the encoder refuses them.
inline bool encode(const TokenStream& tokens, Records& out) {
  fb::core::Ctx ctx;
  fb_output encoded{};
  fb::String error;
  if (!fb::abi::encode(ctx, tokens, fb_input{}, encoded, error)) return false;
  out.tokens.assign(encoded.tokens, encoded.tokens + encoded.token_count);
  out.text.assign(encoded.text, encoded.text_len);
  fb_output_free(&encoded);
  return true;
}

}  // namespace fuzz
