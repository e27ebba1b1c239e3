#include "ast.h"

#include "generics.h"

namespace fb {

// TODO(model): stubs.
bool Member::operator==(const Member& o) const {
  if (named != o.named) return false;
  return named ? ident.text == o.ident.text && ident.raw == o.ident.raw : index == o.index;
}
void Member::write(syntax::TokenStream&) const {}

syntax::Result<std::vector<Field>> Field::multiple_from_syntax(const std::vector<syntax::Field>&,
                                                               const ParamsInScope&, syntax::Span) {
  return std::vector<Field>{};
}
syntax::Result<Field> Field::from_syntax(size_t, const syntax::Field&, const ParamsInScope&, syntax::Span) {
  return Field{};
}
syntax::Result<Variant> Variant::from_syntax(const syntax::Variant&, const ParamsInScope&, syntax::Span) {
  return Variant{};
}
syntax::Result<Struct> Struct::from_syntax(const syntax::DeriveInput&) { return Struct{}; }
syntax::Result<Enum> Enum::from_syntax(const syntax::DeriveInput&) { return Enum{}; }
syntax::Result<Input> Input::from_syntax(const syntax::DeriveInput&) { return Input{}; }

}  // namespace fb
