/*
 * Implements reading, matching and error reporting over a flat token array in which a group's
 * header is directly followed by its contents. Movement by tree goes through next_tree, which
 * steps over a whole group, while matches of punctuation and identifiers advance by single tokens.
 * The peek methods leave the position alone, and the eat methods move only after a successful
 * match. Lookahead1 gathers the alternatives that failed and words one error from them.
 */
#include "parse/cursor.h"

namespace fb::parse {

using core::Error;
using core::ok_status;
using core::Status;
using tokens::Delim;
using tokens::LitKind;
using tokens::next_tree;
using tokens::Token;

// A group counts as one tree, however much it holds. Running out of trees before `n` is used up
// gives nullptr.
const Token* Cursor::peek(size_t n) const {
  const Token* t = pos_;
  for (; n > 0 && t < end_; --n) t = next_tree(t);
  return t < end_ ? t : nullptr;
}

const Token* Cursor::next() {
  if (eof()) return nullptr;
  const Token* t = pos_;
  pos_ = next_tree(pos_);
  return t;
}

bool Cursor::peek_punct(char c, size_t n) const {
  const Token* t = peek(n);
  return t && t->is_punct(c);
}

bool Cursor::peek_ident(Str text, size_t n) const {
  const Token* t = peek(n);
  return t && t->is_ident(text);
}

bool Cursor::peek_any_ident(size_t n) const {
  const Token* t = peek(n);
  return t && t->is_ident();
}

bool Cursor::peek_lit(size_t n) const {
  const Token* t = peek(n);
  return t && t->is_literal();
}

namespace {
bool plain_str(const Token* t) {
  // `suffix` is compared with the text length because it marks where the suffix starts: for `"a"`
  // both are 3, so there is none.
  return t && t->is_literal() && (t->lit == LitKind::Str || t->lit == LitKind::RawStr) &&
         t->suffix == t->text.size();
}
// A `$lit:literal` fragment arrives as an invisible group around the literal.
const Token* str_in(const Token* t) {
  // A length of 1 means the group holds exactly one token, which sits right after the header.
  if (t && t->is_group(Delim::None) && t->len == 1) ++t;
  return plain_str(t) ? t : nullptr;
}
}  // namespace

bool Cursor::peek_str(size_t n) const { return str_in(peek(n)) != nullptr; }

const Token* Cursor::next_str() {
  const Token* t = str_in(peek());
  // next() steps over the whole tree, so an invisible group is consumed together with the literal
  // that is returned from inside it.
  if (t) next();
  return t;
}

bool Cursor::peek_group(Delim d, size_t n) const {
  const Token* t = peek(n);
  return t && t->is_group(d);
}

bool Cursor::peek_symbol(Str sym) const {
  const Token* t = pos_;
  for (size_t i = 0; i < sym.size(); ++i, ++t) {
    if (t >= end_ || !t->is_punct(sym[i])) return false;
    // All but the last character must be joint, so `- >` does not match `->`. The last is not
    // checked, so `=` also matches the start of `==`.
    if (i + 1 < sym.size() && !t->joint()) return false;
  }
  return !sym.empty();
}

const Token* lifetime_at(const Token* t, const Token* end) {
  bool grouped = false;
  while (t < end && t->is_group(Delim::None)) {
    // The outermost group may have trees after it, but a nested one must fill its parent. `end`
    // then shrinks to the group's contents.
    if (grouped && next_tree(t) != end) return nullptr;
    end = t + 1 + t->len;
    ++t;
    grouped = true;
  }
  // Bare, `'a` may be followed by more tokens; inside a group exactly two must remain, so a group
  // holding `'a,` is refused. The length test also guards the read of t[1].
  if (end - t < 2 || (grouped && end - t != 2)) return nullptr;
  return t->is_punct('\'') && t->joint() && t[1].is_ident() ? t : nullptr;
}

bool Cursor::peek_lifetime() const { return lifetime_at(pos_, end_) != nullptr; }

tokens::TokRange Cursor::next_lifetime() {
  const Token* begin = pos_;
  // A grouped lifetime is one tree of any depth, a bare one is two tokens.
  if (peek_lifetime()) pos_ = pos_->is_group() ? next_tree(pos_) : pos_ + 2;
  return tokens::TokRange{begin, pos_};
}

bool Cursor::eat_punct(char c) {
  if (!peek_punct(c)) return false;
  ++pos_;
  return true;
}

bool Cursor::eat_ident(Str text) {
  if (!peek_ident(text)) return false;
  ++pos_;
  return true;
}

bool Cursor::eat_symbol(Str sym) {
  if (!peek_symbol(sym)) return false;
  // Each character of `sym` is its own punctuation token, so the length is the token count.
  pos_ += sym.size();
  return true;
}

Status Cursor::expect_end() const {
  if (eof()) return ok_status();
  return error("unexpected token");
}

Status Cursor::expect_symbol(Str sym) {
  if (eat_symbol(sym)) return ok_status();
  // eat_symbol has not moved on failure, so the error points at the token that did not match.
  Lookahead1 l(*this);
  l.peek(false, "`" + String(sym) + "`");
  return l.error();
}

bool Lookahead1::peek_keyword(Str kw) {
  return peek(cursor_.peek_ident(kw), "`" + String(kw) + "`");
}

bool Lookahead1::peek_punct(char c) {
  return peek(cursor_.peek_punct(c), "`" + String(1, c) + "`");
}

// Only failed alternatives are in `names_`. For an empty `#[error()]` they are the string literal
// and `transparent`, which gives "unexpected end of input, expected string literal or
// `transparent`".
Error Lookahead1::error() const {
  String msg;
  switch (names_.size()) {
    case 0:
      msg = cursor_.eof() ? "unexpected end of input" : "unexpected token";
      // Returns at once, as this message already covers the end of input and must not get the
      // prefix added below.
      return cursor_.error(msg);
    case 1:
      msg = "expected " + names_[0];
      break;
    case 2:
      msg = "expected " + names_[0] + " or " + names_[1];
      break;
    default:
      msg = "expected one of: ";
      for (size_t i = 0; i < names_.size(); ++i) {
        if (i) msg += ", ";
        msg += names_[i];
      }
  }
  if (cursor_.eof()) msg = "unexpected end of input, " + msg;
  return cursor_.error(msg);
}

}  // namespace fb::parse
