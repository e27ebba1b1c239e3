#include "expand_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "core/context.h"
#include "driver/expand.h"
#include "emit/printer.h"
#include "fragment_wrap.h"
#include "../fuzz/fragments.h"
#include "parse/parse.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/token.h"

namespace fb::tool {
namespace {

using fb::core::Span;
using fb::tokens::Delim;
using fb::tokens::Kind;
using fb::tokens::next_tree;
using fb::tokens::Token;

// ---------------------------------------------------------------------------
// Finding the items. This works on the shape of the token trees alone.

// The path naming Error in an attribute group, `[derive(A, b::Error)]`: its
// first and last token, or nullptr when the attribute is not such a derive.
const Token* error_path(const Token& bracket, const Token** last) {
  const Token* t = &bracket + 1;
  const Token* end = t + bracket.len;
  if (t >= end || !t->is_ident("derive")) return nullptr;
  ++t;
  if (t >= end || !t->is_group(Delim::Paren)) return nullptr;
  const Token* p = t + 1;
  const Token* pend = p + t->len;
  const Token* first = p;
  const Token* last_ident = nullptr;
  for (; p < pend; p = next_tree(p)) {
    if (p->is_punct(',')) {
      if (last_ident && last_ident->is_ident("Error")) break;
      last_ident = nullptr;
      first = next_tree(p);
    } else if (p->is_ident()) {
      last_ident = p;
    } else if (!p->is_punct(':')) {
      last_ident = nullptr;
    }
  }
  if (!last_ident || !last_ident->is_ident("Error")) return nullptr;
  *last = last_ident;
  return first;
}

// The end of a struct, enum or union starting at its keyword: after the
// first brace group or `;` outside the angle brackets of its generics.
const Token* adt_end(const Token* t, const Token* end) {
  int angle = 0;
  const Token* prev = nullptr;
  for (; t < end; prev = t, t = next_tree(t)) {
    if (t->is_punct('<')) {
      ++angle;
    } else if (t->is_punct('>') && angle > 0 && !(prev && prev->joint() && (prev->is_punct('-') || prev->is_punct('=')))) {
      --angle;
    } else if (angle == 0 && (t->is_punct(';') || t->is_group(Delim::Brace))) {
      return next_tree(t);
    }
  }
  return end;
}

// A macro invocation `name!(...)`, `path::name! {...}` or `macro_rules! m
// {...}` at `t`: its group, whose contents are not Rust items; or nullptr.
const Token* macro_group(const Token* t, const Token* end) {
  if (!t->is_ident() || (!t->raw && fb::tokens::is_keyword(t->text))) return nullptr;
  if (end - t < 3 || !t[1].is_punct('!')) return nullptr;
  if (t[2].is_group()) return t + 2;
  if (end - t >= 4 && t[2].is_ident() && t[3].is_group()) return t + 3;
  return nullptr;
}

struct Found {
  const Token* begin;                // the item's first attribute
  const Token* end;                  // one past the item
  std::vector<const Token*> skip;    // the `#` of each derive naming Error, left out
  const Token* path_first;           // the first derive path naming Error,
  const Token* path_last;            // which call-site errors point at
};

// Every struct, enum and union deriving Error in the trees [begin, end), in
// source order: at the top level and inside any group but a macro's input
// or an attribute; with `every` set, every struct, enum and union there,
// derive or not; with `in_macros` set, those inside macro invocations and
// macro_rules! bodies instead, and only those. The walk goes over the flat
// vector once and keeps the ends of the groups it is in on the heap, so
// nesting costs no stack.
std::vector<Found> find_items(const Token* begin, const Token* end, bool every = false, bool in_macros = false) {
  std::vector<Found> found;
  std::vector<const Token*> ends{end};
  std::vector<const Token*> macro_ends;  // of the macro groups the walk is in
  const Token* t = begin;
  const Token* last_kw = nullptr;  // the keyword of the item found last
  while (t < end) {
    if (t == ends.back()) {
      ends.pop_back();
      if (!macro_ends.empty() && macro_ends.back() == t) macro_ends.pop_back();
      continue;
    }
    const Token* group_end = ends.back();
    if (t->is_punct('#') && group_end - t >= 3 && t[1].is_punct('!') && t[2].is_group(Delim::Bracket)) {
      t = next_tree(t + 2);
      continue;
    }
    const bool attrs = t->is_punct('#') && group_end - t >= 2 && t[1].is_group(Delim::Bracket);
    if (attrs || (every && (t->is_ident("pub") || t->is_ident("struct") || t->is_ident("enum") || t->is_ident("union")))) {
      Found item{t, nullptr, {}, nullptr, nullptr};
      while (group_end - t >= 2 && t->is_punct('#') && t[1].is_group(Delim::Bracket)) {
        const Token* last = nullptr;
        if (const Token* first = error_path(t[1], &last)) {
          item.skip.push_back(t);
          if (!item.path_first) {
            item.path_first = first;
            item.path_last = last;
          }
        }
        t = next_tree(t + 1);
      }
      // The walk goes on after the attributes, into the item.
      const Token* kw = t;
      if (kw < group_end && kw->is_ident("pub")) {
        ++kw;
        if (kw < group_end && kw->is_group(Delim::Paren)) kw = next_tree(kw);
      }
      const bool adt = kw < group_end && (kw->is_ident("struct") || kw->is_ident("enum") ||
                                          (kw->is_ident("union") && kw + 1 < group_end && kw[1].is_ident()));
      if (adt && kw != last_kw && (every || !item.skip.empty()) && in_macros == !macro_ends.empty()) {
        item.end = adt_end(kw, group_end);
        last_kw = kw;
        found.push_back(std::move(item));
      }
      if (attrs) continue;
    }
    if (const Token* g = macro_group(t, group_end)) {
      if (in_macros) {
        ends.push_back(next_tree(g));
        macro_ends.push_back(next_tree(g));
        t = g + 1;
      } else {
        t = next_tree(g);
      }
      continue;
    }
    if (t->is_group()) ends.push_back(next_tree(t));
    ++t;
  }
  return found;
}

// ---------------------------------------------------------------------------
// Printing: one item, statement or attribute a line, blocks indented. The
// layout depends on the tokens only.

bool is_path_keyword(const Token& t) {
  return t.is_ident() && (t.raw || !fb::tokens::is_keyword(t.text) || t.text == "self" || t.text == "Self" ||
                          t.text == "super" || t.text == "crate");
}

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void items(const Token* begin, const Token* end) { block(begin, end, 0); }

