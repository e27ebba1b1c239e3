// The arguments of a display attribute after its format string: their
// field shorthand rewritten (`.x` -> `x`, `.0` -> `_0`), and which names
// the user already gave as `name = value`, so that the rewrite of the
// format string adds no second argument for them.

#include "format/fmt.h"
#include "parse/scan_expr.h"
#include "tokens/literal.h"

namespace fb::format {

using tokens::Delim;
using tokens::Token;
using tokens::TokenStream;
using parse::Cursor;

namespace {

// The text an identifier is compared by: a raw one keeps its `r#`.
String ident_text(const Token& t) { return t.raw ? "r#" + String(t.text) : String(t.text); }

// The tree `n` ahead is a `=` that does not begin `==`.
bool single_eq_at(const Cursor& c, size_t n) {
  Cursor at = c.fork();
  for (size_t i = 0; i < n; ++i) at.next();
  return at.peek_punct('=') && !at.peek_symbol("==");
}

// A name after `.` that the shorthand turns into a binding: any identifier
// but a keyword (unless raw) or `_`. The compiler has checked every name
// against its crate's edition, so one of the keywords that 2018 added is a
// field's name in a 2015 crate, as the identifier reader takes it.
bool is_member_name(const Token& t) {
  if (!t.is_ident() || t.text == "_") return false;
  return t.raw || !tokens::is_keyword(t.text) || tokens::is_keyword_since_2018(t.text);
}

// After these tokens a new expression may begin.
bool starts_expr_after(const Token& t) {
  if (t.is_ident()) {
    if (t.raw) return false;
    static constexpr Str kKeywords[] = {"break", "continue", "if",  "in",
                                                     "match", "mut",      "return", "while"};
    for (Str k : kKeywords)
      if (t.text == k) return true;
    return false;
  }
  if (t.is_punct()) {
    static constexpr Str kOperators = "+&!^,/=><|%;*-";
    return kOperators.find(t.punct()) != Str::npos;
  }
  return false;
}

// `.A.B` arrives as `.` and the float literal `A.B`: both pieces must be
// plain indices for the shorthand to apply.
bool split_float_index(const Token& lit, uint32_t& a, uint32_t& b) {
  Str text = lit.text;
  size_t dot = text.find('.');
  if (dot == Str::npos || text.find('.', dot + 1) != Str::npos) return false;
  core::Result<uint32_t> first = tokens::parse_index_text(text.substr(0, dot), lit.span);
  if (!first.ok()) return false;
  core::Result<uint32_t> second = tokens::parse_index_text(text.substr(dot + 1), lit.span);
  if (!second.ok()) return false;
  a = *first;
  b = *second;
  return true;
}

}  // namespace

FmtArguments explicit_named_args(Cursor& input) {
  Cursor precise = input.fork();
  if (core::Result<FmtArguments> args = try_explicit_named_args(precise); args.ok()) {
    input.advance_to(precise);
    return fb::move(*args);
  }
  Cursor coarse = input.fork();
  if (core::Result<FmtArguments> args = fallback_explicit_named_args(coarse); args.ok()) {
    input.advance_to(coarse);
    return fb::move(*args);
  }
  while (input.next()) {
  }
  return FmtArguments();
}

// Argument by argument: `, name = expr` or `, expr`, each expression
// skipped by the scanner, so that commas inside closures or turbofish
// arguments do not split an argument.
core::Result<FmtArguments> try_explicit_named_args(Cursor& input) {
  FmtArguments args;
  while (!input.eof()) {
    if (!input.eat_punct(',')) return input.error("expected `,`");
    if (input.eof()) break;
    if (input.peek_any_ident() && single_eq_at(input, 1)) {
      args.insert(ident_text(*input.next()));
      input.next();  // `=`
    }
    FB_TRY(parse::scan_expr(input));
  }
  return args;
}

// Token by token: a top-level `, name =` names an argument. Groups are
// skipped whole. Coarse (`f::<A, B = C>()` counts `B`), but it accepts any
// token sequence.
core::Result<FmtArguments> fallback_explicit_named_args(Cursor& input) {
  FmtArguments args;
  while (!input.eof()) {
    if (input.peek_punct(',') && input.peek_any_ident(1) && single_eq_at(input, 2)) {
      input.next();
      args.insert(ident_text(*input.next()));
      input.next();
    } else {
      input.next();
    }
  }
  return args;
}


// Iterative over nested groups: an open group of the output is a frame with
// the cursor over the input group's contents and the index of the group
// entry written to `out`, whose length is fixed when the frame ends.
core::Result<TokenStream> rewrite_field_shorthand(core::Ctx& ctx, Cursor& input, bool at_expr_start) {
  struct Frame {
    Cursor in;
    size_t out_group;  // index in `out` of the group entry; unused for the outermost frame
    bool at_after;     // the flag to resume with once this group is done
  };
  TokenStream out;
  Vec<Frame> stack;
  stack.push_back(Frame{input, 0, false});
  bool at = at_expr_start;
  while (true) {
    Cursor& c = stack.back().in;
    if (c.eof()) {
      if (stack.size() == 1) break;
      size_t g = stack.back().out_group;
      out[g].len = tokens::group_len(out.size() - g - 1);
      at = stack.back().at_after;
      stack.pop_back();
      continue;
    }
    const Token* t = c.peek();
    if (t->is_group(Delim::None)) {
      append(out, {t, tokens::next_tree(t)});
      c.next();
      at = false;
      continue;
    }
    if (at && t->is_punct('.')) {
      const Token* after = c.peek(1);
      if (after && is_member_name(*after)) {
        c.next();
        at = false;
        continue;
      }
      if (after && after->is_literal() && after->lit == tokens::LitKind::Int) {
        FB_ASSIGN(uint32_t index, tokens::parse_index(*after));
        out.push_back(positional_binding(ctx, index, after->span));
        c.next();
        c.next();
        at = false;
        continue;
      }
      uint32_t a = 0, b = 0;
      if (after && after->is_literal() && after->lit == tokens::LitKind::Float && split_float_index(*after, a, b)) {
        out.push_back(positional_binding(ctx, a, after->span));
        out.push_back(tokens::make_punct('.', tokens::Spacing::Alone, after->span));
        out.push_back(tokens::make_index_literal(ctx, b, after->span));
        c.next();
        c.next();
        at = false;
        continue;
      }
    }
    at = starts_expr_after(*t);
    c.next();
    if (t->is_group()) {
      Token g = *t;
      g.len = 0;
      out.push_back(g);
      stack.push_back(Frame{Cursor::inside(*t), out.size() - 1, at});
      at = true;
    } else {
      out.push_back(*t);
    }
  }
  input.advance_to(stack.front().in);
  return out;
}

Token positional_binding(core::Ctx& ctx, uint32_t index, core::Span span) {
  String name = "_";
  name.append_uint(index);
  return tokens::make_ident(ctx.intern(name), span);
}

}  // namespace fb::format
