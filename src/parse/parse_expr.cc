// Readers for the expression scanner: path expressions, turbofish
// arguments, and whether a token can begin an expression.

#include "parse/parse_detail.h"

namespace fb::parse {

using tokens::is_keyword;
using tokens::Kind;

// Only the cursor moves, as the parsed path or type is dropped. A leading `<` can only open a
// qualified self here: in `Expr` style `a < b` stops after `a`, leaving the `<` unread.
Status parse_path_expr(Cursor& c) {
  if (c.peek_punct('<')) {
    Type ty;
    return detail::parse_qpath(c, ty, detail::PathStyle::Expr);
  }
  FB_TRY(detail::parse_path(c, detail::PathStyle::Expr));
  return ok_status();
}

Status parse_turbofish(Cursor& c) {
  if (!c.peek_symbol("::")) {
    Lookahead1 l(c);
    l.expected("`::`");
    return l.error();
  }
  // Offset 2 skips the two colons of `::`, which stay unread because parse_angle_args eats them
  // itself.
  if (!c.peek_punct('<', 2)) {
    // The lookahead sits on a fork past `::`, at the token that should have been `<`, and `c` does
    // not move.
    Cursor after = c.fork();
    after.eat_symbol("::");
    Lookahead1 l(after);
    l.peek_punct('<');
    return l.error();
  }
  PathSegment seg;
  return detail::parse_angle_args(c, seg);
}

bool can_begin_expr(const Cursor& c) {
  const Token* t = c.peek();
  if (!t) return false;
  switch (t->kind) {
    case Kind::Literal:
    case Kind::Group:
      return true;
    case Kind::Ident: {
      // A raw identifier such as `r#match` is a name, so the keyword list applies only to
      // unescaped ones.
      if (t->raw || !is_keyword(t->text)) return true;
      static constexpr Str kExprKeywords[] = {
          "if",   "match", "loop",  "while", "for",   "unsafe", "move",
          "return", "break", "continue", "async", "let", "true",   "false",
          "self", "Self",  "super", "crate", "yield", "const",  "static",
      };
      for (Str k : kExprKeywords)
        if (t->text == k) return true;
      return false;
    }
    case Kind::Punct:
      switch (t->punct()) {
        case '!': case '-': case '*': case '&': case '|': case '<': case '#':
          return true;
        case '.':
          // One `.` or `:` begins no expression, but `..` opens a range and `::` a global path.
          return c.peek_symbol("..");
        case ':':
          return c.peek_symbol("::");
        case '\'':
          return c.peek_lifetime();
        default:
          return false;
      }
  }
  return false;
}

}  // namespace fb::parse
