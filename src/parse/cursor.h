// A read position over token trees. It is a pair of pointers plus the span
// used for "end of input" errors (the closing delimiter of the group being
// read, or the call site), so a fork is a copy and advancing to a fork is an
// assignment. Invisible groups are ordinary trees here: readers that must
// look through them do so explicitly.
#pragma once

#include "core/error.h"
#include "tokens/token.h"

namespace fb::parse {

class Cursor {
 public:
  Cursor() = default;
  Cursor(const tokens::Token* begin, const tokens::Token* end, core::Span end_span)
      : pos_(begin), end_(end), end_span_(end_span) {}
  static Cursor over(tokens::TokRange trees, core::Span end_span = core::kCallSite) {
    return Cursor(trees.begin(), trees.end(), end_span);
  }
  // The contents of a group; errors at the end point at its closing delimiter.
  static Cursor inside(const tokens::Token& group) { return Cursor(&group + 1, &group + 1 + group.len, group.close); }

  FB_INLINE bool eof() const { return pos_ == end_; }
  FB_INLINE const tokens::Token* pos() const { return pos_; }
  FB_INLINE const tokens::Token* end() const { return end_; }
  FB_INLINE core::Span end_span() const { return end_span_; }
  Cursor fork() const { return *this; }
  void advance_to(const Cursor& fork) { pos_ = fork.pos_; }

  // The n-th tree ahead, or nullptr past the end.
  const tokens::Token* peek(size_t n = 0) const;
  // Consumes one tree and returns it; nullptr at the end.
  const tokens::Token* next();
  // Span of the next tree, or the end span.
  core::Span span() const { return eof() ? end_span_ : pos_->span; }

  bool peek_punct(char c, size_t n = 0) const;
  bool peek_ident(Str text, size_t n = 0) const;  // not raw
  bool peek_any_ident(size_t n = 0) const;                     // keywords included
  bool peek_lit(size_t n = 0) const;
  // A plain or raw string literal without suffix, also inside an invisible
  // group of its own (as a `$x:literal` macro fragment arrives).
  bool peek_str(size_t n = 0) const;
  // Consumes such a literal and returns the literal token; nullptr if none.
  const tokens::Token* next_str();
  bool peek_group(tokens::Delim d, size_t n = 0) const;
  // Punctuation characters spelling `sym`, each but the last joint.
  bool peek_symbol(Str sym) const;
  // A lifetime: `'` joint with an identifier, also inside invisible groups
  // that hold nothing else (as a `$lt:lifetime` fragment arrives).
  bool peek_lifetime() const;
  // Consumes such a lifetime and returns its trees, a group included;
  // empty when there is none.
  tokens::TokRange next_lifetime();

  bool eat_punct(char c);
  bool eat_ident(Str text);
  bool eat_symbol(Str sym);

  // An error at the next tree, or at the end span.
  core::Error error(String message) const { return core::error_at(span(), fb::move(message)); }
  // "unexpected token" unless at the end.
  core::Status expect_end() const;
  // Consumes `sym` or fails with "expected `sym`".
  core::Status expect_symbol(Str sym);

 private:
  const tokens::Token* pos_ = nullptr;
  const tokens::Token* end_ = nullptr;
  core::Span end_span_ = core::kCallSite;
};

// The `'` of the lifetime that `[t, end)` starts with, looked for through
// invisible groups around exactly that lifetime; nullptr when there is none.
// What reads a lifetime's name reads it here, so that a lifetime written
// out and one that a macro hands over read alike.
const tokens::Token* lifetime_at(const tokens::Token* t, const tokens::Token* end);
inline const tokens::Token* lifetime_at(tokens::TokRange r) { return lifetime_at(r.begin(), r.end()); }

// One-token lookahead that remembers what it was asked about, so that its
// error names every alternative: "expected X", "expected X or Y",
// "expected one of: X, Y, Z", with "unexpected end of input, " in front when
// the input is exhausted (spanned on the closing delimiter then).
class Lookahead1 {
 public:
  explicit Lookahead1(const Cursor& c) : cursor_(c) {}
  // Records `display` and returns `matches`.
  bool peek(bool matches, Str display) {
    if (!matches) names_.emplace_back(display);
    return matches;
  }
  bool peek_str() { return peek(cursor_.peek_str(), "string literal"); }
  bool peek_keyword(Str kw);  // records "`kw`"
  bool peek_punct(char c);                 // records "`c`"
  core::Error error() const;

 private:
  Cursor cursor_;
  Vec<String> names_;
};

}  // namespace fb::parse
