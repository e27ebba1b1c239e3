// Values of literal tokens and new literals from values.
#pragma once

#include "base/opt.h"
#include "core/error.h"
#include "tokens/token.h"

namespace fb::core {
class Ctx;
}  // namespace fb::core

namespace fb::tokens {

// The value of a string literal (plain or raw, any number of `#`), escapes
// and `\` line continuations resolved. Fails on a token that is not a string
// literal or whose escapes are malformed.
core::Result<String> str_value(const Token& lit);

// Where bytes of the value of a string literal stand in its text (quotes
// and prefix included): `find(value_start, part)` gives [start, end) when
// `part`, the value's bytes from `value_start` on, is written there as it
// is. Nothing where that cannot be known exactly: an escape or a line break
// among the bytes, a CR before them (the compiler's own positions may then
// count it), or a token that is no string literal. A plain string is
// decoded once, at the first `find`.
struct TextRange {
  uint32_t start;
  uint32_t end;
};
class ValueInText {
 public:
  explicit ValueInText(const Token& lit);
  Opt<TextRange> find(size_t value_start, Str part);

 private:
  Str text_;
  size_t body_ = 0;      // in text_: where the value's text starts
  bool raw_ = false;
  bool ok_ = false;      // false where no part can be found
  bool decoded_ = false;
  Vec<size_t> from_;     // for a plain string: each value byte's offset in the body
};


// The text of a plain string literal whose value is `value`, escaped so
// that value -> literal -> value round-trips.
String str_literal_text(Str value);
// That literal as a token; its text lives in `ctx`.
Token make_str_literal(core::Ctx& ctx, Str value, core::Span span);

// An unsuffixed integer literal, as an index; its text lives in `ctx`.
Token make_index_literal(core::Ctx& ctx, uint32_t value, core::Span span);

// An integer literal read as an unsuffixed 32-bit index: "expected
// unsuffixed integer" for a suffix, "number too large to fit in target type"
// beyond 32 bits; both at the literal.
core::Result<uint32_t> parse_index(const Token& int_lit);
// The same on text (decimal digits and `_`, or 0x/0o/0b forms), spanned at `span`.
core::Result<uint32_t> parse_index_text(Str text, core::Span span);

}  // namespace fb::tokens