 private:
  struct Line {
    const Token* begin;
    const Token* end;
  };

  // Whether a brace group is laid out as an indented block: it holds
  // statements or match arms, or it is the body of an item or function.
  bool is_block(const Token& g, const Token* line_begin, int depth) const {
    if (g.len == 0 || depth > 32) return false;
    for (const Token* t = line_begin; t < &g; t = next_tree(t))
      if (t->is_ident("fn") || t->is_ident("impl") || t->is_ident("trait") || t->is_ident("mod") ||
          t->is_ident("match") || t->is_ident("struct") || t->is_ident("enum") || t->is_ident("union"))
        return true;
    const Token* end = &g + 1 + g.len;
    for (const Token* t = &g + 1; t < end; t = next_tree(t)) {
      if (t->is_punct(';')) return true;
      if (t->is_punct('=') && t->joint() && t + 1 < end && t[1].is_punct('>')) return true;
      if (t->is_group(Delim::Brace) && is_block(*t, &g + 1, depth + 1)) return true;
    }
    return false;
  }

  static bool is_match_arms(const Token* begin, const Token* end) {
    for (const Token* t = begin; t < end; t = next_tree(t))
      if (t->is_punct('=') && t->joint() && t + 1 < end && t[1].is_punct('>')) return true;
    return false;
  }

  void start_line(int depth) {
    if (depth == 0 && blank_) out_ += '\n';
    blank_ = false;
    out_.append(static_cast<size_t>(depth) * 4, ' ');
  }

