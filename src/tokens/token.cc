/*
 * Walks token runs tree by tree, looks up Rust keywords, and builds single tokens, groups and
 * errors that span a run. The walk relies on each group's `len`, which `push_group` sets from the
 * number of entries it copies in. The constructors store text as a view and copy nothing, so the
 * caller's storage must outlive the token.
 */
#include "tokens/token.h"

#include "tokens/lexical.h"

namespace fb::tokens {

using core::Error;
using core::kCallSite;
using core::Span;

const Token* last_tree(TokRange range) {
  const Token* last = nullptr;
  // Steps over the contents of groups, so for `a ( b c )`, entries 0 to 3, the result is the group
  // at entry 1 and not `c`. The `<` also ends the walk when a group claims more entries than the
  // range holds.
  for (const Token* t = range.begin(); t < range.end(); t = next_tree(t)) last = t;
  return last;
}

Error error_spanned(TokRange range, String message) {
  if (range.empty()) return Error{fb::move(message), kCallSite, kCallSite};
  // The range is not empty here, so `last_tree` cannot return null. When the last tree is a group,
  // its span is that of the whole group.
  return Error{fb::move(message), range.begin()->span, last_tree(range)->span};
}

bool is_keyword_since_2018(Str s) { return s == "async" || s == "await" || s == "dyn" || s == "try"; }

bool is_keyword(Str s) {
  // Keywords are 2 to 8 characters, all lowercase but `Self`: the length
  // and the first character pick the few candidates to compare with.
  if (s.size() < 2 || s.size() > 8) return false;
  // Stays valid after the switch because the tables are static, and is never null there because
  // the default case returns.
  const char* const* k = nullptr;
  switch (s[0]) {
    case 'a': { static constexpr const char* w[] = {"as", "async", "await", "abstract", nullptr}; k = w; break; }
    case 'b': { static constexpr const char* w[] = {"break", "become", "box", nullptr}; k = w; break; }
    case 'c': { static constexpr const char* w[] = {"const", "continue", "crate", nullptr}; k = w; break; }
    case 'd': { static constexpr const char* w[] = {"dyn", "do", nullptr}; k = w; break; }
    case 'e': { static constexpr const char* w[] = {"else", "enum", "extern", nullptr}; k = w; break; }
    case 'f': { static constexpr const char* w[] = {"false", "fn", "for", "final", nullptr}; k = w; break; }
    case 'i': { static constexpr const char* w[] = {"if", "impl", "in", nullptr}; k = w; break; }
    case 'l': { static constexpr const char* w[] = {"let", "loop", nullptr}; k = w; break; }
    case 'm': { static constexpr const char* w[] = {"match", "mod", "move", "mut", "macro", nullptr}; k = w; break; }
    case 'o': { static constexpr const char* w[] = {"override", nullptr}; k = w; break; }
    case 'p': { static constexpr const char* w[] = {"pub", "priv", nullptr}; k = w; break; }
    case 'r': { static constexpr const char* w[] = {"ref", "return", nullptr}; k = w; break; }
    case 's': { static constexpr const char* w[] = {"self", "static", "struct", "super", nullptr}; k = w; break; }
    case 'S': { static constexpr const char* w[] = {"Self", nullptr}; k = w; break; }
    case 't': { static constexpr const char* w[] = {"trait", "true", "type", "typeof", "try", nullptr}; k = w; break; }
    case 'u': { static constexpr const char* w[] = {"unsafe", "use", "unsized", nullptr}; k = w; break; }
    case 'v': { static constexpr const char* w[] = {"virtual", nullptr}; k = w; break; }
    case 'w': { static constexpr const char* w[] = {"where", "while", nullptr}; k = w; break; }
    case 'y': { static constexpr const char* w[] = {"yield", nullptr}; k = w; break; }
    default: return false;
  }
  // Comparing lengths first keeps the memory compare inside both strings and stops `as` from
  // matching `async`.
  for (; *k; ++k)
    if (str_len(*k) == s.size() && FB_MEMCMP(*k, s.data(), s.size()) == 0) return true;
  return false;
}

Token make_ident(Str text, Span span, bool raw) {
  Token t;
  set(t.kind, Kind::Ident);
  t.text = text;
  t.span = span;
  t.raw = raw;
  return t;
}

Token make_punct(char c, Spacing spacing, Span span) {
  Token t;
  set(t.kind, Kind::Punct);
  // A view of one character inside `kPunctChars`, so the text outlives the token.
  const char* text = punct_text(c);
  t.text = text ? Str(text, 1) : Str();
  set(t.spacing, spacing);
  t.span = span;
  return t;
}

Token make_literal(Str text, LitKind kind, Span span) {
  Token t;
  set(t.kind, Kind::Literal);
  t.text = text;
  t.lit = kind;
  // An offset equal to the size means no suffix: `7` gets 1. Text that does carry a suffix would
  // be taken as unsuffixed.
  t.suffix = static_cast<uint32_t>(text.size());
  t.span = span;
  return t;
}

void push_group(TokenStream& out, Delim delim, TokRange contents, Span span) {
  Token g;
  set(g.kind, Kind::Group);
  set(g.delim, delim);
  g.span = g.open = g.close = span;
  // Counts flattened entries: contents `b [ c ]` give 3, so the tree takes 4 entries. The group
  // entry must go in before its contents, because `next_tree` counts forward from it.
  g.len = group_len(contents.size());
  out.push_back(g);
  out.append(contents.begin(), contents.end());
}

// Group lengths are counts and not positions, so copied trees stay valid at their new place.
void append(TokenStream& out, TokRange trees) { out.append(trees.begin(), trees.end()); }

}  // namespace fb::tokens
