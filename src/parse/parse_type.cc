// Types.
#include "parse/parse_detail.h"

namespace fb::parse {

namespace detail {
namespace {

Error expected_type(const Cursor& c) {
  Lookahead1 l(c);
  l.expected("type");
  return l.error();
}

// One token decides, so `unsafe` or `extern` commits to a function pointer, and parse_bare_fn
// reports a missing `fn`.
bool peek_fn_start(const Cursor& c) { return c.peek_ident("fn") || c.peek_ident("unsafe") || c.peek_ident("extern"); }

// `name:` or `_:` in front of a function pointer parameter.
bool eat_param_name(Cursor& c) {
  const Token* t = c.peek();
  if (!t || !(is_plain_ident(*t) || t->is_ident("_"))) return false;
  // The name is tried on a fork, since the same identifier may be the type itself: in `fn(a::B)`
  // the `::` is no single colon, and `a` stays unread.
  Cursor f = c.fork();
  f.next();
  if (!peek_single_colon(f)) return false;
  f.next();
  c.advance_to(f);
  return true;
}

// `for<'a> unsafe extern "C" fn(a: u8, ...) -> R`; the cursor is past
// any `for<...>`.
Status parse_bare_fn(Cursor& c) {
  c.eat_ident("unsafe");
  if (c.eat_ident("extern") && c.peek_str()) c.next();
  if (!c.eat_ident("fn")) {
    Lookahead1 l(c);
    l.peek_keyword("fn");
    return l.error();
  }
  if (!c.peek_group(Delim::Paren)) {
    Lookahead1 l(c);
    l.peek_punct('(');
    return l.error();
  }
  Cursor in = Cursor::inside(*c.next());
  while (!in.eof()) {
    FB_TRY(parse_outer_attrs(in));
    eat_param_name(in);
    // Tested after the name, so both `...` and `args: ...` are taken. It has to be last, with at
    // most one comma behind it.
    if (in.eat_symbol("...")) {
      in.eat_punct(',');
      FB_TRY(in.expect_end());
      break;
    }
    FB_TRY(parse_type_impl(in, true));
    if (in.eof()) break;
    if (!in.eat_punct(',')) return in.error("expected `,`");
  }
  // The return type is read without `+`, so in `fn() -> A + B` the type ends after `A`.
  if (c.eat_symbol("->")) FB_TRY(parse_type_impl(c, false));
  return ok_status();
}

// `(..)`: unit, a parenthesised type, or a tuple.
Status parse_paren(Cursor& c, Type& ty, bool allow_plus) {
  // The kind starts as a tuple and is corrected once the contents are known: `()` is a tuple of no
  // elements, `(T)` becomes Paren, and `(T,)` stays a tuple of one.
  Cursor in = Cursor::inside(*c.next());
  set(ty.kind, Type::Kind::Tuple);
  if (in.eof()) return ok_status();
  FB_TRY(parse_type_in(in, ty.elems.emplace_back(), true));
  if (in.eof()) {
    set(ty.kind, Type::Kind::Paren);
    // `(Trait) + Send`
    const Type& inner = ty.elems[0];
    // The inner type remains in `elems[0]`; the added bounds are checked but not stored, and only
    // the range set by parse_type_in covers them.
    if (allow_plus && c.peek_punct('+') && inner.kind == Type::Kind::Path && !inner.has_qself) {
      c.next();
      set(ty.kind, Type::Kind::TraitObject);
      FB_TRY(parse_bounds(c, false));
    }
    return ok_status();
  }
  while (true) {
    if (!in.eat_punct(',')) return in.error("expected `,`");
    if (in.eof()) break;
    FB_TRY(parse_type_in(in, ty.elems.emplace_back(), true));
    if (in.eof()) break;
  }
  return ok_status();
}

// `[T]` or `[T; N]`.
Status parse_bracket(Cursor& c, Type& ty) {
  Cursor in = Cursor::inside(*c.next());
  FB_TRY(parse_type_in(in, ty.elems.emplace_back(), true));
  if (in.eof()) {
    set(ty.kind, Type::Kind::Slice);
    return ok_status();
  }
  if (!in.eat_punct(';')) return in.error("expected `;`");
  // The length only has to be present. Its tokens are not parsed here, and `c` is already past the
  // whole bracket group.
  if (in.eof()) {
    Lookahead1 l(in);
    l.expected("expression");
    return l.error();
  }
  set(ty.kind, Type::Kind::Array);
  return ok_status();
}

// The branches of parse_type_into that hold locals of their own.
Status parse_invisible(Cursor& c, Type& ty) {
  Cursor in = Cursor::inside(*c.next());
  set(ty.kind, Type::Kind::Group);
  FB_TRY(parse_type_in(in, ty.elems.emplace_back(), true));
  return in.expect_end();
}

Status parse_reference(Cursor& c, Type& ty) {
  // Takes a single `&`, so `&&T` becomes a reference to a reference through the recursion below,
  // each with its own depth level.
  c.next();
  set(ty.kind, Type::Kind::Reference);
  if (c.peek_lifetime()) {
    FB_ASSIGN(ty.lifetime, parse_lifetime(c));
  }
  c.eat_ident("mut");
  // No `+` is allowed in the target: `&A + B` stops before the `+`.
  return parse_type_in(c, ty.elems.emplace_back(), false);
}

Status parse_pointer(Cursor& c, Type& ty) {
  c.next();
  Lookahead1 l(c);
  // Unlike the optional `mut` of a reference, one of the two keywords is mandatory after `*`.
  if (!l.peek_keyword("const") && !l.peek_keyword("mut")) return l.error();
  c.next();
  set(ty.kind, Type::Kind::Ptr);
  return parse_type_in(c, ty.elems.emplace_back(), false);
}

Status parse_for(Cursor& c, Type& ty, bool allow_plus) {
  // A fork is needed because the lifetimes belong to either form. For a function pointer `c` jumps
  // past them; for a trait object it must still be at `for`, which parse_bound reads itself.
  Cursor f = c.fork();
  FB_TRY(parse_bound_lifetimes(f));
  if (peek_fn_start(f)) {
    c.advance_to(f);
    set(ty.kind, Type::Kind::BareFn);
    return parse_bare_fn(c);
  }
  // `for<'a> Trait<'a>`: a bare trait object.
  set(ty.kind, Type::Kind::TraitObject);
  return parse_bounds(c, true, allow_plus);
}

Status parse_path_type(Cursor& c, Type& ty, bool allow_plus) {
  const Token* begin = c.pos();
  FB_ASSIGN(Path p, parse_path(c, PathStyle::Type));
  FB_ASSIGN(ty, finish_path_type(c, begin, fb::move(p), allow_plus));
  return ok_status();
}

// Dispatches on the first token and sets the kind and parts of `ty`; parse_type_in, its caller,
// adds the range and the depth check. Recursion has to go back through parse_type_in, or nesting
// would not be counted.
Status parse_type_into(Cursor& c, Type& ty, bool allow_plus) {
  const Token* t = c.peek();
  if (!t) return expected_type(c);
  if (t->is_group()) {
    switch (t->delim) {
      case Delim::Paren:
        return parse_paren(c, ty, allow_plus);
      case Delim::Bracket:
        return parse_bracket(c, ty);
      case Delim::None:
        return parse_invisible(c, ty);
      case Delim::Brace:
        return expected_type(c);
    }
  }
  if (t->is_punct('&')) return parse_reference(c, ty);
  if (t->is_punct('*')) return parse_pointer(c, ty);
  if (t->is_punct('!')) {
    c.next();
    set(ty.kind, Type::Kind::Never);
    return ok_status();
  }
  if (t->is_punct('<')) return parse_qpath(c, ty, PathStyle::Type);
  if (allow_plus && (t->is_punct('?') || c.peek_lifetime())) {
    // A bare trait object beginning with `?Sized` or a lifetime.
    set(ty.kind, Type::Kind::TraitObject);
    return parse_bounds(c, true);
  }
  // Needs its own test, as is_path_ident refuses `_`.
  if (t->is_ident("_")) {
    c.next();
    set(ty.kind, Type::Kind::Infer);
    return ok_status();
  }
  if (peek_fn_start(c)) {
    set(ty.kind, Type::Kind::BareFn);
    return parse_bare_fn(c);
  }
  if (t->is_ident("for")) return parse_for(c, ty, allow_plus);
  if (t->is_ident("impl") || t->is_ident("dyn")) {
    c.next();
    set(ty.kind, t->is_ident("impl") ? Type::Kind::ImplTrait : Type::Kind::TraitObject);
    return parse_bounds(c, true, allow_plus);
  }
  if (peek_path_sep(c) || is_path_ident(*t)) return parse_path_type(c, ty, allow_plus);
  return expected_type(c);
}

bool has_args(const Path& p) {
  for (const PathSegment& s : p.segments)
    if (s.args_kind != PathSegment::Args::None) return true;
  return false;
}

}  // namespace

Result<Type> finish_path_type(Cursor& c, const Token* begin, Path path, bool allow_plus) {
  Type ty;
  set(ty.kind, Type::Kind::Path);
  ty.path = fb::move(path);
  // `!=` is excluded so that a path followed by that operator is not taken for a macro call. A
  // path with arguments, such as `Vec<T>`, cannot name a macro, and its `!` is left unread.
  if (c.peek_punct('!') && !c.peek_symbol("!=") && !has_args(ty.path)) {
    c.next();
    const Token* g = c.peek();
    // An invisible group does not count as a macro's delimiters.
    if (!g || !g->is_group() || g->is_group(Delim::None)) {
      Lookahead1 l(c);
      l.peek_punct('(');
      l.peek_punct('[');
      l.peek_punct('{');
      return l.error();
    }
    c.next();
    set(ty.kind, Type::Kind::Macro);
  } else if (allow_plus && c.peek_punct('+')) {
    c.next();
    set(ty.kind, Type::Kind::TraitObject);
    // Bounds are optional here because the `+` is already consumed: `A +` alone is accepted. The
    // first trait stays in `ty.path`, and the others are covered only by the range.
    FB_TRY(parse_bounds(c, false));
  }
  // `begin` comes from the caller because the path was read before this call; starting at the
  // cursor would lose it from the range.
  ty.range = range_from(begin, c);
  return ty;
}

Status parse_type_in(Cursor& c, Type& ty, bool allow_plus) {
  // Held until the return, so each type nested inside counts on top of this one, and error returns
  // restore the count as well.
  DepthGuard depth;
  if (depth.exceeded()) return too_deep(c);
  const Token* begin = c.pos();
  FB_TRY(parse_type_into(c, ty, allow_plus));
  ty.range = range_from(begin, c);
  return ok_status();
}

Result<Type> parse_type_impl(Cursor& c, bool allow_plus) {
  Type ty;
  FB_TRY(parse_type_in(c, ty, allow_plus));
  return ty;
}

}  // namespace detail

Result<Type> parse_type(Cursor& c) { return detail::parse_type_impl(c, true); }
Result<Type> parse_type_no_bounds(Cursor& c) { return detail::parse_type_impl(c, false); }

}  // namespace fb::parse
