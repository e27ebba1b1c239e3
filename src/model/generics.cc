#include "model/generics.h"

#include "parse/visit.h"

namespace fb::model {

using parse::Type;

ParamsInScope::ParamsInScope(const parse::Generics& generics) {
  for (const parse::GenericParam& p : generics.params) {
    if (p.kind != parse::GenericParam::Kind::Type || p.name.empty()) continue;
    param_names.insert(p.name.begin()->text, 0);
  }
}

bool ParamsInScope::intersects(const Type& ty) const {
  bool found = false;
  crawl(*this, ty, found);
  return found;
}

// A bare identifier naming a parameter is a hit, wherever it stands among
// the type arguments of the path segments (see walk_type).
void crawl(const ParamsInScope& scope, const Type& ty, bool& found) {
  bool hit = !parse::walk_type(
      ty, parse::ArgsOf::EverySegment,
      [&](const Type& t) {
        const parse::Path& path = t.path;
        return !(t.kind == Type::Kind::Path && !t.has_qself && !path.leading_colon && path.segments.size() == 1 &&
                 path.segments[0].args_kind == parse::PathSegment::Args::None && path.segments[0].ident != nullptr &&
                 scope.contains(path.segments[0].ident->text));
      },
      [](const parse::GenericArg&) { return true; });
  if (hit) found = true;
}

}  // namespace fb::model