  void line(const Token* b, const Token* e, int depth) {
    if (b == e) return;
    start_line(depth);
    tokens(b, e);
    out_ += '\n';
  }

  void block(const Token* begin, const Token* end, int depth) {
    const bool arms = is_match_arms(begin, end);
    const Token* ls = begin;
    for (const Token* t = begin; t < end;) {
      const Token* next = next_tree(t);
      if (t == ls && t->is_punct('#') && next < end &&
          (next->is_group(Delim::Bracket) || (next->is_punct('!') && next + 1 < end && next[1].is_group(Delim::Bracket)))) {
        // An attribute stands on its own line.
        const Token* after = next->is_group() ? next_tree(next) : next_tree(next + 1);
        line(t, after, depth);
        ls = t = after;
        continue;
      }
      if (t->is_punct(';') || (arms && t->is_punct(','))) {
        line(ls, next, depth);
        if (depth == 0) blank_ = true;
        ls = t = next;
        continue;
      }
      if (t->is_group(Delim::Brace) && is_block(*t, ls, depth)) {
        start_line(depth);
        if (ls != t) {
          tokens(ls, t);
          out_ += ' ';
        }
        out_ += "{\n";
        block(t + 1, t + 1 + t->len, depth + 1);
        out_.append(static_cast<size_t>(depth) * 4, ' ');
        out_ += '}';
        // A separator after the block stays on its line.
        if (next < end && (next->is_punct(',') || next->is_punct(';'))) next = next_tree(next);
        out_ += '\n';
        if (depth == 0) blank_ = true;
        ls = t = next;
        continue;
      }
      // An item at the top level, or a match arm's block, ends its line.
      const bool arm_block = arms && t - ls >= 2 && t[-1].is_punct('>') && t[-2].is_punct('=') && t[-2].joint();
      if (t->is_group(Delim::Brace) && (depth == 0 || arm_block)) {
        if (next < end && next->is_punct(',')) next = next_tree(next);
        line(ls, next, depth);
        if (depth == 0) blank_ = true;
        ls = t = next;
        continue;
      }
      t = next;
    }
    line(ls, end, depth);
    if (depth == 0 && ls != end) blank_ = true;
  }

  // What came before the token being printed.
  struct Prev {
    enum class What : uint8_t { Nothing, Open, Close, Token } what = What::Nothing;
    Delim delim = Delim::None;     // Open, Close
    const Token* tok = nullptr;    // Token
    bool prefix = false;           // a prefix operator: `&x`, `*x`, `-x`, `!x`
    bool generic_open = false;     // the `<` of generics
    bool generic_close = false;    // the `>` of generics
    bool header_close = false;     // ... of an impl, fn or for<> header
    bool path_sep = false;         // the second `:` of `::`
    bool macro_bang = false;       // the `!` of a macro call
  };

  static bool joint_punct(const Prev& p, char c) {
    return p.what == Prev::What::Token && p.tok->is_punct(c) && p.tok->joint();
  }

  // Whether the previous thing ends an operand, so that a following `&`,
  // `*`, `-` or `!` is a binary operator rather than a prefix.
  static bool ends_value(const Prev& p) {
    switch (p.what) {
      case Prev::What::Nothing:
      case Prev::What::Open:
        return false;
      case Prev::What::Close:
        return true;
      case Prev::What::Token:
        return p.tok->is_literal() || is_path_keyword(*p.tok) || p.generic_close || p.tok->is_punct('?');
    }
    return false;
  }

