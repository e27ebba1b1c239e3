// Display format processing: the shorthand rewrites of format strings and
// of their arguments, and the reading of explicit named arguments. Model
// building calls it on every display attribute; the result stays in the
// model as facts (tokens of the user's, implicit arguments, traits) from
// which code generation writes the formatting call.
#pragma once

#include "base/string.h"
#include "base/string_map.h"
#include "core/context.h"
#include "core/error.h"
#include "format/trait.h"
#include "parse/cursor.h"

namespace fb::format {

// The format string and arguments of one `#[error("...", args...)]`.
struct FormatArgs {
  tokens::Token format_string;      // a string literal with its span
  tokens::TokenStream arg_tokens;   // the user's arguments after the format string, shorthand rewritten
  // The named arguments that the rewrite adds after the user's, in order:
  // pairs of tokens `name`, `local` for `name = local`. The name points at
  // the format string (`r_type` for `{r#type}`); the local is the binding
  // of the field referred to (`r#type`, `_0`), or whatever the name means
  // where the generated code stands when no field has it.
  tokens::TokenStream implicit_args;
  // The names of those implicit arguments, in the same order, whose field
  // is shown with `{}`: it goes through the display support trait, which
  // shows paths as well as Display types. Names are never repeated.
  tokens::TokenStream as_display;
  bool needs_formatting = false;
  TraitUses implied_trait_bounds;   // (field position, trait) pairs the string formats
};

// A field as a format string can name it: by its identifier (`{path}`,
// `{r#type}`), or by position (`{0}`) when `ident` is null.
struct FieldName {
  const tokens::Token* ident = nullptr;
  uint32_t index = 0;
};

// Rewrites implicit field references of the format string into named
// arguments (`{path}` -> the implicit argument `path = path`, shown as a
// display) against the fields of the struct or variant that carries it,
// and records the traits they are formatted with. Never fails: a string it
// cannot read is left as written (apart from needs_formatting) for the
// compiler's own check to report.
void expand_shorthand(core::Ctx& ctx, FormatArgs& args, const Vec<FieldName>& fields);

// Copies the rest of a delimited sequence with the field shorthand
// rewritten (`.name` -> `name`, `.0` -> `_0`, `.0.1` -> `_0.1`) wherever an
// expression may begin: the arguments after a format string.
core::Result<tokens::TokenStream> parse_token_expr(core::Ctx& ctx, parse::Cursor& input, bool at_expr_start);

// `_N`: the local binding of the field at position N in a destructuring
// pattern, and how shorthand refers to it.
tokens::Token positional_binding(core::Ctx& ctx, uint32_t index, core::Span span);

// Identifiers named by explicit `name = value` arguments, in the order
// given; a raw identifier keeps its `r#` prefix.
using FmtArguments = StringMap;

// The text an identifier is told apart by, in the arguments and the fields
// alike: a raw one keeps its `r#`.
String ident_text(const tokens::Token& ident);

// Reads the whole argument stream; never fails.
FmtArguments explicit_named_args(parse::Cursor& input);
core::Result<FmtArguments> try_explicit_named_args(parse::Cursor& input);
core::Result<FmtArguments> fallback_explicit_named_args(parse::Cursor& input);

// Front-of-text readers of the shorthand rewrite; both advance `rest`.
// take_ident takes an optional `r#` and the identifier characters after
// it, read as the lexer reads them (non-ASCII ones included).
Str take_int(Str& rest);
Str take_ident(Str& rest);

}  // namespace fb::format
