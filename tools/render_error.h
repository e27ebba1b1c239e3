// Errors shown as rustc shows them, at a place in the source text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fb::tool {

// A place in the source: line and column from 1, columns in characters.
// Line 0 is no place.
struct Pos {
  uint32_t line = 0;
  uint32_t col = 0;
};
// From `start` to `end`, one past the last character.
struct Range {
  Pos start, end;
};

// One error as rustc shows it, followed by a blank line:
//   error: MESSAGE
//    --> FILE:LINE:COL
//     |
//   LINE | source text
//     |      ^^^^^^
// A span over several lines is drawn from its first to its last line, long
// ones with `...` for the middle. Without a place only the first line.
std::string render_error(const std::string& file, std::string_view src, const std::string& message, Range at);

}  // namespace fb::tool
