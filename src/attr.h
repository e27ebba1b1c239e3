// The derive's helper attributes: `#[error(...)]`, `#[source]`,
// `#[backtrace]`, `#[from]`, read into one Attrs record per node, and the
// writers that turn a display attribute and a formatting trait into tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/cursor.h"
#include "syntax/result.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace fb {

struct Field;

// The formatting trait a format argument is used with, in sort order.
enum class Trait : uint8_t { Debug, Display, Octal, LowerHex, UpperHex, Pointer, Binary, LowerExp, UpperExp };

std::string_view trait_name(Trait t);
// `::core::fmt::$name`, call-site span.
void write_trait(syntax::TokenStream& out, Trait t);
syntax::TokenStream trait_tokens(Trait t);

// One `#[error("...", args...)]`.
struct Display {
  const syntax::Attribute* attribute = nullptr;
  syntax::Token format_string;   // a string literal with its span
  syntax::TokenStream arg_tokens;  // after the format string, shorthand rewritten
  bool needs_formatting = false;
  bool needs_as_display = false;
  std::set<std::pair<size_t, Trait>> implied_trait_bounds;

  // Rewrites implicit field references of the format string into named
  // arguments (`{path}` -> `path = path.as_display()`) against the fields
  // of the struct or variant that carries it. Never fails.
  void expand_shorthand(const std::vector<Field>& fields);

  // `::core::write!(__formatter, $format_string $arg_tokens)` or
  // `__formatter.write_str($format_string)`.
  void write(syntax::TokenStream& out) const;
  syntax::TokenStream to_tokens() const;
};

// One `#[error(transparent)]`.
struct Transparent {
  const syntax::Attribute* attribute = nullptr;
  syntax::Span span = syntax::kCallSite;  // the `transparent` keyword
};

struct Attrs {
  std::optional<Display> display;
  const syntax::Attribute* source = nullptr;
  const syntax::Attribute* backtrace = nullptr;
  const syntax::Attribute* from = nullptr;
  std::optional<Transparent> transparent;

  // The format string's span, else the `transparent` keyword's, else nothing.
  std::optional<syntax::Span> span() const;
};

// Reads the helper attributes of one node; the first error ends the scan.
syntax::Result<Attrs> get(const std::vector<syntax::Attribute>& attrs);
syntax::Status parse_error_attribute(Attrs& attrs, const syntax::Attribute& attr);
// Copies the rest of a delimited sequence with the field shorthand
// rewritten (`.name` -> `name`, `.0` -> `_0`, `.0.1` -> `_0.1`) wherever an
// expression may begin.
syntax::Result<syntax::TokenStream> parse_token_expr(syntax::Cursor& input, bool at_expr_start);

}  // namespace fb
