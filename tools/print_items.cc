/*
 * Lays token trees out as indented Rust text, using only the tokens and their nesting. A block is
 * cut into lines, and brace groups that hold statements, match arms or an item's body are laid out
 * the same way one level deeper; what stays on one line is written token by token, with spacing
 * chosen from the token before. Groups are flat, a group token followed by its `len` tokens of
 * contents, so stepping by next_tree passes over a group and stepping by one enters it. The output
 * string and the pending blank line outlive each call, so successive calls continue one text.
 */
#include "print_items.h"

#include <string_view>
#include <utility>
#include <vector>

namespace fb::tool {
namespace {

using fb::tokens::Delim;
using fb::tokens::next_tree;
using fb::tokens::Token;

// Whether an identifier can be a name in a path. Raw ones count whatever they spell. The spacing
// rests on this: `f(x)` is closed up, but `return (x)` keeps its space because `return` is not
// such a name.
bool is_path_keyword(const Token& t) {
  return t.is_ident() && (t.raw || !fb::tokens::is_keyword(t.text) || t.text == "self" || t.text == "Self" ||
                          t.text == "super" || t.text == "crate");
}

class Printer {
 public:
  Printer(std::string& out, bool& blank) : out_(out), blank_(blank) {}

  void items(const Token* begin, const Token* end) { block(begin, end, 0); }

 private:
  struct Line {
    const Token* begin;
    const Token* end;
  };

  // Whether a brace group is laid out as an indented block: it holds
  // statements or match arms, or it is the body of an item or function.
  bool is_block(const Token& g, const Token* line_begin, int depth) const {
    // An empty group stays on its line as `{}`. The depth limit bounds the recursion here and in
    // block(); groups nested deeper are written on one line by tokens(), which keeps its stack on
    // the heap.
    if (g.len == 0 || depth > 32) return false;
    // Steps over whole trees, so a `match` inside the parentheses of an earlier call does not turn
    // this group into a block.
    for (const Token* t = line_begin; t < &g; t = next_tree(t))
      if (t->is_ident("fn") || t->is_ident("impl") || t->is_ident("trait") || t->is_ident("mod") ||
          t->is_ident("match") || t->is_ident("struct") || t->is_ident("enum") || t->is_ident("union"))
        return true;
    const Token* end = &g + 1 + g.len;
    for (const Token* t = &g + 1; t < end; t = next_tree(t)) {
      if (t->is_punct(';')) return true;
      if (t->is_punct('=') && t->joint() && t + 1 < end && t[1].is_punct('>')) return true;
      // A group around a block must be one too, or the inner lines would end up inside a single
      // line: `{ { a; } }` opens both.
      if (t->is_group(Delim::Brace) && is_block(*t, &g + 1, depth + 1)) return true;
    }
    return false;
  }

  // Looks at this level only. The answer decides whether commas end lines: they do between match
  // arms, but not in a list such as `a, b`.
  static bool is_match_arms(const Token* begin, const Token* end) {
    for (const Token* t = begin; t < end; t = next_tree(t))
      if (t->is_punct('=') && t->joint() && t + 1 < end && t[1].is_punct('>')) return true;
    return false;
  }

  void start_line(int depth) {
    // The blank line is written before the next top-level line rather than after the last item, so
    // the text does not end with one.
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

  // `ls` is the start of the line not yet written and `t` the tree being looked at; each branch
  // that writes a line moves both past it. Since `t` moves by whole trees, the `;` in `[u8; 4]`
  // does not end a line.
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
        // `blank_` is not set here, so an attribute is not parted from the item it belongs to.
        ls = t = after;
        continue;
      }
      // `next` is already past the separator, so the `;` or `,` is printed at the end of its line.
      if (t->is_punct(';') || (arms && t->is_punct(','))) {
        line(ls, next, depth);
        if (depth == 0) blank_ = true;
        ls = t = next;
        continue;
      }
      if (t->is_group(Delim::Brace) && is_block(*t, ls, depth)) {
        // Called even when nothing comes before the brace, so that a bare block is indented as
        // well.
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
      // Reached only by groups that is_block turned down, such as the empty braces of `impl T for
      // S {}`: they stay on the line but end it. An arm's comma is taken along, so it does not
      // start the next line.
      if (t->is_group(Delim::Brace) && (depth == 0 || arm_block)) {
        if (next < end && next->is_punct(',')) next = next_tree(next);
        line(ls, next, depth);
        if (depth == 0) blank_ = true;
        ls = t = next;
        continue;
      }
      t = next;
    }
    // Whatever no separator ended, such as the last expression of a body; line() ignores an empty
    // rest.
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
        // So `-` is binary in `a - 1` and `x? - 1`, but a prefix in `return -1`, as `return` is a
        // keyword that ends no operand.
        return p.tok->is_literal() || is_path_keyword(*p.tok) || p.generic_close || p.tok->is_punct('?');
    }
    return false;
  }

