// Explicit named arguments of a display attribute: which names the user
// already gave as `name = value`, so that the shorthand rewrite adds no
// second argument for them.

#include "format/fmt.h"
#include "parse/scan_expr.h"

namespace fb {

bool FmtArguments::insert(Str name) {
  if (index_.contains(name)) return false;
  const size_t n = names_.size();
  names_.push_back(String(name));
  return index_.insert(names_.back().view(), static_cast<uint32_t>(n));
}

using syntax::Cursor;
using syntax::Result;
using syntax::Token;

namespace {

// The text an identifier is compared by: a raw one keeps its `r#`.
String ident_text(const Token& t) { return t.raw ? "r#" + String(t.text) : String(t.text); }

// The tree `n` ahead is a `=` that does not begin `==`.
bool single_eq_at(const Cursor& c, size_t n) {
  Cursor at = c.fork();
  for (size_t i = 0; i < n; ++i) at.next();
  return at.peek_punct('=') && !at.peek_symbol("==");
}

}  // namespace

FmtArguments explicit_named_args(Cursor& input) {
  Cursor precise = input.fork();
  if (Result<FmtArguments> args = try_explicit_named_args(precise); args.ok()) {
    input.advance_to(precise);
    return fb::move(*args);
  }
  Cursor coarse = input.fork();
  if (Result<FmtArguments> args = fallback_explicit_named_args(coarse); args.ok()) {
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
Result<FmtArguments> try_explicit_named_args(Cursor& input) {
  FmtArguments args;
  while (!input.eof()) {
    if (!input.eat_punct(',')) return input.error("expected `,`");
    if (input.eof()) break;
    if (input.peek_any_ident() && single_eq_at(input, 1)) {
      args.insert(ident_text(*input.next()));
      input.next();  // `=`
    }
    FB_TRY(syntax::scan_expr(input));
  }
  return args;
}

// Token by token: a top-level `, name =` names an argument. Groups are
// skipped whole. Coarse (`f::<A, B = C>()` counts `B`), but it accepts any
// token sequence.
Result<FmtArguments> fallback_explicit_named_args(Cursor& input) {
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

}  // namespace fb
