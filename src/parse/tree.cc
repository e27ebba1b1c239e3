/*
 * Answers small questions about tree nodes by handing back references or pointers into the
 * existing tree and tokens, so results live only as long as those.
 */
#include "parse/tree.h"

namespace fb::parse {

using tokens::Token;

// A group with no element ends the loop and is itself returned.
const Type& ungrouped(const Type& ty) {
  const Type* t = &ty;
  while (t->kind == Type::Kind::Group && !t->elems.empty()) t = &t->elems[0];
  return *t;
}

const PathSegment* last_segment_named(const Type& grouped, Str name) {
  const Type& ty = ungrouped(grouped);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return nullptr;
  const PathSegment& last = ty.path.segments.back();
  return last.ident != nullptr && last.ident->is_ident(name) ? &last : nullptr;
}

const Token* Attribute::single_ident() const {
  // `a::b` spans four tokens, so it fails; the length test also keeps an empty path from being
  // dereferenced.
  if (path.end() - path.begin() != 1 || !path.begin()->is_ident()) return nullptr;
  return path.begin();
}

// `<'a, const N: usize>` gives false.
bool Generics::has_type_params() const {
  for (const GenericParam& p : params)
    if (p.kind == GenericParam::Kind::Type) return true;
  return false;
}

}  // namespace fb::parse
