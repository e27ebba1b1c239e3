#include "tokens/literal.h"

#include "core/context.h"
#include "tokens/escape.h"

namespace fb::tokens {

using core::Ctx;
using core::Error;
using core::error_at;
using core::Result;
using core::Span;

namespace {

constexpr char kHex[] = "0123456789abcdef";

// U+202A..U+202E and U+2066..U+2069 reorder the text around them; rustc
// refuses them when they stand unescaped in a literal, so they are written
// as escapes.
bool bidi_control(Str s, size_t i) {
  // All three of these characters' UTF-8 bytes must be present, so a truncated sequence at the end
  // of `s` is not matched. U+202E, for example, is E2 80 AE.
  if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xE2) return false;
  unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
  unsigned char b2 = static_cast<unsigned char>(s[i + 2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

bool all_hashes(Str s) {
  for (char c : s)
    if (c != '#') return false;
  return true;
}

// 99 exceeds every radix used here, so one `d >= radix` test stops at non-digits and at digits too
// large for the radix alike.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

Result<String> str_value(const Token& lit) {
  Error not_string = error_at(lit.span, "expected string literal");
  if (!lit.is_literal() || (lit.lit != LitKind::Str && lit.lit != LitKind::RawStr)) return not_string;
  // Quotes are looked for in the text before the suffix; the clamp covers an offset beyond the
  // end.
  Str text = lit.text.substr(0, lit.suffix < lit.text.size() ? lit.suffix : lit.text.size());
  String out;
  EscapeError err;
  if (lit.lit == LitKind::Str) {
    // The size test keeps a lone `"` from counting as both the opening and the closing quote.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return not_string;
    if (!unescape(text.substr(1, text.size() - 2), Quoted::Str, out, err)) return error_at(lit.span, err.message);
    return out;
  }
  // r#"..."#: as many `#` after the closing quote as before the opening one.
  size_t open = 1;
  while (open < text.size() && text[open] == '#') ++open;
  size_t hashes = open - 1;
  // The minimum is `r`, the hashes twice and two quotes. For `r#"a"#` (6 characters) open is 2,
  // hashes 1 and close 4, which leaves the one-character body at offset 3.
  if (text.empty() || text[0] != 'r' || text.size() < open + 2 + hashes || text[open] != '"') return not_string;
  size_t close = text.size() - 1 - hashes;
  if (text[close] != '"' || !all_hashes(text.substr(close + 1))) return not_string;
  if (!raw_body(text.substr(open + 1, close - open - 1), Quoted::Str, out, err)) return error_at(lit.span, err.message);
  return out;
}

ValueInText::ValueInText(const Token& lit) : text_(lit.text) {
  if (!lit.is_literal() || (lit.lit != LitKind::Str && lit.lit != LitKind::RawStr) || lit.suffix < lit.text.size())
    return;
  raw_ = lit.lit == LitKind::RawStr;
  if (raw_) {
    // r#"...": the body is the value, but for CRLF.
    body_ = 1;
    while (body_ < text_.size() && text_[body_] == '#') ++body_;
    if (body_ >= text_.size() || text_[body_] != '"') return;
  } else if (text_.empty() || text_[0] != '"') {
    return;
  }
  ++body_;
  ok_ = true;
}

Opt<TextRange> ValueInText::find(size_t value_start, Str part) {
  if (!ok_) return none;
  // Where the value's byte `value_start` is written, from the body's start.
  size_t at = value_start;
  if (!raw_) {
    if (!decoded_) {
      // Decoded once, by the decoder the lexer checks the literal with.
      decoded_ = true;
      String value;
      EscapeError err;
      const Str body = text_.substr(body_, text_.size() - body_ - 1);
      ok_ = unescape(body, Quoted::Str, value, err, &from_);
      if (!ok_) return none;
    }
    // Each of the bytes written as itself, one after the other.
    if (value_start >= from_.size() || value_start + part.size() > from_.size() || from_[value_start] == kFromEscape)
      return none;
    at = from_[value_start];
    for (size_t k = 1; k < part.size(); ++k)
      if (from_[value_start + k] != at + k) return none;
  }
  const size_t start = body_ + at;
  // A CR before it: the compiler's own positions may count it.
  if (text_.substr(0, start).find('\r') != Str::npos) return none;
  // Short of the closing quote; a token's text is shorter than 4 GiB.
  if (start + part.size() >= text_.size() || text_.substr(start, part.size()) != part) return none;
  for (char c : part)
    if (c == '\\' || c == '\n' || c == '\r') return none;
  return TextRange{static_cast<uint32_t>(start), static_cast<uint32_t>(start + part.size())};
}

String str_literal_text(Str value) {
  String s = "\"";
  s.reserve(value.size() + 2);
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case '\0': s += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          s += "\\x";
          s.push_back(kHex[c >> 4]);
          s.push_back(kHex[c & 15]);
        } else if (bidi_control(value, i)) {
          unsigned cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(value[i + 1]) & 0x3Fu) << 6) |
                        (static_cast<unsigned char>(value[i + 2]) & 0x3Fu);
          s += "\\u{";
          for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kHex[(cp >> shift) & 15]);
          s.push_back('}');
          i += 2;
        } else {
          s.push_back(static_cast<char>(c));
        }
    }
  }
  s.push_back('"');
  return s;
}

Token make_str_literal(Ctx& ctx, Str value, Span span) {
  return make_literal(ctx.intern(str_literal_text(value)), LitKind::Str, span);
}

Token make_index_literal(Ctx& ctx, uint32_t value, Span span) {
  // Small indices, the common case, need no storage of their own.
  static constexpr Str kDigits = "0123456789";
  if (value < 10) return make_literal(kDigits.substr(value, 1), LitKind::Int, span);
  return make_literal(ctx.intern(uint_text(value)), LitKind::Int, span);
}

Result<uint32_t> parse_index(const Token& lit) {
  if (!lit.is_literal() || lit.lit != LitKind::Int) return error_at(lit.span, "expected integer literal");
  if (lit.suffix < lit.text.size()) return error_at(lit.span, "expected unsuffixed integer");
  return parse_index_text(lit.text, lit.span);
}

// Digits of the radix and `_` separators, at least one digit; anything
// after them (a suffix, an exponent, a letter) makes the text suffixed.
Result<uint32_t> parse_index_text(Str text, Span span) {
  int radix = 10;
  size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    radix = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    i = 2;
  } else if (text.empty() || text[0] < '0' || text[0] > '9') {
    return error_at(span, "expected unsuffixed integer");
  }
  uint64_t value = 0;
  bool digits = false;
  bool too_large = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '_') continue;
    int d = digit_value(text[i]);
    if (d >= radix) break;
    digits = true;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    if (value > kMaxU32) {
      too_large = true;
      value = kMaxU32;  // keeps the product in range while the scan goes on
    }
  }
  if (!digits || i < text.size()) return error_at(span, "expected unsuffixed integer");
  if (too_large) return error_at(span, "number too large to fit in target type");
  return static_cast<uint32_t>(value);
}

}  // namespace fb::tokens
