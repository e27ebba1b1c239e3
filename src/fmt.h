// Display format processing: explicit named arguments and the helpers of the
// shorthand rewrite (Display::expand_shorthand itself lives in fmt.cc).
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "syntax/cursor.h"
#include "syntax/result.h"

namespace fb {

// Identifiers named by explicit `name = value` arguments; a raw identifier
// keeps its `r#` prefix.
struct FmtArguments {
  std::set<std::string, std::less<>> named;
};

// Reads the whole argument stream; never fails.
FmtArguments explicit_named_args(syntax::Cursor& input);
syntax::Result<FmtArguments> try_explicit_named_args(syntax::Cursor& input);
syntax::Result<FmtArguments> fallback_explicit_named_args(syntax::Cursor& input);
// Whether our syntax parser understands full expression syntax.
bool is_parser_full();

// Front-of-text readers of the shorthand rewrite; both advance `rest`.
std::string_view take_int(std::string_view& rest);
std::string_view take_ident(std::string_view& rest);

}  // namespace fb
