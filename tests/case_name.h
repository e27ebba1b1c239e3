// How a table case of source text shows in a test's name: the text with
// control bytes escaped, so that ctest's list reads like the table.
#pragma once

#include <ostream>
#include <string_view>

namespace fb::syntax {

inline void print_source(std::string_view src, std::ostream* os) {
  static const char kHex[] = "0123456789abcdef";
  for (char ch : src) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      *os << "\\n";
    } else if (c == '\r') {
      *os << "\\r";
    } else if (c == '\t') {
      *os << "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      *os << "\\x" << kHex[c >> 4] << kHex[c & 15];
    } else {
      *os << ch;
    }
  }
}

}  // namespace fb::syntax
