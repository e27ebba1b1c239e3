/*
 * Answers the attribute and trait calls with fixed results: no argument is read, the writers
 * append nothing, and the fallible readers succeed with a default record, an empty stream or an ok
 * status.
 */
#include "attr.h"

namespace fb {

// TODO(model): stubs.
std::string_view trait_name(Trait) { return "Display"; }
void write_trait(syntax::TokenStream&, Trait) {}
syntax::TokenStream trait_tokens(Trait) { return {}; }
void Display::write(syntax::TokenStream&) const {}
syntax::TokenStream Display::to_tokens() const { return {}; }
std::optional<syntax::Span> Attrs::span() const { return std::nullopt; }
syntax::Result<Attrs> get(const std::vector<syntax::Attribute>&) { return Attrs{}; }
syntax::Status parse_error_attribute(Attrs&, const syntax::Attribute&) { return syntax::ok_status(); }
syntax::Result<syntax::TokenStream> parse_token_expr(syntax::Cursor&, bool) { return syntax::TokenStream{}; }

}  // namespace fb
