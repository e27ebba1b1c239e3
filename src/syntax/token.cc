#include "syntax/token.h"

#include <array>
#include <deque>

namespace fb::syntax {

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

bool is_keyword(std::string_view s) {
  static constexpr std::array<std::string_view, 51> kKeywords = {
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
  for (std::string_view k : kKeywords)
    if (k.size() == s.size() && k[0] == s[0] && k == s) return true;
  return false;
}

namespace {
std::deque<std::string>& pool() {
  thread_local std::deque<std::string> p;
  return p;
}

std::vector<DerivedSpan>& derived() {
  thread_local std::vector<DerivedSpan> d;
  return d;
}

}  // namespace

std::string_view intern(std::string_view s) {
  if (s.empty()) return {};
  return pool().emplace_back(s);
}

void reset_text_pool() {
  std::deque<std::string>().swap(pool());
  std::vector<DerivedSpan>().swap(derived());
}

Span located(Span resolve, Span at) {
  resolve = location_of(resolve) == resolve ? resolve : derived()[resolve & ~kDerivedSpan].resolve;
  at = location_of(at);
  if (resolve == at) return at;
  std::vector<DerivedSpan>& d = derived();
  if (d.size() >= kDerivedSpan) return at;  // no ids left: keep the location
  d.push_back(DerivedSpan{resolve, at});
  return static_cast<Span>(d.size() - 1) | kDerivedSpan;
}

Span location_of(Span s) {
  if ((s & kDerivedSpan) == 0) return s;
  const std::vector<DerivedSpan>& d = derived();
  size_t i = s & ~kDerivedSpan;
  return i < d.size() ? d[i].at : kCallSite;
}

const std::vector<DerivedSpan>& derived_spans() { return derived(); }

Token make_ident(std::string_view text, Span span, bool raw) {
  Token t;
  t.kind = Kind::Ident;
  t.text = text;
  t.span = span;
  t.raw = raw;
  return t;
}

Token make_punct(char c, Spacing spacing, Span span) {
  static constexpr std::string_view kChars = "~!@#$%^&*-=+|;:,<.>/?'";
  Token t;
  t.kind = Kind::Punct;
  size_t i = kChars.find(c);
  t.text = i == std::string_view::npos ? std::string_view("?") : kChars.substr(i, 1);
  t.spacing = spacing;
  t.span = span;
  return t;
}

Token make_literal(std::string_view text, LitKind kind, Span span) {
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
  g.len = static_cast<uint32_t>(end - begin);
  out.push_back(g);
  out.insert(out.end(), begin, end);
}

void push_group(TokenStream& out, Delim delim, const TokenStream& contents, Span span) {
  push_group(out, delim, contents.data(), contents.data() + contents.size(), span);
}

void push_group_like(TokenStream& out, const Token& like, const TokenStream& contents) {
  Token g = like;
  g.len = static_cast<uint32_t>(contents.size());
  out.push_back(g);
  append(out, contents);
}

void append(TokenStream& out, const Token* begin, const Token* end) {
  if (begin != end) out.insert(out.end(), begin, end);
}

}  // namespace fb::syntax