  static bool space_before(const Prev& p, const Token* t, const Token* end, int angle) {
    using W = Prev::What;
    if (p.what == W::Nothing) return false;
    // Gives `{ a }` but `(a)` and `[a]`; tokens() writes the matching space before a closing
    // brace.
    if (p.what == W::Open) return p.delim == Delim::Brace;
    const bool range = t->is_punct('.') && t->joint() && t + 1 < end && t[1].is_punct('.');
    if (t->is_punct(',') || t->is_punct(';') || (t->is_punct('.') && !range) || t->is_punct('?')) return false;
    if (p.what == W::Token) {
      const Token& q = *p.tok;
      // A joint punctuation mark belongs with what follows, which keeps `->`, `::` and a
      // lifetime's quote and name together.
      if ((q.is_punct() && q.joint()) || q.is_punct('.') || q.is_punct('#') || p.prefix || p.path_sep ||
          p.generic_open)
        return false;
    }
    const bool path_ident = p.what == W::Token && is_path_keyword(*p.tok);
    if (t->is_punct()) {
      const char c = t->punct();
      const bool starts_path_sep = c == ':' && t->joint() && t + 1 < end && t[1].is_punct(':');
      if (c == ':' && !starts_path_sep) return false;
      // `Vec<T>::new` is closed up, but in `impl<T> ::a::B` the path starts anew after the
      // header's generics and needs the space.
      if (starts_path_sep) return !(path_ident || (p.generic_close && !p.header_close));
      if (c == '!' && p.what == W::Token && p.tok->is_ident()) return false;
      // Goes with the test in tokens() that records a generic `<`; the two have to agree.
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
    // The first test also guards the look at `t[-1]`, which would otherwise lie before the line.
    if (t == begin || !t->is_ident()) return false;
    const Token& k = t[-1];
    return k.is_ident("fn") || k.is_ident("trait") || k.is_ident("type") || k.is_ident("struct") || k.is_ident("enum");
  }

  // One line of trees, spaced the way Rust is usually written.
  void tokens(const Token* begin, const Token* end) {
    struct Open {
      const Token* end;
      Delim delim;
      // The enclosing level's open `<`, put aside while inside the group, so that a `>` in there
      // cannot close one opened outside.
      std::vector<bool> angle;
    };
    std::vector<Open> stack;
    // The generic `<` open at this level; true for those of a header
    // (`impl<T>`, `fn f<T>`, `for<'a>`), after which a path needs a space.
    std::vector<bool> angle;
    Prev p;
    const Token* t = begin;
    // The stack is tested too because a group may end where the line does: after the last token of
    // `f(x)`, the `)` is still to be written.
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
        // `t` stays where it is, so groups ending at the same point, as in `((a))`, close one
        // after the other.
        continue;
      }
      if (space_before(p, t, end, static_cast<int>(angle.size()))) out_ += ' ';
      Prev next;
      if (t->is_group()) {
        open_delim(t->delim);
        stack.push_back(Open{t + 1 + t->len, t->delim, std::move(angle)});
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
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
          // The last test keeps the second `&` of `a && b` from counting as a prefix, which would
          // take away the space before `b`.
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
      // An invisible group prints as its contents alone, though it still goes through the stack.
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
  // Refers to the ItemPrinter's own flag, so a later call knows that an item came before it.
  bool& blank_;
};

}  // namespace

void ItemPrinter::items(tokens::TokRange trees) { Printer(out_, blank_).items(trees.begin(), trees.end()); }

}  // namespace fb::tool
