/*
 * Builds and measures token trees kept flat in one vector, and hands out span ids for generated
 * tokens. Walks go from sibling to sibling by the entry count stored in each group, so the push
 * functions must set that count right. A span id with the top bit set is an index into the
 * context's table of derived spans, which `located` fills and `location_of` reads.
 */
#include "syntax/token.h"

#include "syntax/context.h"

namespace fb::syntax {

// Siblings can only be stepped over forwards, so this walks from the front; the entry just before
// `end` may be nested inside a group.
const Token* TokRange::last_tree() const {
  const Token* last = nullptr;
  for (const Token* t = begin; t < end; t = next_tree(t)) last = t;
  return last;
}

size_t TokRange::trees() const {
  size_t n = 0;
  for (const Token* t = begin; t < end; t = next_tree(t)) ++n;
  return n;
}

bool is_keyword(Str s) {
  static constexpr Str kKeywords[] = {
      "as",     "break",  "const",   "continue", "crate",  "else",    "enum",    "extern",
      "false",  "fn",     "for",     "if",       "impl",   "in",      "let",     "loop",
      "match",  "mod",    "move",    "mut",      "pub",    "ref",     "return",  "self",
      "Self",   "static", "struct",  "super",    "trait",  "true",    "type",    "unsafe",
      "use",    "where",  "while",   "async",    "await",  "dyn",     "abstract", "become",
      "box",    "do",     "final",   "macro",    "override", "priv",  "typeof",  "unsized",
      "virtual", "yield", "try",
  };
  // Keywords are 2 to 8 characters, all lowercase but `Self`; the length
  // and first character rule out most identifiers before any comparison.
  if (s.size() < 2 || s.size() > 8 || !((s[0] >= 'a' && s[0] <= 'z') || s[0] == 'S')) return false;
  for (Str k : kKeywords)
    if (k.size() == s.size() && k[0] == s[0] && k == s) return true;
  return false;
}

Span Ctx::located(Span resolve, Span at) {
  // A derived `resolve` is replaced by the id behind it, so entries pushed here need only one
  // lookup. With an empty table, resolve 0 at 7 stores {0, 7} and returns 0x80000000; resolving
  // like that id at 9 then stores {0, 9} and returns 0x80000001.
  if (resolve & kDerivedSpan) {
    size_t i = resolve & ~kDerivedSpan;
    resolve = i < derived_.size() ? derived_[i].resolve : kCallSite;
  }
  at = location_of(at);
  if (resolve == at) return at;
  if (derived_.size() >= kDerivedSpan) return at;  // no ids left: keep the location
  derived_.push_back(DerivedSpan{resolve, at});
  return static_cast<Span>(derived_.size() - 1) | kDerivedSpan;
}

Span Ctx::location_of(Span s) const {
  if ((s & kDerivedSpan) == 0) return s;
  size_t i = s & ~kDerivedSpan;
  return i < derived_.size() ? derived_[i].at : kCallSite;
}

void Ctx::fail(Str message) {
  // The first failure wins; later calls leave its message in place.
  if (failed_) return;
  failed_ = true;
  failure_ = String(message);
}

Token make_ident(Str text, Span span, bool raw) {
  Token t;
  t.kind = Kind::Ident;
  t.text = text;
  t.span = span;
  t.raw = raw;
  return t;
}

Token make_punct(char c, Spacing spacing, Span span) {
  static constexpr Str kChars = "~!@#$%^&*-=+|;:,<.>/?'";
  Token t;
  t.kind = Kind::Punct;
  // The text views the static table, so it outlives the token; a character outside the table gives
  // empty text.
  size_t i = kChars.find(c);
  t.text = i == Str::npos ? Str() : kChars.substr(i, 1);
  t.spacing = spacing;
  t.span = span;
  return t;
}

Token make_literal(Str text, LitKind kind, Span span) {
  Token t;
  t.kind = Kind::Literal;
  t.text = text;
  t.lit = kind;
  t.suffix = static_cast<uint32_t>(text.size());
  t.span = span;
  return t;
}

void push_group(TokenStream& out, Delim delim, const Token* begin, const Token* end, Span span) {
  Token g;
  g.kind = Kind::Group;
  g.delim = delim;
  g.span = g.open = g.close = span;
  // Counts entries, not trees: the contents `a (b)` are three entries but two siblings.
  g.len = group_len(static_cast<size_t>(end - begin));
  out.push_back(g);
  out.append(begin, end);
}

void push_group(TokenStream& out, Delim delim, const TokenStream& contents, Span span) {
  push_group(out, delim, contents.data(), contents.data() + contents.size(), span);
}

void push_group_like(TokenStream& out, const Token& like, const TokenStream& contents) {
  // Copied before `out` grows, so `like` may be an element of `out`.
  Token g = like;
  g.len = group_len(contents.size());
  g.origin = kNoOrigin;
  out.push_back(g);
  append(out, contents);
}

void append(TokenStream& out, const Token* begin, const Token* end) { out.append(begin, end); }

}  // namespace fb::syntax
