// Walks over syntax trees. Each keeps its own worklist, so the depth of the
// input costs no native stack.
#pragma once

#include "parse/tree.h"

namespace fb::parse {

// Whose angle-bracketed arguments a type walk looks into: those of every
// segment of a path type, or of its last segment only.
enum class ArgsOf : uint8_t { EverySegment, LastSegment };

// Visits `root` and, as deep as they nest, the generic arguments of its
// path types and the types among those arguments, in source order. Other
// kinds of types are visited as a whole, not looked into, and so are the
// self type of `<Q as Trait>::X` and parenthesized (`Fn(T)`) arguments.
// `on_type(const
// Type&)` sees each type before its arguments, `on_arg(const GenericArg&)`
// each argument; either returns false to end the walk, which then returns
// false. An invisible group is visited as the type it holds (see
// ungrouped).
template <class OnType, class OnArg>
bool walk_type(const Type& root, ArgsOf args_of, OnType&& on_type, OnArg&& on_arg) {
  Vec<const Type*> pending;
  pending.push_back(&root);
  while (!pending.empty()) {
    const Type& ty = ungrouped(*pending.back());
    pending.pop_back();
    if (!on_type(ty)) return false;
    const Vec<PathSegment>& segments = ty.path.segments;
    if (ty.kind != Type::Kind::Path || segments.empty()) continue;
    const size_t first = args_of == ArgsOf::LastSegment ? segments.size() - 1 : 0;
    for (size_t s = first; s < segments.size(); ++s)
      if (segments[s].args_kind == PathSegment::Args::Angle)
        for (const GenericArg& arg : segments[s].args)
          if (!on_arg(arg)) return false;
    // Pushed in reverse so that the arguments are visited in source order.
    for (size_t s = segments.size(); s-- > first;) {
      const PathSegment& seg = segments[s];
      if (seg.args_kind != PathSegment::Args::Angle) continue;
      for (size_t a = seg.args.size(); a-- > 0;) {
        const GenericArg& arg = seg.args[a];
        if (arg.kind == GenericArg::Kind::Type && !arg.ty.empty()) pending.push_back(&arg.ty[0]);
      }
    }
  }
  return true;
}

}  // namespace fb::parse