  static bool space_before(const Prev& p, const Token* t, const Token* end, int angle) {
    using W = Prev::What;
    if (p.what == W::Nothing) return false;
    if (p.what == W::Open) return p.delim == Delim::Brace;
    const bool range = t->is_punct('.') && t->joint() && t + 1 < end && t[1].is_punct('.');
    if (t->is_punct(',') || t->is_punct(';') || (t->is_punct('.') && !range) || t->is_punct('?')) return false;
    if (p.what == W::Token) {
      const Token& q = *p.tok;
      if ((q.is_punct() && q.joint()) || q.is_punct('.') || q.is_punct('#') || p.prefix || p.path_sep ||
          p.generic_open)
        return false;
    }
    const bool path_ident = p.what == W::Token && is_path_keyword(*p.tok);
    if (t->is_punct()) {
      const char c = t->punct();
      const bool starts_path_sep = c == ':' && t->joint() && t + 1 < end && t[1].is_punct(':');
      if (c == ':' && !starts_path_sep) return false;
      if (starts_path_sep) return !(path_ident || (p.generic_close && !p.header_close));
      if (c == '!' && p.what == W::Token && p.tok->is_ident()) return false;
      if (c == '<' && (p.what == W::Token && (p.tok->is_ident() || p.path_sep))) return false;
      if (c == '>' && angle > 0 && !joint_punct(p, '-') && !joint_punct(p, '=')) return false;
    }
    if (t->is_group(Delim::Paren) || t->is_group(Delim::Bracket)) {
      if (path_ident || p.generic_close || p.macro_bang) return false;
      if (p.what == W::Close && p.delim != Delim::Brace) return false;
    }
    return true;
  }

  // The name of a function, trait or type being declared (`fn f<T>`).
  static bool header_name(const Token* t, const Token* begin) {
    if (t == begin || !t->is_ident()) return false;
    const Token& k = t[-1];
    return k.is_ident("fn") || k.is_ident("trait") || k.is_ident("type") || k.is_ident("struct") || k.is_ident("enum");
  }

  // One line of trees, spaced the way Rust is usually written.
  void tokens(const Token* begin, const Token* end) {
    struct Open {
      const Token* end;
      Delim delim;
      std::vector<bool> angle;
    };
    std::vector<Open> stack;
    // The generic `<` open at this level; true for those of a header
    // (`impl<T>`, `fn f<T>`, `for<'a>`), after which a path needs a space.
    std::vector<bool> angle;
    Prev p;
    const Token* t = begin;
    while (t < end || !stack.empty()) {
      if (!stack.empty() && t == stack.back().end) {
        Open o = std::move(stack.back());
        stack.pop_back();
        if (o.delim == Delim::Brace && p.what != Prev::What::Open) out_ += ' ';
        close(o.delim);
        angle = std::move(o.angle);
        p = Prev{};
        p.what = Prev::What::Close;
        p.delim = o.delim;
        continue;
      }
      if (space_before(p, t, end, static_cast<int>(angle.size()))) out_ += ' ';
      Prev next;
      if (t->is_group()) {
        open_delim(t->delim);
        stack.push_back(Open{t + 1 + t->len, t->delim, std::move(angle)});
        angle.clear();
        next.what = Prev::What::Open;
        next.delim = t->delim;
      } else {
        if (t->raw) out_ += "r#";
        out_ += std::string_view(t->text);
        next.what = Prev::What::Token;
        next.tok = t;
        if (t->is_punct()) {
          const char c = t->punct();
          if (c == '<' && p.what == Prev::What::Token && (p.tok->is_ident() || p.path_sep)) {
            angle.push_back(p.tok->is_ident("impl") || p.tok->is_ident("for") || header_name(p.tok, begin));
            next.generic_open = true;
          } else if (c == '>' && !angle.empty() && !joint_punct(p, '-') && !joint_punct(p, '=')) {
            next.header_close = angle.back();
            angle.pop_back();
            next.generic_close = true;
          }
          next.path_sep = c == ':' && joint_punct(p, ':');
          next.macro_bang = c == '!' && p.what == Prev::What::Token && is_path_keyword(*p.tok);
          next.prefix = (c == '&' || c == '*' || c == '-' || c == '!') && !next.macro_bang && !ends_value(p) &&
                        !joint_punct(p, c);
        }
      }
      p = next;
      ++t;
    }
  }

