#include "find_items.h"

#include <algorithm>

namespace fb::tool {

using fb::tokens::Delim;
using fb::tokens::next_tree;
using fb::tokens::Token;
using fb::tokens::TokenStream;

namespace {

// The path naming Error in an attribute group, `[derive(A, b::Error)]`: its
// first and last token, or nullptr when the attribute is not such a derive.
const Token* error_path(const Token& bracket, const Token** last) {
  const Token* t = &bracket + 1;
  const Token* end = t + bracket.len;
  if (t >= end || !t->is_ident("derive")) return nullptr;
  ++t;
  if (t >= end || !t->is_group(Delim::Paren)) return nullptr;
  const Token* p = t + 1;
  const Token* pend = p + t->len;
  const Token* first = p;
  const Token* last_ident = nullptr;
  for (; p < pend; p = next_tree(p)) {
    if (p->is_punct(',')) {
      if (last_ident && last_ident->is_ident("Error")) break;
      last_ident = nullptr;
      first = next_tree(p);
    } else if (p->is_ident()) {
      last_ident = p;
    } else if (!p->is_punct(':')) {
      last_ident = nullptr;
    }
  }
  if (!last_ident || !last_ident->is_ident("Error")) return nullptr;
  *last = last_ident;
  return first;
}

// The end of a struct, enum or union starting at its keyword: after the
// first brace group or `;` outside the angle brackets of its generics.
const Token* adt_end(const Token* t, const Token* end) {
  int angle = 0;
  const Token* prev = nullptr;
  for (; t < end; prev = t, t = next_tree(t)) {
    if (t->is_punct('<')) {
      ++angle;
    } else if (t->is_punct('>') && angle > 0 && !(prev && prev->joint() && (prev->is_punct('-') || prev->is_punct('=')))) {
      --angle;
    } else if (angle == 0 && (t->is_punct(';') || t->is_group(Delim::Brace))) {
      return next_tree(t);
    }
  }
  return end;
}

// A macro invocation `name!(...)`, `path::name! {...}` or `macro_rules! m
// {...}` at `t`: its group, whose contents are not Rust items; or nullptr.
const Token* macro_group(const Token* t, const Token* end) {
  if (!t->is_ident() || (!t->raw && fb::tokens::is_keyword(t->text))) return nullptr;
  if (end - t < 3 || !t[1].is_punct('!')) return nullptr;
  if (t[2].is_group()) return t + 2;
  if (end - t >= 4 && t[2].is_ident() && t[3].is_group()) return t + 3;
  return nullptr;
}

}  // namespace

std::vector<Found> find_items(tokens::TokRange trees, bool every, bool in_macros) {
  const Token* const begin = trees.begin();
  const Token* const end = trees.end();
  std::vector<Found> found;
  std::vector<const Token*> ends{end};
  const Token* macro_end = nullptr;  // of the outermost macro group the walk is in
  const Token* t = begin;
  const Token* last_kw = nullptr;  // the keyword of the item found last
  while (t < end) {
    if (t == ends.back()) {
      ends.pop_back();
      if (t == macro_end) macro_end = nullptr;
      continue;
    }
    const Token* group_end = ends.back();
    if (t->is_punct('#') && group_end - t >= 3 && t[1].is_punct('!') && t[2].is_group(Delim::Bracket)) {
      t = next_tree(t + 2);
      continue;
    }
    const bool attrs = t->is_punct('#') && group_end - t >= 2 && t[1].is_group(Delim::Bracket);
    if (attrs || (every && (t->is_ident("pub") || t->is_ident("struct") || t->is_ident("enum") || t->is_ident("union")))) {
      Found item{t, nullptr, {}, nullptr, nullptr};
      while (group_end - t >= 2 && t->is_punct('#') && t[1].is_group(Delim::Bracket)) {
        const Token* last = nullptr;
        if (const Token* first = error_path(t[1], &last)) {
          item.skip.push_back(t);
          if (!item.path_first) {
            item.path_first = first;
            item.path_last = last;
          }
        }
        t = next_tree(t + 1);
      }
      // The walk goes on after the attributes, into the item.
      const Token* kw = t;
      if (kw < group_end && kw->is_ident("pub")) {
        ++kw;
        if (kw < group_end && kw->is_group(Delim::Paren)) kw = next_tree(kw);
      }
      const bool adt = kw < group_end && (kw->is_ident("struct") || kw->is_ident("enum") ||
                                          (kw->is_ident("union") && kw + 1 < group_end && kw[1].is_ident()));
      if (adt && kw != last_kw && (every || !item.skip.empty()) && in_macros == (macro_end != nullptr)) {
        item.end = adt_end(kw, group_end);
        last_kw = kw;
        found.push_back(std::move(item));
      }
      if (attrs) continue;
    }
    if (const Token* g = macro_group(t, group_end)) {
      if (in_macros) {
        ends.push_back(next_tree(g));
        if (macro_end == nullptr) macro_end = next_tree(g);
        t = g + 1;
      } else {
        t = next_tree(g);
      }
      continue;
    }
    if (t->is_group()) ends.push_back(next_tree(t));
    ++t;
  }
  return found;
}

TokenStream item_tokens(const Found& found) {
  TokenStream item;
  for (const Token* p = found.begin; p < found.end;) {
    if (std::find(found.skip.begin(), found.skip.end(), p) != found.skip.end()) {
      p = next_tree(p + 1);
    } else {
      fb::tokens::append(item, {p, next_tree(p)});
      p = next_tree(p);
    }
  }
  return item;
}

}  // namespace fb::tool
