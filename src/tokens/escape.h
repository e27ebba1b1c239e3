// Bodies of quoted literals: one decoder of escape sequences shared by the
// lexer, which checks every literal it reads, and by the value readers.
#pragma once

#include "base/string.h"
#include "base/vec.h"

namespace fb::tokens {

// What the quotes hold: a string (`"`), a char (`'`), a byte string (`b"`),
// a byte (`b'`) or a C string (`c"`).
enum class Quoted : uint8_t { Str, Char, ByteStr, Byte, CStr };

struct EscapeError {
  size_t pos = 0;  // byte offset of the offending character in the body
  String message;
};

// Decodes the text between the quotes of a non-raw literal, appending the
// value to `out` (characters as UTF-8, `\x` escapes of byte and C strings as
// single bytes). A CRLF pair reads as LF. A char or byte must hold exactly
// one character or escape. Where `from` is given, it gets for each byte
// appended to `out` the offset in `body` of the byte it copies, or
// kFromEscape for the bytes an escape stands for.
constexpr size_t kFromEscape = static_cast<size_t>(-1);
bool unescape(Str body, Quoted q, String& out, EscapeError& err, Vec<size_t>* from = nullptr);

// The same for the body of a raw literal, which has no escapes: CRLF reads
// as LF, a bare CR is refused, and so are NUL in a C string and non-ASCII
// in a byte string.
bool raw_body(Str body, Quoted q, String& out, EscapeError& err);

// Length of the UTF-8 sequence that starts with `lead`.
size_t utf8_len(unsigned char lead);
// The character at byte `i` as a message shows it: control characters
// escaped (`\n`, `\u{1b}`), a byte order mark as `\u{feff}`.
String shown(Str text, size_t i);

}  // namespace fb::tokens
