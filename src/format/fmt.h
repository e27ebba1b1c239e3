// Display format processing: the shorthand rewrite of format strings and
// the reading of explicit named arguments. Model building calls it on every
// display attribute; the result stays in the model for code generation.
#pragma once

#include "base/map.h"
#include "base/string.h"
#include "core/context.h"
#include "core/error.h"
#include "format/trait.h"
#include "parse/cursor.h"

namespace fb {

// The format string and arguments of one `#[error("...", args...)]`.
struct FormatArgs {
  syntax::Token format_string;      // a string literal with its span
  syntax::TokenStream arg_tokens;   // after the format string, shorthand rewritten
  bool needs_formatting = false;
  bool needs_as_display = false;
  TraitUses implied_trait_bounds;   // (field position, trait) pairs the string formats
};

// A field as a format string can name it: by its identifier (`{path}`,
// `{r#type}`), or by position (`{0}`) when `ident` is null.
struct FieldName {
  const syntax::Token* ident = nullptr;
  uint32_t index = 0;
};

// Rewrites implicit field references of the format string into named
// arguments (`{path}` -> `path = path.as_display()`) against the fields of
// the struct or variant that carries it, and records the traits they are
// formatted with. Never fails: a string it cannot read is left as written
// (apart from needs_formatting) for the compiler's own check to report.
void expand_shorthand(syntax::Ctx& ctx, FormatArgs& args, const Vec<FieldName>& fields);

// Identifiers named by explicit `name = value` arguments, in the order
// given; a raw identifier keeps its `r#` prefix.
class FmtArguments {
 public:
  FmtArguments() = default;
  FmtArguments(FmtArguments&&) = default;
  FmtArguments& operator=(FmtArguments&&) = default;
  // Adds `name`; returns whether it was new.
  bool insert(Str name);
  bool contains(Str name) const { return index_.contains(name); }
  const Vec<String>& named() const { return names_; }

 private:
  Vec<String> names_;
  StrMap index_;  // keys view the texts of names_, whose buffers never move
};

// Reads the whole argument stream; never fails.
FmtArguments explicit_named_args(syntax::Cursor& input);
syntax::Result<FmtArguments> try_explicit_named_args(syntax::Cursor& input);
syntax::Result<FmtArguments> fallback_explicit_named_args(syntax::Cursor& input);

// Front-of-text readers of the shorthand rewrite; both advance `rest`.
// take_ident takes an optional `r#` and the identifier characters after
// it, read as the lexer reads them (non-ASCII ones included).
Str take_int(Str& rest);
Str take_ident(Str& rest);

}  // namespace fb
