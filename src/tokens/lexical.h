// Rust's lexical facts, for everything that reads or writes token text:
// the punctuation characters, the character classes of identifiers, the
// grammar of number literals and the names that cannot be raw identifiers.
#pragma once

#include "base/str.h"

namespace fb::tokens {

// The characters a punctuation token may be: each is a token of its own.
inline constexpr char kPunctChars[] = "~!@#$%^&*-=+|;:,<.>/?'";

// `c` as a one-character text of static storage, or null when `c` is not
// a punctuation character.
inline const char* punct_text(char c) {
  for (const char* p = kPunctChars; *p; ++p)
    if (*p == c) return p;
  return nullptr;
}
inline bool is_punct_char(char c) { return punct_text(c) != nullptr; }

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The ASCII characters an identifier may start with, and go on with.
constexpr bool is_ident_start_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool is_ident_continue_ascii(char c) { return is_ident_start_ascii(c) || is_digit(c); }
// The non-ASCII characters an identifier may start with (XID_Start), and
// go on with (XID_Continue), by code point (src/tokens/unicode_ident.cc).
bool is_xid_start_non_ascii(uint32_t cp);
bool is_xid_continue_non_ascii(uint32_t cp);

// The identifier character at offset k of the UTF-8 text s, as Rust reads
// identifiers: its length in bytes, or 0 when there is none there (also at
// the end, or at a malformed sequence). With `start`, only a character an
// identifier may begin with: a letter or `_`, not a digit. Everything that
// reads identifiers from text (the lexer, format strings) reads them so.
inline size_t ident_char_len(Str s, size_t k, bool start) {
  if (k >= s.size()) return 0;
  const unsigned char b = static_cast<unsigned char>(s[k]);
  if (b < 0x80) return (start ? is_ident_start_ascii(static_cast<char>(b)) : is_ident_continue_ascii(static_cast<char>(b))) ? 1 : 0;
  const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0 || len > s.size() - k) return 0;
  uint32_t cp = b & (0x7Fu >> len);
  for (size_t i = 1; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[k + i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return (start ? is_xid_start_non_ascii(cp) : is_xid_continue_non_ascii(cp)) ? len : 0;
}

// Names that `r#` cannot make raw (as identifiers or as lifetimes).
inline bool is_reserved_raw_name(Str name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

// The body of a number literal: integers (decimal, 0x, 0o, 0b, with `_`)
// and decimal floats. A `.` is part of the number only when what follows
// it cannot be a range (`1..2`), a field or a method (`1.foo`): `1.` and
// `1.5` are floats.
struct NumberScan {
  enum class Fault : uint8_t {
    None,
    BadDigit,          // a digit too large for the radix (0o8, 0b2); scanning goes on
    NoDigits,          // a radix prefix without a digit
    RadixFloat,        // a fraction or an exponent after 0x/0o/0b; the body ends before it
    NoExponentDigits,  // `e` without a digit
  };
  Fault fault = Fault::None;
  // Where the first fault is: [fault_lo, fault_hi) of the scanned text.
  size_t fault_lo = 0;
  size_t fault_hi = 0;
  int radix = 10;
  bool is_float = false;
  size_t end = 0;  // the end of the body, where a suffix would start
};

// Scans the number that starts at `lo` (a digit) of `s`. `can_start_ident(k)`
// says whether an identifier could start at offset k, which ends the
// number at a `.` before it. Scanning stops at the first fault but
// BadDigit.
template <class IdentStartAt>
NumberScan scan_number(Str s, size_t lo, IdentStartAt can_start_ident) {
  auto at = [&](size_t k) { return k < s.size() ? s[k] : '\0'; };
  NumberScan r;
  auto fault = [&](NumberScan::Fault f, size_t from, size_t to) {
    if (r.fault != NumberScan::Fault::None) return;
    r.fault = f;
    r.fault_lo = from;
    r.fault_hi = to;
  };
  auto decimal_digits = [&](size_t& k) {
    bool any = false;
    for (; k < s.size() && (is_digit(s[k]) || s[k] == '_'); ++k) any = any || s[k] != '_';
    return any;
  };
  size_t k = lo;
  if (at(lo) == '0' && (at(lo + 1) == 'x' || at(lo + 1) == 'o' || at(lo + 1) == 'b')) {
    r.radix = at(lo + 1) == 'x' ? 16 : at(lo + 1) == 'o' ? 8 : 2;
    k = lo + 2;
    bool any = false;
    for (; k < s.size() && ((r.radix == 16 ? is_hex_digit(s[k]) : is_digit(s[k])) || s[k] == '_'); ++k) {
      if (s[k] == '_') continue;
      any = true;
      if (r.radix < 10 && s[k] - '0' >= r.radix) fault(NumberScan::Fault::BadDigit, k, k + 1);
    }
    if (!any) {
      fault(NumberScan::Fault::NoDigits, lo, k);
      r.end = k;
      return r;
    }
  } else {
    decimal_digits(k);
  }
  auto exponent = [&]() {
    const size_t e = k++;
    if (at(k) == '+' || at(k) == '-') ++k;
    if (!decimal_digits(k)) fault(NumberScan::Fault::NoExponentDigits, e, k);
  };
  const bool fraction = at(k) == '.' && at(k + 1) != '.' && !can_start_ident(k + 1);
  if (fraction || at(k) == 'e' || at(k) == 'E') {
    if (r.radix != 10) {
      fault(NumberScan::Fault::RadixFloat, lo, k + 1);
    } else {
      r.is_float = true;
      if (fraction) {
        ++k;
        if (is_digit(at(k))) {
          decimal_digits(k);
          if (at(k) == 'e' || at(k) == 'E') exponent();
        }
      } else {
        exponent();
      }
    }
  }
  r.end = k;
  return r;
}

}  // namespace fb::tokens
