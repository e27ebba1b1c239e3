/*
 * Turns plain values into literal tokens: the source spelling is built as a string, interned, and
 * wrapped with the caller's span.
 */
#include "syntax/literal.h"

namespace fb::syntax {

Token make_str_literal(std::string_view value, Span span) {
  std::string s = "\"";
  // Unsigned, because where char is signed a UTF-8 byte would be negative, pass the `< 0x20` test
  // and be escaped.
  for (unsigned char c : value) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case '\0': s += "\\0"; break;
      default:
        // Byte 0x1b becomes `\x1b`: 0x1b >> 4 is 1, and 0x1b & 15 is 11, the digit `b`. Bytes from
        // 0x80 up are copied unchanged.
        if (c < 0x20 || c == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          s += "\\x";
          s += kHex[c >> 4];
          s += kHex[c & 15];
        } else {
          s += static_cast<char>(c);
        }
    }
  }
  s += '"';
  return make_literal(intern(s), LitKind::Str, span);
}

// TODO(lexer): the rest of this file.
Result<std::string> str_value(const Token& lit) { return error_at(lit.span, "expected string literal"); }
Token make_index_literal(uint32_t value, Span span) {
  return make_literal(intern(std::to_string(value)), LitKind::Int, span);
}
Result<uint32_t> parse_index(const Token& lit) { return parse_index_text(lit.text, lit.span); }
Result<uint32_t> parse_index_text(std::string_view, Span span) {
  return error_at(span, "expected unsuffixed integer");
}

}  // namespace fb::syntax
