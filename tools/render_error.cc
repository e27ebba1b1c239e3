#include "render_error.h"

#include <algorithm>
#include <vector>

namespace fb::tool {
namespace {

// The text of line `n` (from 1) of `src`, without its line break and
// trailing blanks; empty past the end.
std::string_view source_line(std::string_view src, uint32_t n) {
  size_t at = 0;
  for (uint32_t i = 1; i < n; ++i) {
    at = src.find('\n', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  std::string_view line = src.substr(at, src.find('\n', at) - at);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// A source line as shown, with tabs as four spaces, and the column at
// which each of its characters is shown (one more for the end); other
// characters take one column each.
struct ShownLine {
  std::string text;
  std::vector<size_t> at;

  explicit ShownLine(std::string_view line) {
    size_t shown = 0;
    for (size_t i = 0; i < line.size();) {
      at.push_back(shown);
      size_t n = 1;
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c >= 0xf0) n = 4;
      else if (c >= 0xe0) n = 3;
      else if (c >= 0xc0) n = 2;
      n = std::min(n, line.size() - i);
      if (line[i] == '\t') {
        text += "    ";
        shown += 4;
      } else {
        text.append(line, i, n);
        shown += 1;
      }
      i += n;
    }
    at.push_back(shown);
  }
  // Where column `col` (from 1) is shown; past the end, as far past it.
  size_t offset(uint32_t col) const {
    const size_t i = col > 0 ? col - 1 : 0;
    return i < at.size() ? at[i] : at.back() + (i - (at.size() - 1));
  }
  // Whether only blanks precede column `col`.
  bool starts_at(uint32_t col) const {
    const size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    return blanks >= offset(col);
  }
};

}  // namespace

std::string render_error(const std::string& file, std::string_view src, const std::string& message, Range at) {
  std::string out = "error: " + message + "\n";
  if (at.start.line == 0) return out + "\n";
  Pos start = at.start;
  Pos end = at.end;
  if (end.line < start.line || (end.line == start.line && end.col <= start.col)) end = Pos{start.line, start.col + 1};
  const std::string num_last = std::to_string(end.line);
  const std::string pad(num_last.size(), ' ');
  out += pad + "--> " + file + ":" + std::to_string(start.line) + ":" + std::to_string(start.col) + "\n";
  out += pad + " |\n";
  auto gutter = [&](uint32_t n) {
    std::string num = std::to_string(n);
    return std::string(pad.size() - num.size(), ' ') + num + " | ";
  };
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };

  if (start.line == end.line) {
    const ShownLine line(source_line(src, start.line));
    const size_t from = line.offset(start.col);
    const size_t to = std::max(line.offset(end.col), from + 1);
    out += trim(gutter(start.line) + line.text) + "\n";
    out += pad + " | " + std::string(from, ' ') + std::string(to - from, '^') + "\n\n";
    return out;
  }

  // Several lines: a bar in a column of its own joins the first line to the
  // last, with `/` starting it when the span starts the line's text.
  const ShownLine first(source_line(src, start.line));
  const size_t from = first.offset(start.col);
  if (first.starts_at(start.col)) {
    out += trim(gutter(start.line) + "/ " + first.text) + "\n";
  } else {
    out += trim(gutter(start.line) + "  " + first.text) + "\n";
    out += pad + " |  " + std::string(from + 1, '_') + "^\n";
  }
  const uint32_t lines = end.line - start.line + 1;
  const uint32_t head = lines > 7 ? 4 : lines - 1;  // lines shown from the start, the first included
  for (uint32_t n = start.line + 1; n < end.line; ++n) {
    if (n == start.line + head) {
      out += "..." + std::string(pad.size(), ' ') + "|\n";
      n = end.line - 2;  // the line before the last is shown too
      continue;
    }
    out += trim(gutter(n) + "| " + ShownLine(source_line(src, n)).text) + "\n";
  }
  const ShownLine last(source_line(src, end.line));
  const size_t to = last.offset(end.col);
  out += trim(gutter(end.line) + "| " + last.text) + "\n";
  out += pad + " | |" + std::string(to > 0 ? to : 1, '_') + "^\n\n";
  return out;
}

}  // namespace fb::tool