  void open_delim(Delim d) {
    switch (d) {
      case Delim::Paren: out_ += '('; break;
      case Delim::Brace: out_ += '{'; break;
      case Delim::Bracket: out_ += '['; break;
      case Delim::None: break;
    }
  }
  void close(Delim d) {
    switch (d) {
      case Delim::Paren: out_ += ')'; break;
      case Delim::Brace: out_ += '}'; break;
      case Delim::Bracket: out_ += ']'; break;
      case Delim::None: break;
    }
  }

  std::string& out_;
  bool blank_ = false;
};

// ---------------------------------------------------------------------------
// Showing errors, as rustc does.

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

// ---------------------------------------------------------------------------
// The engine: lexing, the derive, and reading what it made. Every call into
// the engine is in this section; what leaves it is std text and positions.

namespace {

using fb::tokens::SpanTable;
using fb::tokens::TokenStream;

Range range_of(const SpanTable& spans, const fb::core::Ctx* ctx, Span first, Span last) {
  const SpanTable::Entry& s = spans[ctx ? ctx->location_of(first) : first];
  const SpanTable::Entry& e = spans[ctx ? ctx->location_of(last) : last];
  return Range{Pos{s.start.line, s.start.col}, Pos{e.end.line, e.end.col}};
}

struct Reported {
  std::string message;
  Range at;
};

// `::core::compile_error! { "message" }` at the top level of the output.
// Derived spans are read here, while the expansion's context lives.
std::vector<Reported> compile_errors(const TokenStream& out, const SpanTable& spans, const fb::core::Ctx& ctx) {
  std::vector<Reported> found;
  const Token* b = out.data();
  const Token* e = b + out.size();
  for (const Token* t = b; t < e; t = next_tree(t)) {
    if (e - t < 9) break;
    if (t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") && t[3].is_punct(':') &&
        t[4].is_punct(':') && t[5].is_ident("compile_error") && t[6].is_punct('!') && t[7].is_group(Delim::Brace) &&
        t[7].len >= 1 && t[8].is_literal()) {
      fb::core::Result<fb::String> value = fb::tokens::str_value(t[8]);
      found.push_back(Reported{value.ok() ? std::string(*value) : std::string(t[8].text),
                               range_of(spans, &ctx, t[0].span, t[7].span)});
    }
  }
  return found;
}

// The item as the compiler hands it over: without the derives naming Error.
TokenStream item_tokens(const Found& found) {
  TokenStream item;
  for (const Token* p = found.begin; p < found.end;) {
    if (std::find(found.skip.begin(), found.skip.end(), p) != found.skip.end()) {
      p = next_tree(p + 1);
    } else {
      fb::tokens::append(item, {p, next_tree(p)});
      p = next_tree(p);
    }
  }
  return item;
}

// `"TEXT"` with `"`, `\` and bytes outside printable ASCII as \xNN.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string span_text(uint32_t id) {
  if (id == fb::core::kMixedSite) return "mixed";
  if ((id & fb::core::kDerivedSpan) == 0) return std::to_string(id);
  std::string text = "d";
  text += std::to_string(id & ~fb::core::kDerivedSpan);
  return text;
}

std::string kind_text(uint32_t kind) {
  switch (kind) {
    case FB_IDENT: return "ident";
    case FB_PUNCT: return "punct";
    case FB_LITERAL: return "literal";
    case FB_GROUP: return "group";
    default: return std::to_string(kind);
  }
}

// The records of one output, as expand_records shows them.
void append_records(std::string& out, const fb_output& o) {
  if (o.error) {
    out += "  error ";
    append_quoted(out, std::string_view(o.error, o.error_len));
    out += '\n';
    return;
  }
  for (size_t i = 0; i < o.token_count; ++i) {
    const fb_token& r = o.tokens[i];
    out += "  " + std::to_string(i) + " kind=" + kind_text(r.kind) + " flags=" + std::to_string(r.flags) +
           " delim=" + std::to_string(r.delim) + " len=" + std::to_string(r.len) + " span=" + span_text(r.span) +
           " open=" + span_text(r.open) + " close=" + span_text(r.close) +
           " origin=" + (r.origin == FB_NO_ORIGIN ? std::string("-") : std::to_string(r.origin)) +
           " text=" + std::to_string(r.text_start) + ":" + std::to_string(r.text_len) + " ";
    // The encoder keeps texts inside the buffer; a record that does not is
    // shown without its text rather than read past the end.
    if (r.text_start <= o.text_len && r.text_len <= o.text_len - r.text_start) {
      append_quoted(out, std::string_view(o.text + r.text_start, r.text_len));
    } else {
      out += "<out of range>";
    }
    out += '\n';
  }
  for (size_t i = 0; i < o.derived_count; ++i)
    out += "  derived " + std::to_string(i) + " resolve=" + span_text(o.derived[2 * i]) +
           " at=" + span_text(o.derived[2 * i + 1]) + "\n";
}

// Lexes `src` into `tokens`; on failure fills `result` as expand_source does.
bool lex_source(const std::string& file, std::string_view src, SpanTable& spans, TokenStream& tokens,
                Expansion& result, bool fragment_groups) {
  fb::core::Result<TokenStream> lexed = fb::tokens::lex(src, spans);
  if (!lexed.ok()) {
    result.diagnostics = render_error(file, src, std::string(lexed.error().message),
                                      range_of(spans, nullptr, lexed.error().start, lexed.error().start));
    result.status = 2;
    return false;
  }
  tokens = fragment_groups ? fuzz::fragments(*lexed) : fb::move(*lexed);
  return true;
}

}  // namespace

