// Lifetimes, bounds, generic parameters and where clauses.
#include "parse/parse_detail.h"

namespace fb::parse {

namespace detail {

Result<TokRange> parse_lifetime(Cursor& c) {
  if (!c.peek_lifetime()) {
    Lookahead1 l(c);
    l.peek(false, "lifetime");
    return l.error();
  }
  return c.next_lifetime();
}

// A lifetime with no `+` after it ends the list, so in `'a 'b` the `'b` is left for the caller to
// reject.
Status parse_lifetime_bounds(Cursor& c) {
  while (c.peek_lifetime()) {
    FB_TRY(parse_lifetime(c));
    if (!c.eat_punct('+')) break;
  }
  return ok_status();
}

// `closed` is written only on `>`, so callers must pass it in as false. That `>` is consumed too:
// a caller has to leave its loop at once, or it would look for a second one.
Status angle_list_separator(Cursor& c, bool& closed) {
  if (c.eat_punct(',')) return ok_status();
  if (c.eat_punct('>')) {
    closed = true;
    return ok_status();
  }
  Lookahead1 l(c);
  l.peek_punct(',');
  l.peek_punct('>');
  return l.error();
}

Status parse_bound_lifetimes(Cursor& c) {
  c.eat_ident("for");
  FB_TRY(c.expect_symbol("<"));
  // This test takes the `>` of an empty `for<>` and the one after a trailing comma, as in
  // `for<'a,>`. In `for<'a>` the separator call below consumes it and sets `closed`.
  while (!c.eat_punct('>')) {
    FB_TRY(parse_outer_attrs(c));
    if (!c.peek_lifetime()) {
      Lookahead1 l(c);
      l.peek(false, "lifetime");
      l.peek_punct('>');
      return l.error();
    }
    FB_TRY(parse_lifetime(c));
    if (peek_single_colon(c)) {
      c.next();
      FB_TRY(parse_lifetime_bounds(c));
    }
    bool closed = false;
    FB_TRY(angle_list_separator(c, closed));
    if (closed) break;
  }
  return ok_status();
}

// Looks without consuming, which lets parse_bounds decide after a `+` whether another bound
// follows or the `+` was a trailing one.
bool can_begin_bound(const Cursor& c) {
  const Token* t = c.peek();
  if (!t) return false;
  if (c.peek_lifetime() || t->is_punct('?') || peek_path_sep(c)) return true;
  if (t->is_group(Delim::Paren) || t->is_group(Delim::None)) return true;
  if (t->is_ident("for") || t->is_ident("use")) return true;
  return is_path_ident(*t);
}

namespace {

// `use<'a, T, Self>` after `use`.
Status parse_precise_capture(Cursor& c) {
  FB_TRY(c.expect_symbol("<"));
  while (!c.eat_punct('>')) {
    if (c.peek_lifetime()) {
      FB_TRY(parse_lifetime(c));
    } else if (c.peek() && is_path_ident(*c.peek())) {
      c.next();
    } else {
      Lookahead1 l(c);
      l.peek(false, "lifetime");
      l.peek(false, "identifier");
      l.peek_punct('>');
      return l.error();
    }
    bool closed = false;
    FB_TRY(angle_list_separator(c, closed));
    if (closed) break;
  }
  return ok_status();
}

}  // namespace

namespace {

// `((Trait))`: a level of nesting without a type.
FB_NOINLINE Status parse_grouped_bound(Cursor& c) {
  DepthGuard depth;
  if (depth.exceeded()) return too_deep(c);
  // Must be read before `c.next()` steps over the group. An invisible group may hold a whole list
  // such as `A + B`, while parentheses hold exactly one bound, so `(A + B)` fails at expect_end.
  bool invisible = c.peek_group(Delim::None);
  Cursor in = Cursor::inside(*c.next());
  FB_TRY(invisible ? parse_bounds(in, true) : parse_bound(in));
  return in.expect_end();
}

FB_NOINLINE Error expected_bound(const Cursor& c) {
  Lookahead1 l(c);
  l.peek(false, "trait bound");
  return l.error();
}

}  // namespace

// The grouped form and the error are kept out of this frame, which every
// level of `dyn Fn(..)` nesting pays.
Status parse_bound(Cursor& c) {
  if (c.peek_lifetime()) {
    FB_TRY(parse_lifetime(c));
    return ok_status();
  }
  if (c.peek_group(Delim::Paren) || c.peek_group(Delim::None)) return parse_grouped_bound(c);
  if (c.eat_ident("use")) return parse_precise_capture(c);
  // Once `?` or `for<..>` has been consumed a path must follow, so the general "trait bound" error
  // is bypassed and parse_path reports what is missing: `?,` gives "expected identifier".
  bool prefixed = c.eat_punct('?');
  if (c.peek_ident("for")) {
    FB_TRY(parse_bound_lifetimes(c));
    prefixed = true;
  }
  if (!prefixed && !can_begin_bound(c)) return expected_bound(c);
  FB_TRY(parse_path(c, PathStyle::Type));
  return ok_status();
}

// With `required` false an absent list succeeds without moving the cursor, which is how `T:` with
// nothing after it is accepted.
Status parse_bounds(Cursor& c, bool required, bool allow_plus) {
  if (!required && !can_begin_bound(c)) return ok_status();
  while (true) {
    FB_TRY(parse_bound(c));
    // With `allow_plus` false the `+` stays unread for the caller: in `&dyn A + B` the reference
    // ends after `A`.
    if (!allow_plus || !c.peek_punct('+')) return ok_status();
    c.next();
    // The `+` is already consumed here, so `A +` before a `,`, `>` or `=` is a complete list.
    if (!can_begin_bound(c)) return ok_status();
  }
}

namespace {

Error expected_comma_or_gt(const Cursor& c) {
  Lookahead1 l(c);
  l.peek_punct(',');
  l.peek_punct('>');
  return l.error();
}

// The default of a const parameter: a literal, `-` and a literal, `true`,
// `false`, a block or an identifier, or a macro fragment holding any of
// these or another expression.
Status parse_const_default(Cursor& c) {
  // Tried first because it moves the cursor only on success; a group that does not hold exactly
  // one expression falls through to the error below.
  if (eat_const_fragment(c)) return ok_status();
  // `true` and `false` are named separately because is_plain_ident refuses keywords.
  if (c.peek_lit() || c.peek_group(Delim::Brace) || (c.peek_any_ident() && (c.peek_ident("true") || c.peek_ident("false") || is_plain_ident(*c.peek())))) {
    c.next();
    return ok_status();
  }
  if (c.peek_punct('-') && c.peek_lit(1)) {
    c.next();
    c.next();
    return ok_status();
  }
  Lookahead1 l(c);
  l.peek(false, "literal");
  l.peek(false, "identifier");
  l.peek_punct('{');
  return l.error();
}

// Types, bounds and defaults are parsed only to find where they end; `p` keeps token ranges. For
// `const N: usize = 3` the name is `N`, `const_ty` is `usize` and `default_value` is `3`, without
// the `=`.
Status parse_param(Cursor& c, GenericParam& p) {
  const Token* begin = c.pos();
  FB_TRY(parse_outer_attrs(c));
  p.attrs = range_from(begin, c);
  const Token* name = c.pos();
  if (c.peek_lifetime()) {
    set(p.kind, GenericParam::Kind::Lifetime);
    FB_ASSIGN(p.name, parse_lifetime(c));
    if (peek_single_colon(c)) {
      p.colon = c.next();
      const Token* b = c.pos();
      FB_TRY(parse_lifetime_bounds(c));
      p.bounds = range_from(b, c);
    }
  } else if (c.peek_ident("const")) {
    set(p.kind, GenericParam::Kind::Const);
    c.next();
    // Moved past `const`, so that the range of the name does not include the keyword.
    name = c.pos();
    FB_TRY(parse_ident(c));
    p.name = range_from(name, c);
    p.colon = c.pos();
    FB_TRY(expect_colon(c));
    const Token* b = c.pos();
    FB_TRY(parse_type_impl(c, true));
    p.const_ty = range_from(b, c);
    if (peek_single_eq(c)) {
      c.next();
      b = c.pos();
      FB_TRY(parse_const_default(c));
      p.default_value = range_from(b, c);
    }
  } else if (c.peek() && is_plain_ident(*c.peek())) {
    set(p.kind, GenericParam::Kind::Type);
    c.next();
    p.name = range_from(name, c);
    if (peek_single_colon(c)) {
      p.colon = c.next();
      const Token* b = c.pos();
      FB_TRY(parse_bounds(c, false));
      // For `T:` this range is empty while `p.colon` is set, which tells it apart from a plain
      // `T`.
      p.bounds = range_from(b, c);
    }
    if (peek_single_eq(c)) {
      c.next();
      const Token* b = c.pos();
      FB_TRY(parse_type_impl(c, true));
      p.default_value = range_from(b, c);
    }
  } else {
    Lookahead1 l(c);
    l.peek(false, "lifetime");
    l.peek(false, "identifier");
    l.peek_keyword("const");
    // After attributes a parameter has to follow, so `>` is offered only when there were none.
    if (p.attrs.empty()) l.peek_punct('>');
    return l.error();
  }
  p.all = range_from(begin, c);
  return ok_status();
}

Status parse_predicate(Cursor& c, WherePredicate& p) {
  const Token* begin = c.pos();
  if (c.peek_lifetime()) {
    FB_ASSIGN(p.bounded, parse_lifetime(c));
    FB_TRY(expect_colon(c));
    const Token* b = c.pos();
    FB_TRY(parse_lifetime_bounds(c));
    p.bounds = range_from(b, c);
  } else {
    // Has to come before the type, which would otherwise take `for<'a> F` as a bare trait object.
    // For `for<'a> F: Fn(&'a u8)`, `bounded` is just `F`, while `range` starts at `for`.
    if (c.peek_ident("for")) FB_TRY(parse_bound_lifetimes(c));
    const Token* t = c.pos();
    FB_TRY(parse_type_impl(c, true));
    p.bounded = range_from(t, c);
    FB_TRY(expect_colon(c));
    const Token* b = c.pos();
    FB_TRY(parse_bounds(c, false));
    p.bounds = range_from(b, c);
  }
  p.range = range_from(begin, c);
  return ok_status();
}

}  // namespace
}  // namespace detail

using namespace detail;

// Without a `<` nothing in `g` is touched, and the item parser reads a null `g.lt` as no parameter
// list.
Status parse_generic_params(Cursor& c, Generics& g) {
  if (!c.peek_punct('<')) return ok_status();
  g.lt = c.next();
  while (true) {
    // Only peeked, in both places, because the closing token itself is stored in `g.gt` after the
    // loop. This first test covers `<>` and a trailing comma.
    if (c.peek_punct('>')) break;
    // The parameter is built in place, so after a failure `g.params` still ends with a partly
    // filled entry.
    FB_TRY(parse_param(c, g.params.emplace_back()));
    if (c.eat_punct(',')) continue;
    if (c.peek_punct('>')) break;
    return expected_comma_or_gt(c);
  }
  g.gt = c.next();
  return ok_status();
}

// A missing `where` leaves `where_kw` null. A tuple struct relies on this: the clause is tried
// once before the field list and again after it.
Status parse_where_clause(Cursor& c, Generics& g) {
  if (!c.peek_ident("where")) return ok_status();
  g.where_kw = c.next();
  g.where_trailing_comma = false;
  // Testing for the end before each predicate accepts a bare `where` and a trailing comma: `where
  // T: A, {` stops here with `where_trailing_comma` true, and `where T: A {` leaves by the break
  // with it false.
  while (!c.eof() && !c.peek_group(Delim::Brace) && !c.peek_punct(';')) {
    FB_TRY(parse_predicate(c, g.predicates.emplace_back()));
    g.where_trailing_comma = c.eat_punct(',');
    if (!g.where_trailing_comma) break;
  }
  g.where_range = range_from(g.where_kw, c);
  return ok_status();
}

}  // namespace fb::parse
