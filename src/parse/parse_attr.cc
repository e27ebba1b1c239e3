// Outer attributes and visibility.
#include "parse/parse_detail.h"

namespace fb::parse {

namespace {

using detail::PathStyle;

// The contents of `#[...]`: a path, then nothing, a delimited group, or
// `= value`.
Status parse_attr_body(Cursor in, Attribute& a) {
  // `#[$meta]` after macro substitution: the contents sit in an invisible group.
  if (in.peek_group(Delim::None) && in.peek(1) == nullptr) in = Cursor::inside(*in.peek());
  const Token* begin = in.pos();
  FB_TRY(detail::parse_path(in, PathStyle::Mod));
  a.path = detail::range_from(begin, in);
  if (in.eof()) {
    a.style = Attribute::Style::Path;
    return ok_status();
  }
  if (detail::peek_single_eq(in)) {
    a.style = Attribute::Style::NameValue;
    a.eq = in.next();
    if (in.eof()) {
      Lookahead1 l(in);
      l.expected("expression");
      return l.error();
    }
    a.value = TokRange{in.pos(), in.end()};
    return ok_status();
  }
  const Token* t = in.peek();
  if (t->is_group() && !t->is_group(Delim::None)) {
    a.style = Attribute::Style::List;
    a.list = in.next();
  }
  return in.expect_end();
}

// The visibility at the start of `c`, if any; `c` is left after it.
Status parse_vis_into(Cursor& c, Visibility& v) {
  const Token* begin = c.pos();
  if (!c.eat_ident("pub")) return ok_status();
  if (c.peek_group(Delim::Paren)) {
    Cursor in = Cursor::inside(*c.peek());
    if (in.peek_ident("in")) {
      in.next();
      FB_TRY(detail::parse_path(in, PathStyle::Mod));
      FB_TRY(in.expect_end());
      c.next();
    } else if ((in.peek_ident("crate") || in.peek_ident("self") || in.peek_ident("super")) && in.peek(1) == nullptr) {
      c.next();
    }
    // Otherwise the group is not part of the visibility: `pub (u8, u16)`
    // in a tuple struct is a public field of tuple type.
  }
  v.range = detail::range_from(begin, c);
  return ok_status();
}

}  // namespace

Result<Vec<Attribute>> parse_outer_attrs(Cursor& c) {
  Vec<Attribute> attrs;
  while (c.peek_punct('#')) {
    const Token* begin = c.pos();
    c.next();
    if (!c.peek_group(Delim::Bracket)) {
      Lookahead1 l(c);
      l.peek_punct('[');
      return l.error();
    }
    Attribute& a = attrs.emplace_back();
    a.bracket = c.next();
    FB_TRY(parse_attr_body(Cursor::inside(*a.bracket), a));
    a.all = detail::range_from(begin, c);
  }
  return attrs;
}

Result<Visibility> parse_visibility(Cursor& c) {
  Visibility v;
  v.range = TokRange{c.pos(), c.pos()};
  // `$vis` after macro substitution: an invisible group holding a
  // visibility (possibly none). Any other invisible group is left alone.
  if (c.peek_group(Delim::None)) {
    Cursor in = Cursor::inside(*c.peek());
    Visibility inner;
    if (parse_vis_into(in, inner).ok() && in.eof()) {
      const Token* g = c.next();
      v.range = inner.range.empty() ? TokRange{c.pos(), c.pos()} : TokRange{g, c.pos()};
    }
    return v;
  }
  FB_TRY(parse_vis_into(c, v));
  return v;
}

}  // namespace fb::parse