Expansion expand_records(const std::string& file, std::string_view src, uint32_t options, bool fragment_groups) {
  Expansion result;
  SpanTable spans;
  TokenStream tokens;
  if (!lex_source(file, src, spans, tokens, result, fragment_groups)) return result;
  size_t n = 0;
  for (const Found& found : find_items(tokens.data(), tokens.data() + tokens.size())) {
    const SpanTable::Entry& at = spans[found.path_first->span];
    result.text += "item " + std::to_string(++n) + " " + file + ":" + std::to_string(at.start.line) + ":" +
                   std::to_string(at.start.col) + ": ";
    // The input records as the bridge writes them: texts in order, no
    // origins (encoding against an empty input names none).
    fb_output in{};
    fb::String problem;
    fb::core::Ctx no_spans;
    if (!fb::abi::encode(no_spans, item_tokens(found), fb_input{}, in, problem)) {
      result.text += "the input cannot be encoded: " + std::string(problem) + "\n";
      result.status = 1;
      continue;
    }
    const fb_input input{in.tokens, in.token_count, in.text, in.text_len};
    fb_output out{};
    const int status = fb_derive_error_with(&input, options, &out);
    result.text += "status " + std::to_string(status) + ", " + std::to_string(out.token_count) + " records, " +
                   std::to_string(out.text_len) + " text bytes, " + std::to_string(out.derived_count) +
                   " derived\n";
    append_records(result.text, out);
    if (status != 0) result.status = 1;
    fb_output_free(&out);
    fb_output_free(&in);
  }
  return result;
}

Expansion expand_source(const std::string& file, std::string_view src, uint32_t options, bool fragment_groups) {
  Expansion result;
  SpanTable spans;
  TokenStream tokens;
  if (!lex_source(file, src, spans, tokens, result, fragment_groups)) return result;
  Printer printer(result.text);
  for (const Found& found : find_items(tokens.data(), tokens.data() + tokens.size())) {
    // An error at the call site is shown on the derive's path, as rustc does.
    const Range derive = range_of(spans, nullptr, found.path_first->span, found.path_last->span);
    const TokenStream item = item_tokens(found);
    fb::core::Options engine_options;
    engine_options.core_error = (options & FB_OPTION_CORE_ERROR) != 0;
    fb::core::Ctx ctx(engine_options);
    TokenStream out = fb::driver::derive_error(ctx, item);
    if (ctx.failed()) {
      result.diagnostics += render_error(file, src, std::string(ctx.failure()), derive);
      result.status = 1;
      continue;
    }
    for (Reported& r : compile_errors(out, spans, ctx)) {
      if (r.at.start.line == 0 || r.at.end.line == 0) r.at = derive;
      result.diagnostics += render_error(file, src, r.message, r.at);
      result.status = 1;
    }
    printer.items(out.data(), out.data() + out.size());
  }
  return result;
}

