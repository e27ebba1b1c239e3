// Identifiers, paths and generic arguments.
#include "parse/parse_detail.h"
#include "parse/scan_expr.h"

namespace fb::parse {

using tokens::is_keyword;
using tokens::is_keyword_since_2018;

namespace detail {

Error too_deep(const Cursor& c) { return c.error("nesting too deep"); }

// Keywords are refused unless the token is raw or is one of the four that can stand in a path; `_`
// is refused even though it is an identifier token.
bool is_path_ident(const Token& t) {
  if (!t.is_ident() || t.text == "_") return false;
  if (t.raw || !is_keyword(t.text)) return true;
  return t.text == "self" || t.text == "Self" || t.text == "super" || t.text == "crate";
}

// Stricter than is_path_ident: unless raw, `self`, `Self`, `super` and `crate` are refused too,
// and so is `$crate`, since none of them can name an item.
bool is_plain_ident(const Token& t) {
  return t.is_ident() && (t.raw || !is_keyword(t.text)) && t.text != "$crate" && t.text != "_";
}

// The compiler has checked every name against its crate's edition, so a
// name that is a keyword only from 2018 on comes from a 2015 crate.
Result<const Token*> parse_ident(Cursor& c) {
  const Token* t = c.peek();
  if (t && is_ident_name(*t)) return c.next();
  Lookahead1 l(c);
  l.expected("identifier");
  return l.error();
}

// `::` also begins with `:`, so `T::X` has to be told apart from `T: X` here.
bool peek_single_colon(const Cursor& c) { return c.peek_punct(':') && !c.peek_symbol("::"); }

Status expect_colon(Cursor& c) {
  if (peek_single_colon(c)) {
    c.next();
    return ok_status();
  }
  Lookahead1 l(c);
  l.expected("`:`");  // also when the `:` starts a `::`
  return l.error();
}

bool peek_single_eq(const Cursor& c) { return c.peek_punct('=') && !c.peek_symbol("==") && !c.peek_symbol("=>"); }

bool starts_const_arg(const Token& t) {
  return t.is_literal() || t.is_punct('-') || t.is_group(Delim::Brace) || t.is_ident("true") || t.is_ident("false");
}

bool eat_const_arg(Cursor& c) {
  const Token* t = c.peek();
  if (t == nullptr || !starts_const_arg(*t)) return false;
  if (t->is_punct('-')) {
    if (!c.peek_lit(1)) return false;
    c.next();
  }
  c.next();
  return true;
}

namespace {

// Declared early because segments and their arguments recurse into each other.
Status parse_segment_into(Cursor& c, Path& p, PathStyle style);

// An argument in an invisible group, as a macro fragment arrives (`W<$n>`,
// `Tr<C = $n>`): a constant when it starts as only a constant can (a
// literal, `-`, a block, `true`, `false`: what `$n:literal` and the
// `$n:expr` the compiler takes there hold), else a type (`$t:ty`, or an
// `$n:expr` that is a path, which reads the same either way). Told by the
// first token, so that nothing is read twice: a type tried first and
// failing deep inside would be read again as an expression, level after
// level. Returns whether it was a type, which then is the last of `ty`.
Result<bool> parse_invisible_arg(Cursor& c, Vec<Type>& ty) {
  const Token* t = c.peek();
  const Token* end = c.end();
  while (t + 1 < end && t->is_group(Delim::None) && t->len > 0) ++t;
  const bool constant = starts_const_arg(*t);
  // A constant that does not scan is reported as the type it is not.
  if (constant && eat_const_fragment(c)) return false;
  FB_TRY(parse_type_in(c, ty.emplace_back(), true));
  return true;
}

// `(A, B) -> C`, after an optional `::`.
Status parse_paren_args(Cursor& c, PathSegment& seg) {
  const Token* begin = c.pos();
  c.eat_symbol("::");
  Cursor in = Cursor::inside(*c.next());
  while (!in.eof()) {
    FB_TRY(parse_type_impl(in, true));
    if (in.eof()) break;
    if (!in.eat_punct(',')) return in.error("expected `,`");
  }
  if (c.eat_symbol("->")) FB_TRY(parse_type_impl(c, false));
  set(seg.args_kind, PathSegment::Args::Paren);
  seg.args_range = range_from(begin, c);
  return ok_status();
}

// Arguments that may follow a segment's identifier in `style`.
Status parse_segment_args(Cursor& c, PathSegment& seg, PathStyle style) {
  if (style == PathStyle::Mod) return ok_status();
  bool sep = peek_path_sep(c);
  // `::` takes two tokens, so the opening token is at 0 in `Vec<T>` and at 2 in `Vec::<T>`.
  const Token* after = c.peek(sep ? 2 : 0);
  if (!after) return ok_status();
  // Outside Type style a bare `<` could be a comparison, as in `a < b`, so it opens arguments only
  // after `::`.
  if (after->is_punct('<') && (sep || style == PathStyle::Type)) return parse_angle_args(c, seg);
  if (after->is_group(Delim::Paren) && style == PathStyle::Type) return parse_paren_args(c, seg);
  return ok_status();
}

// `Name = T`, `Name<'a> = T`, `Name: Bound`, or the start of a type path,
// told apart after the first segment so that it is read once.
Status parse_named_arg(Cursor& c, GenericArg& a, const Token* begin) {
  // A level of type nesting, read without parse_type_impl.
  DepthGuard depth;
  if (depth.exceeded()) return too_deep(c);
  Path p;
  FB_TRY(parse_segment_into(c, p, PathStyle::Type));
  PathSegment& seg = p.segments.back();
  bool assoc = seg.args_kind != PathSegment::Args::Paren;
  if (assoc && peek_single_eq(c)) {
    c.next();
    a.ident = seg.ident;
    if (eat_const_arg(c)) {
      set(a.kind, GenericArg::Kind::AssocConst);
    } else if (c.peek_group(Delim::None)) {
      FB_ASSIGN(bool is_type, parse_invisible_arg(c, a.ty));
      set(a.kind, is_type ? GenericArg::Kind::AssocType : GenericArg::Kind::AssocConst);
    } else {
      set(a.kind, GenericArg::Kind::AssocType);
      FB_TRY(parse_type_in(c, a.ty.emplace_back(), true));
    }
  } else if (assoc && peek_single_colon(c)) {
    c.next();
    a.ident = seg.ident;
    set(a.kind, GenericArg::Kind::Constraint);
    FB_TRY(parse_bounds(c, false));
  } else {
    while (peek_path_sep(c)) {
      c.eat_symbol("::");
      FB_TRY(parse_segment_into(c, p, PathStyle::Type));
    }
    p.range = range_from(begin, c);
    set(a.kind, GenericArg::Kind::Type);
    FB_ASSIGN(Type ty, finish_path_type(c, begin, fb::move(p), true));
    a.ty.push_back(fb::move(ty));
  }
  return ok_status();
}

// One generic argument; see the kinds of GenericArg.
Status parse_generic_arg(Cursor& c, GenericArg& a) {
  const Token* begin = c.pos();
  if (c.peek_lifetime()) {
    FB_TRY(parse_lifetime(c));
    set(a.kind, GenericArg::Kind::Lifetime);
  } else if (eat_const_arg(c)) {
    set(a.kind, GenericArg::Kind::Const);
  } else if (c.peek_group(Delim::None)) {
    FB_ASSIGN(bool is_type, parse_invisible_arg(c, a.ty));
    set(a.kind, is_type ? GenericArg::Kind::Type : GenericArg::Kind::Const);
  } else if (c.peek() && is_plain_ident(*c.peek())) {
    FB_TRY(parse_named_arg(c, a, begin));
  } else {
    set(a.kind, GenericArg::Kind::Type);
    FB_TRY(parse_type_in(c, a.ty.emplace_back(), true));
  }
  a.range = range_from(begin, c);
  return ok_status();
}

Status parse_segment_into(Cursor& c, Path& p, PathStyle style) {
  const Token* t = c.peek();
  if (!t || !t->is_ident() || (style != PathStyle::Mod && !is_path_ident(*t))) {
    Lookahead1 l(c);
    l.expected("identifier");
    return l.error();
  }
  PathSegment& seg = p.segments.emplace_back();
  seg.ident = c.next();
  return parse_segment_args(c, seg, style);
}

}  // namespace

bool eat_const_fragment(Cursor& c) {
  if (!c.peek_group(Delim::None)) return false;
  Cursor in = Cursor::inside(*c.peek());
  if (in.eof() || !scan_expr(in).ok() || !in.eof()) return false;
  c.next();
  return true;
}

Status parse_angle_args(Cursor& c, PathSegment& seg) {
  const Token* begin = c.pos();
  c.eat_symbol("::");
  FB_TRY(c.expect_symbol("<"));
  set(seg.args_kind, PathSegment::Args::Angle);
  while (!c.eat_punct('>')) {
    FB_TRY(parse_generic_arg(c, seg.args.emplace_back()));
    bool closed = false;
    FB_TRY(angle_list_separator(c, closed));
    if (closed) break;
  }
  seg.args_range = range_from(begin, c);
  return ok_status();
}

Status parse_path_rest(Cursor& c, Path& p, PathStyle style) {
  while (peek_path_sep(c)) {
    c.eat_symbol("::");
    FB_TRY(parse_segment_into(c, p, style));
  }
  return ok_status();
}

Result<Path> parse_path(Cursor& c, PathStyle style) {
  Path p;
  const Token* begin = c.pos();
  p.leading_colon = c.eat_symbol("::");
  FB_TRY(parse_segment_into(c, p, style));
  FB_TRY(parse_path_rest(c, p, style));
  p.range = range_from(begin, c);
  return p;
}

Status parse_qpath(Cursor& c, Type& ty, PathStyle style) {
  const Token* begin = c.pos();
  c.next();  // `<`
  FB_TRY(parse_type_in(c, ty.elems.emplace_back(), true));
  set(ty.kind, Type::Kind::Path);
  ty.has_qself = true;
  bool as = c.eat_ident("as");
  if (as) {
    FB_ASSIGN(Path trait, parse_path(c, PathStyle::Type));
    ty.path.leading_colon = trait.leading_colon;
    ty.path.segments = fb::move(trait.segments);
    ty.qself_position = static_cast<uint32_t>(ty.path.segments.size());
  }
  if (!c.eat_punct('>')) {
    Lookahead1 l(c);
    if (!as) l.peek_keyword("as");
    l.peek_punct('>');
    return l.error();
  }
  FB_TRY(c.expect_symbol("::"));
  FB_TRY(parse_segment_into(c, ty.path, style));
  FB_TRY(parse_path_rest(c, ty.path, style));
  ty.path.range = ty.range = range_from(begin, c);
  return ok_status();
}

}  // namespace detail

Result<Path> parse_type_path(Cursor& c) { return detail::parse_path(c, detail::PathStyle::Type); }

bool is_ident_name(const Token& t) { return detail::is_plain_ident(t) || (t.is_ident() && is_keyword_since_2018(t.text)); }

}  // namespace fb::parse
