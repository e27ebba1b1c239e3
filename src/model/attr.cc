/*
 * Reads the helper attributes of one node into an Attrs record. read_attrs picks them by name:
 * markers are stored as pointers to the parsed attribute, while `error` goes on to
 * parse_error_attribute, which takes a format string with optional arguments or `transparent`.
 * Arguments run through parse_token_expr, which rewrites field shorthand from the tokens alone,
 * without parsing expressions. The format string has to wait until the fields are known, when
 * Display::expand_shorthand is called.
 */
#include "model/attr.h"

#include "model/ast.h"
#include "tokens/literal.h"

namespace fb {

using syntax::Attribute;
using syntax::Cursor;
using syntax::Delim;
using syntax::Error;
using syntax::Result;
using syntax::Status;
using syntax::Token;
using syntax::TokenStream;

void Display::expand_shorthand(syntax::Ctx& ctx, const Vec<Field>& fields) {
  // A named field passes a pointer to its identifier, a positional one passes null and is known by
  // its index. The pointers lead into `fields`, which must stay in place during the call.
  Vec<FieldName> names;
  names.reserve(fields.size());
  for (const Field& f : fields) names.push_back(FieldName{f.member.named ? &f.member.ident : nullptr, f.member.index});
  fb::expand_shorthand(ctx, *this, names);
}

Opt<syntax::Span> Attrs::span() const {
  if (display) return display->format_string.span;
  if (transparent) return transparent->span;
  return none;
}

namespace {

// `#[source]` and `#[backtrace]` take no arguments.
Status require_path_only(const Attribute& attr) {
  switch (attr.style) {
    case Attribute::Style::Path:
      return syntax::ok_status();
    case Attribute::Style::List:
      return syntax::error_at(attr.list->open, "unexpected token in attribute");
    case Attribute::Style::NameValue:
      return syntax::error_at(attr.eq->span, "unexpected token in attribute");
  }
  return syntax::ok_status();
}

// The slot doubles as the record of having seen the attribute: non-null means this one is a
// duplicate, and the first stays stored.
Status set_marker(const Attribute*& slot, const Attribute& attr, const char* duplicate) {
  if (slot) return syntax::error_spanned(attr.all, duplicate);
  slot = &attr;
  return syntax::ok_status();
}

// A name after `.` that the shorthand turns into a binding: any identifier
// but a keyword (unless raw) or `_`.
bool is_member_name(const Token& t) {
  return t.is_ident() && (t.raw || (!syntax::is_keyword(t.text) && t.text != "_"));
}

// After these tokens a new expression may begin.
bool starts_expr_after(const Token& t) {
  if (t.is_ident()) {
    // A raw identifier is never a keyword, so `r#match` counts as an operand and a `.` after it
    // stays a field access.
    if (t.raw) return false;
    static constexpr Str kKeywords[] = {"break", "continue", "if",  "in",
                                                     "match", "mut",      "return", "while"};
    for (Str k : kKeywords)
      if (t.text == k) return true;
    return false;
  }
  if (t.is_punct()) {
    // An operator leaves an operand still to come, so `a + .b` becomes `a + b`, while in `a.b` the
    // dot follows an operand and is kept.
    static constexpr Str kOperators = "+&!^,/=><|%;*-";
    return kOperators.find(t.punct()) != Str::npos;
  }
  return false;
}

// Index 0 gives `_0`. The text is interned in ctx because `name` ends with this call.
Token binding_ident(syntax::Ctx& ctx, uint32_t index, syntax::Span span) {
  String name = "_";
  name.append_uint(index);
  return syntax::make_ident(ctx.intern(name), span);
}

// `.A.B` arrives as `.` and the float literal `A.B`: both pieces must be
// plain indices for the shorthand to apply.
bool split_float_index(const Token& lit, uint32_t& a, uint32_t& b) {
  Str text = lit.text;
  size_t dot = text.find('.');
  // Exactly one dot is accepted: `0.1` splits into 0 and 1, while `1e5` has no dot and is refused.
  if (dot == Str::npos || text.find('.', dot + 1) != Str::npos) return false;
  Result<uint32_t> first = syntax::parse_index_text(text.substr(0, dot), lit.span);
  if (!first.ok()) return false;
  Result<uint32_t> second = syntax::parse_index_text(text.substr(dot + 1), lit.span);
  if (!second.ok()) return false;
  // Written only once both halves have parsed, so a refusal leaves the outputs untouched.
  a = *first;
  b = *second;
  return true;
}

}  // namespace

// Iterative over nested groups: an open group of the output is a frame with
// the cursor over the input group's contents and the index of the group
// entry written to `out`, whose length is fixed when the frame ends.
Result<TokenStream> parse_token_expr(syntax::Ctx& ctx, Cursor& input, bool at_expr_start) {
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
    // Refers into the stack, so it must not be used after a frame is pushed or popped; each turn
    // fetches it again.
    Cursor& c = stack.back().in;
    if (c.eof()) {
      if (stack.size() == 1) break;
      size_t g = stack.back().out_group;
      // The contents are the entries after g: with g = 2 and out.size() = 6 they are entries 3 to
      // 5, so the length is computed from 3.
      out[g].len = syntax::group_len(out.size() - g - 1);
      at = stack.back().at_after;
      stack.pop_back();
      continue;
    }
    const Token* t = c.peek();
    // An undelimited group is copied whole, with nothing rewritten inside, and counts as a
    // finished operand.
    if (t->is_group(Delim::None)) {
      append(out, t, syntax::next_tree(t));
      c.next();
      at = false;
      continue;
    }
    if (at && t->is_punct('.')) {
      const Token* after = c.peek(1);
      if (after && is_member_name(*after)) {
        // Only the dot is dropped here; the next turn copies the name as an ordinary token.
        c.next();
        at = false;
        continue;
      }
      if (after && after->is_literal() && after->lit == syntax::LitKind::Int) {
        // An index that does not parse ends the whole call with an error, whereas a float that
        // does not split is copied as it stands.
        FB_ASSIGN(uint32_t index, syntax::parse_index(*after));
        out.push_back(binding_ident(ctx, index, after->span));
        c.next();
        c.next();
        at = false;
        continue;
      }
      uint32_t a = 0, b = 0;
      if (after && after->is_literal() && after->lit == syntax::LitKind::Float && split_float_index(*after, a, b)) {
        out.push_back(binding_ident(ctx, a, after->span));
        out.push_back(syntax::make_punct('.', syntax::Spacing::Alone, after->span));
        out.push_back(syntax::make_index_literal(ctx, b, after->span));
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
      // The flag saved for after the group is false, so `(x).0` keeps its access. Inside, an
      // expression may begin at once, so `f(.0)` becomes `f(_0)`.
      stack.push_back(Frame{Cursor::inside(*t), out.size() - 1, at});
      at = true;
    } else {
      out.push_back(*t);
    }
  }
  // The walk used a copy of the cursor, so the caller's one moves only on success.
  input.advance_to(stack.front().in);
  return out;
}

Status parse_error_attribute(syntax::Ctx& ctx, Attrs& attrs, const Attribute& attr) {
  if (attr.style == Attribute::Style::Path)
    return syntax::error_spanned(attr.path, "expected attribute arguments in parentheses: #[error(...)]");
  if (attr.style == Attribute::Style::NameValue)
    return syntax::error_at(attr.eq->span, "expected parentheses: #[error(...)]");

  Cursor c = Cursor::inside(*attr.list);
  syntax::Lookahead1 look(c);
  if (look.peek_str()) {
    Display display;
    display.attribute = &attr;
    display.format_string = *c.next_str();
    // A lone trailing comma is dropped, which keeps arg_tokens empty and needs_formatting false.
    if (c.peek_punct(',') && !c.peek(1)) {
      c.next();
    } else if (!c.eof()) {
      // Starts with false because the comma after the format string comes first; that comma then
      // sets the flag, so `, .0` becomes `, _0`. The comma stays in arg_tokens.
      FB_ASSIGN(display.arg_tokens, parse_token_expr(ctx, c, false));
    }
    display.needs_formatting = !display.arg_tokens.empty();
    if (attrs.display) return syntax::error_spanned(attr.all, "only one #[error(...)] attribute is allowed");
    attrs.display = fb::move(display);
    return c.expect_end();
  }
  if (look.peek_keyword("transparent")) {
    const Token* kw = c.next();
    if (attrs.transparent) return syntax::error_spanned(attr.all, "duplicate #[error(transparent)] attribute");
    attrs.transparent = Transparent{&attr, kw->span};
    return c.expect_end();
  }
  return look.error();
}

Result<Attrs> read_attrs(syntax::Ctx& ctx, const Vec<Attribute>& attrs) {
  Attrs out;
  for (const Attribute& attr : attrs) {
    const Token* name = attr.single_ident();
    // Longer paths, like names not matched below, are passed over without an error.
    if (!name) continue;
    if (name->is_ident("error")) {
      FB_TRY(parse_error_attribute(ctx, out, attr));
    } else if (name->is_ident("source")) {
      FB_TRY(require_path_only(attr));
      FB_TRY(set_marker(out.source, attr, "duplicate #[source] attribute"));
    } else if (name->is_ident("backtrace")) {
      FB_TRY(require_path_only(attr));
      FB_TRY(set_marker(out.backtrace, attr, "duplicate #[backtrace] attribute"));
    } else if (name->is_ident("from")) {
      // `#[from(...)]` and `#[from = ...]` belong to someone else.
      if (attr.style != Attribute::Style::Path) continue;
      FB_TRY(set_marker(out.from, attr, "duplicate #[from] attribute"));
    }
  }
  return out;
}

}  // namespace fb
