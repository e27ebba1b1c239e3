#include "model/generics.h"

namespace fb {

using syntax::Type;

ParamsInScope::ParamsInScope(const syntax::Generics& generics) {
  for (const syntax::GenericParam& p : generics.params) {
    if (p.kind != syntax::GenericParam::Kind::Type || p.name.empty()) continue;
    param_names.insert(p.name.begin->text, 0);
  }
}

bool ParamsInScope::intersects(const Type& ty) const {
  bool found = false;
  crawl(*this, ty, found);
  return found;
}

// Only path types are looked into: a bare identifier naming a parameter is a
// hit, and the type arguments of every angle-bracketed segment are walked.
// References, tuples, arrays, trait objects and the like are opaque, and so
// are a qualified self type and parenthesized (`Fn(T)`) arguments. The walk
// keeps its own stack, so the depth of the type costs no native stack.
void crawl(const ParamsInScope& scope, const Type& ty, bool& found) {
  Vec<const Type*> pending;
  pending.push_back(&ty);
  while (!pending.empty()) {
    const Type* t = pending.back();
    pending.pop_back();
    if (t->kind != Type::Kind::Path) continue;
    const syntax::Path& path = t->path;
    if (!t->has_qself && !path.leading_colon && path.segments.size() == 1 &&
        path.segments[0].args_kind == syntax::PathSegment::Args::None && path.segments[0].ident != nullptr &&
        scope.contains(path.segments[0].ident->text)) {
      found = true;
    }
    // Pushed in reverse so that arguments are visited in source order.
    for (size_t s = path.segments.size(); s-- > 0;) {
      const syntax::PathSegment& seg = path.segments[s];
      if (seg.args_kind != syntax::PathSegment::Args::Angle) continue;
      for (size_t a = seg.args.size(); a-- > 0;) {
        const syntax::GenericArg& arg = seg.args[a];
        if (arg.kind == syntax::GenericArg::Kind::Type && !arg.ty.empty()) pending.push_back(&arg.ty[0]);
      }
    }
  }
}

}  // namespace fb
