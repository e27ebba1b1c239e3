#include "fmt.h"

#include "ast.h"

namespace fb {

// TODO(fmt): stubs.
void Display::expand_shorthand(const std::vector<Field>&) {}
FmtArguments explicit_named_args(syntax::Cursor&) { return {}; }
syntax::Result<FmtArguments> try_explicit_named_args(syntax::Cursor&) { return FmtArguments{}; }
syntax::Result<FmtArguments> fallback_explicit_named_args(syntax::Cursor&) { return FmtArguments{}; }
bool is_parser_full() { return false; }
std::string_view take_int(std::string_view&) { return {}; }
std::string_view take_ident(std::string_view&) { return {}; }

}  // namespace fb