ParseCheck parse_items(const std::string& file, std::string_view src, bool before_2021, bool in_macros) {
  ParseCheck check;
  SpanTable spans;
  TokenStream tokens;
  auto refusal = [&](Span at, fb::Str message) {
    const SpanTable::Entry& e = spans[at];
    check.refusals += file + ":" + std::to_string(e.start.line) + ":" + std::to_string(e.start.col) + ": " +
                      std::string(message) + "\n";
  };
  fb::core::Result<TokenStream> lexed = fb::tokens::lex(src, spans, before_2021);
  if (!lexed.ok()) {
    check.lexed = false;
    refusal(lexed.error().start, lexed.error().message);
    return check;
  }
  tokens = fb::move(*lexed);
  for (const Found& found : find_items(tokens.data(), tokens.data() + tokens.size(), true, in_macros)) {
    TokenStream item;
    fb::tokens::append(item, {found.begin, found.end});
    fb::core::Result<fb::parse::DeriveInput> parsed = fb::parse::parse_derive_input(item);
    if (!parsed.ok()) {
      ++check.refused;
      // The end of the input has the call site's span: the item's last token
      // stands for it.
      Span at = parsed.error().start;
      if (at == fb::core::kCallSite) at = item.back().span;
      refusal(at, parsed.error().message);
      continue;
    }
    switch (parsed->data) {
      case fb::parse::DeriveInput::Data::Struct: ++check.structs; break;
      case fb::parse::DeriveInput::Data::Enum: ++check.enums; break;
      case fb::parse::DeriveInput::Data::Union: ++check.unions; break;
    }
    fb::core::Ctx ctx;
    fb::driver::derive_error(ctx, item);
    if (ctx.failed()) {
      ++check.internal;
      refusal(item[0].span, "internal error: " + fb::String(ctx.failure()));
    }
  }
  return check;
}

namespace {

// The printed expansion of `item` with its invisible groups removed, or the
// internal error it ended in.
std::string expansion_text(const TokenStream& item) {
  fb::core::Ctx ctx;
  TokenStream out = fb::driver::derive_error(ctx, item);
  if (ctx.failed()) return "internal error: " + std::string(ctx.failure());
  return std::string(fb::emit::print(without_invisible_groups(out)));
}

// Where two texts part, with a little of each from a bit before.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 40 ? at - 40 : 0;
  return "written out: ..." + a.substr(from, 100) + "\n  from fragments: ..." + b.substr(from, 100);
}

}  // namespace

FragmentCheck check_fragments(const std::string& file, std::string_view src, bool before_2021) {
  FragmentCheck check;
  SpanTable spans;
  fb::core::Result<TokenStream> lexed = fb::tokens::lex(src, spans, before_2021);
  if (!lexed.ok()) {
    check.lexed = false;
    return check;
  }
  const TokenStream tokens = fb::move(*lexed);
  for (const Found& found : find_items(tokens.data(), tokens.data() + tokens.size(), true)) {
    TokenStream item;
    fb::tokens::append(item, {found.begin, found.end});
    fb::core::Result<fb::parse::DeriveInput> parsed = fb::parse::parse_derive_input(item);
    if (!parsed.ok()) continue;
    ++check.items;
    size_t groups = 0;
    const TokenStream wrapped = wrap_fragments(item, *parsed, &groups);
    check.groups += groups;
    const std::string plain = expansion_text(item);
    const std::string from_fragments = expansion_text(wrapped);
    if (plain == from_fragments) continue;
    ++check.differ;
    const SpanTable::Entry& e = spans[item[0].span];
    check.differences += file + ":" + std::to_string(e.start.line) + ":" + std::to_string(e.start.col) +
                         ": the expansion differs from fragments\n  " + first_difference(plain, from_fragments) +
                         "\n";
  }
  return check;
}

}  // namespace fb::tool
