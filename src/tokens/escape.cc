/*
 * Turns the body of a quoted literal into the bytes it stands for, or refuses it with a message
 * and an offset into that body. One forward loop handles plain characters and escapes, and a
 * simpler one handles raw bodies; the quote kind decides which characters and escapes are allowed.
 * Both loops append to the caller's string, so after a failure it keeps whatever was decoded
 * before the fault. The lexer runs them for their checks and adds the body's start to the offset
 * to place the error in the source.
 */
#include "tokens/escape.h"

namespace fb::tokens {

namespace {

// Gives -1 for a non-digit, so callers must test the sign before adding the result to a value.
int hex_val(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point already checked by the caller: surrogates and values above 0x10FFFF are not
// caught here. U+20AC takes the three-byte branch and gives E2 82 AC.
void put_utf8(String& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool bytes_only(Quoted q) { return q == Quoted::Byte || q == Quoted::ByteStr; }
bool single(Quoted q) { return q == Quoted::Char || q == Quoted::Byte; }

constexpr const char* kNulInC = "null characters in C string literals are not supported";

}  // namespace

// A continuation byte (0x80 to 0xBF) counts as length 1, so a scan that steps by this result moves
// forward from any byte.
size_t utf8_len(unsigned char b) {
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

// `i` must be less than `text.size()`, since the byte there is read unchecked.
String shown(Str text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    static constexpr char kHex[] = "0123456789abcdef";
    String s = "\\u{";
    if (c >= 16) s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 15]);
    return s + "}";
  }
  if (text.substr(i, 3) == "\xEF\xBB\xBF") return "\\u{feff}";
  return String(text.substr(i, utf8_len(c)));
}

bool unescape(Str body, Quoted q, String& out, EscapeError& err, Vec<size_t>* from) {
  auto fail = [&err](size_t pos, String message) {
    err.pos = pos;
    err.message = fb::move(message);
    return false;
  };
  const size_t n = body.size();
  // What `out` and `from` held before, so that each byte appended here has
  // its entry.
  const size_t out_base = out.size();
  const size_t from_base = from != nullptr ? from->size() : 0;
  // Counts characters and escapes, not bytes, for the exactly-one rule of char and byte literals
  // checked after the loop.
  size_t units = 0;
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c != '\\') {
      // Comes before the CR handling, so a CRLF inside a char or byte literal is refused instead
      // of being read as LF.
      if (single(q) && (c == '\'' || c == '\n' || c == '\r' || c == '\t'))
        return fail(i, String(q == Quoted::Byte ? "byte" : "character") +
                           " constant must be escaped: `" + shown(body, i) + "`");
      if (c == '\r') {
        if (i + 1 < n && body[i + 1] == '\n') {
          ++i;  // CRLF reads as LF
          // Only the CR is dropped; the next round copies the LF, and `from` records the LF's own
          // offset.
          continue;
        }
        return fail(i, "bare CR not allowed in string, use \\r instead");
      }
      if (c >= 0x80 && bytes_only(q))
        return fail(i, q == Quoted::Byte ? "non-ASCII character in byte literal"
                                         : "non-ASCII character in byte string literal");
      if (c == 0 && q == Quoted::CStr) return fail(i, kNulInC);
      // Byte by byte, so that a stray lead byte never swallows an escape;
      // a character counts once, at its first byte.
      out.push_back(static_cast<char>(c));
      if (from != nullptr) from->push_back(i);
      ++i;
      if ((c & 0xC0) != 0x80) ++units;
      continue;
    }

    // Keeps the offset of the backslash, because `i` moves on while the escape is read. Faults of
    // the escape as a whole are reported here, a bad digit at its own offset.
    const size_t esc = i;
    if (i + 1 >= n) return fail(i, "invalid trailing slash in literal");
    const char e = body[i + 1];
    i += 2;
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case '\\': out.push_back('\\'); break;
      case '\'': out.push_back('\''); break;
      case '"': out.push_back('"'); break;
      case '0':
        if (q == Quoted::CStr) return fail(esc, kNulInC);
        out.push_back('\0');
        break;
      case 'x': {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
          if (i + k >= n) return fail(esc, "numeric character escape is too short");
          int h = hex_val(body[i + k]);
          if (h < 0) return fail(i + k, "invalid character in numeric character escape: `" + shown(body, i + k) + "`");
          v = v * 16 + h;
        }
        i += 2;
        // In a string or char the result must be valid UTF-8, and a lone byte above 0x7F is not.
        if (v > 0x7F && !bytes_only(q) && q != Quoted::CStr) return fail(esc, "out of range hex escape");
        if (v == 0 && q == Quoted::CStr) return fail(esc, kNulInC);
        out.push_back(static_cast<char>(v));
        break;
      }
      case 'u': {
        if (bytes_only(q)) return fail(esc, "unicode escape in byte string");
        if (i >= n || body[i] != '{') return fail(esc, "incorrect unicode escape sequence");
        ++i;
        if (i < n && body[i] == '_') return fail(i, "invalid start of unicode escape: `_`");
        uint32_t v = 0;
        int digits = 0;
        for (;;) {
          if (i >= n) return fail(esc, "unterminated unicode escape");
          char d = body[i];
          if (d == '}') {
            ++i;
            break;
          }
          if (d != '_') {
            int h = hex_val(d);
            if (h < 0) return fail(i, "invalid character in unicode escape: `" + shown(body, i) + "`");
            // Checked before the digit is added, so `v` stays within 0xFFFFFF and cannot overflow.
            // Leading zeros count towards the six.
            if (++digits > 6) return fail(esc, "overlong unicode escape");
            v = v * 16 + static_cast<uint32_t>(h);
          }
          ++i;
        }
        if (digits == 0) return fail(esc, "empty unicode escape");
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return fail(esc, "invalid unicode character escape");
        if (v == 0 && q == Quoted::CStr) return fail(esc, kNulInC);
        put_utf8(out, v);
        break;
      }
      case '\r':
      case '\n':
        // A line continuation skips the line break and the whitespace after it.
        if (!single(q) && (e == '\n' || (i < n && body[i] == '\n'))) {
          while (i < n && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
          // Resumes the outer loop, passing over the bookkeeping below: a continuation appends no
          // byte and is no unit.
          continue;
        }
        [[fallthrough]];
      default:
        return fail(esc, "unknown character escape: `" + shown(body, esc + 1) + "`");
    }
    if (from != nullptr)
      while (from->size() - from_base < out.size() - out_base) from->push_back(kFromEscape);
    ++units;
  }
  if (single(q) && units == 0) return fail(0, "empty character literal");
  if (single(q) && units > 1) return fail(0, "character literal may only contain one codepoint");
  return true;
}

bool raw_body(Str body, Quoted q, String& out, EscapeError& err) {
  auto fail = [&err](size_t pos, String message) {
    err.pos = pos;
    err.message = fb::move(message);
    return false;
  };
  const size_t n = body.size();
  // The value is never longer than the body, as bytes are either copied or, for the CR of a CRLF,
  // dropped.
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\r') {
      if (i + 1 < n && body[i + 1] == '\n') continue;
      return fail(i, "bare CR not allowed in raw string");
    }
    if (c == 0 && q == Quoted::CStr) return fail(i, kNulInC);
    if (c >= 0x80 && bytes_only(q)) return fail(i, "non-ASCII character in raw byte string literal");
    out.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace fb::tokens
