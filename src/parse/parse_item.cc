// The derive input: a struct, enum or union with its fields and variants.
#include "parse/parse_detail.h"
#include "parse/scan_expr.h"

namespace fb::parse {

using tokens::TokenStream;

namespace {

using detail::range_from;

Error expected_comma(const Cursor& c) {
  Lookahead1 l(c);
  l.peek_punct(',');
  return l.error();
}

// `attrs vis name: Type` (named) or `attrs vis Type` (unnamed), separated
// by commas, trailing comma allowed.
Status parse_fields(const Token& group, Fields& out, bool named) {
  set(out.kind, named ? Fields::Kind::Named : Fields::Kind::Unnamed);
  out.group = &group;
  Cursor c = Cursor::inside(group);
  while (!c.eof()) {
    Field& f = out.fields.emplace_back();
    const Token* begin = c.pos();
    FB_ASSIGN(f.attrs, parse_outer_attrs(c));
    FB_ASSIGN(f.vis, parse_visibility(c));
    if (named) {
      FB_ASSIGN(f.ident, detail::parse_ident(c));
      FB_TRY(detail::expect_colon(c));
    }
    FB_ASSIGN(f.ty, parse_type(c));
    f.all = range_from(begin, c);
    if (c.eof()) break;
    if (!c.eat_punct(',')) return expected_comma(c);
  }
  return ok_status();
}

// `= expr`, the expression skipped by the expression scanner, so that the
// commas of `f::<A, B>()` or `<T as Tr<A, B>>::C` stay inside it.
Status parse_discriminant(Cursor& c, TokRange& out) {
  const Token* begin = c.pos();
  c.next();  // `=`
  if (c.eof() || c.peek_punct(',')) {
    Lookahead1 l(c);
    l.expected("expression");
    return l.error();
  }
  FB_TRY(scan_expr(c));
  out = range_from(begin, c);
  return ok_status();
}

Status parse_variants(const Token& group, Vec<Variant>& out) {
  Cursor c = Cursor::inside(group);
  while (!c.eof()) {
    Variant& v = out.emplace_back();
    const Token* begin = c.pos();
    FB_ASSIGN(v.attrs, parse_outer_attrs(c));
    // A visibility here is refused by the compiler later, not by its
    // parser, so it is read and dropped.
    FB_TRY(parse_visibility(c));
    FB_ASSIGN(v.ident, detail::parse_ident(c));
    if (c.peek_group(Delim::Brace)) {
      FB_TRY(parse_fields(*c.next(), v.fields, true));
    } else if (c.peek_group(Delim::Paren)) {
      FB_TRY(parse_fields(*c.next(), v.fields, false));
    }
    if (detail::peek_single_eq(c)) FB_TRY(parse_discriminant(c, v.discriminant));
    v.all = range_from(begin, c);
    if (c.eof()) break;
    if (!c.eat_punct(',')) return expected_comma(c);
  }
  return ok_status();
}

// What may follow the name of an item that has no body yet.
Lookahead1 body_lookahead(const Cursor& c, const DeriveInput& d) {
  Lookahead1 l(c);
  if (!d.generics.where_kw) {
    if (!d.generics.lt) l.peek_punct('<');
    l.peek_keyword("where");
  }
  return l;
}

Status parse_struct_body(Cursor& c, DeriveInput& d) {
  if (d.generics.where_kw == nullptr && c.peek_group(Delim::Paren)) {
    d.body = c.next();
    FB_TRY(parse_fields(*d.body, d.fields, false));
    FB_TRY(parse_where_clause(c, d.generics));
    if (c.eat_punct(';')) return ok_status();
    Lookahead1 l(c);
    if (!d.generics.where_kw) l.peek_keyword("where");
    l.peek_punct(';');
    return l.error();
  }
  if (c.peek_group(Delim::Brace)) {
    d.body = c.next();
    return parse_fields(*d.body, d.fields, true);
  }
  if (c.eat_punct(';')) {
    set(d.fields.kind, Fields::Kind::Unit);
    return ok_status();
  }
  Lookahead1 l = body_lookahead(c, d);
  l.peek_punct('{');
  if (!d.generics.where_kw) l.peek_punct('(');
  l.peek_punct(';');
  return l.error();
}

Status parse_braced_body(Cursor& c, DeriveInput& d) {
  if (!c.peek_group(Delim::Brace)) {
    Lookahead1 l = body_lookahead(c, d);
    l.peek_punct('{');
    return l.error();
  }
  d.body = c.next();
  if (d.data == DeriveInput::Data::Enum) return parse_variants(*d.body, d.variants);
  return parse_fields(*d.body, d.fields, true);
}

}  // namespace

Result<DeriveInput> parse_derive_input(const TokenStream& tokens) {
  Cursor c = Cursor::over(tokens);
  DeriveInput d;
  d.all = tokens;
  FB_ASSIGN(d.attrs, parse_outer_attrs(c));
  FB_ASSIGN(d.vis, parse_visibility(c));
  Lookahead1 l(c);
  if (l.peek_keyword("struct")) {
    set(d.data, DeriveInput::Data::Struct);
  } else if (l.peek_keyword("enum")) {
    set(d.data, DeriveInput::Data::Enum);
  } else if (l.peek_keyword("union")) {
    set(d.data, DeriveInput::Data::Union);
  } else {
    return l.error();
  }
  d.keyword = c.next();
  FB_ASSIGN(d.ident, detail::parse_ident(c));
  FB_TRY(parse_generic_params(c, d.generics));
  FB_TRY(parse_where_clause(c, d.generics));
  if (d.data == DeriveInput::Data::Struct) {
    FB_TRY(parse_struct_body(c, d));
  } else {
    FB_TRY(parse_braced_body(c, d));
  }
  FB_TRY(c.expect_end());
  return d;
}

}  // namespace fb::parse
