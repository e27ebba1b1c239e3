#include "parse/tree.h"

namespace fb::syntax {

const Token* Attribute::single_ident() const {
  if (path.end - path.begin != 1 || !path.begin->is_ident()) return nullptr;
  return path.begin;
}

bool Generics::has_type_params() const {
  for (const GenericParam& p : params)
    if (p.kind == GenericParam::Kind::Type) return true;
  return false;
}

}  // namespace fb::syntax
