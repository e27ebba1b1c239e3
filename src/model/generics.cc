#include "model/generics.h"

#include "parse/visit.h"

namespace fb {

using syntax::Type;

ParamsInScope::ParamsInScope(const syntax::Generics& generics) {
  for (const syntax::GenericParam& p : generics.params) {
    if (p.kind != syntax::GenericParam::Kind::Type || p.name.empty()) continue;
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
  bool hit = !syntax::walk_type(
      ty, syntax::ArgsOf::EverySegment,
      [&](const Type& t) {
        const syntax::Path& path = t.path;
        return !(t.kind == Type::Kind::Path && !t.has_qself && !path.leading_colon && path.segments.size() == 1 &&
                 path.segments[0].args_kind == syntax::PathSegment::Args::None && path.segments[0].ident != nullptr &&
                 scope.contains(path.segments[0].ident->text));
      },
      [](const syntax::GenericArg&) { return true; });
  if (hit) found = true;
}

}  // namespace fb
