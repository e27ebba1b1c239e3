#include "generics.h"

#include "syntax/printer.h"

namespace fb {

using syntax::Token;
using syntax::TokenStream;
using syntax::Type;

ParamsInScope::ParamsInScope(const syntax::Generics& generics) {
  for (const syntax::GenericParam& p : generics.params) {
    if (p.kind != syntax::GenericParam::Kind::Type || p.name.empty()) continue;
    param_names.insert(p.name.begin->text);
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
  std::vector<const Type*> pending{&ty};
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
    for (auto seg = path.segments.rbegin(); seg != path.segments.rend(); ++seg) {
      if (seg->args_kind != syntax::PathSegment::Args::Angle) continue;
      for (auto arg = seg->args.rbegin(); arg != seg->args.rend(); ++arg) {
        if (arg->kind == syntax::GenericArg::Kind::Type && !arg->ty.empty()) pending.push_back(&arg->ty[0]);
      }
    }
  }
}

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound) {
  std::string key = syntax::print(ty);
  auto it = bounds_by_type_.find(key);
  if (it == bounds_by_type_.end()) {
    type_order_.push_back(ty);
    it = bounds_by_type_.emplace(std::move(key), Entry{}).first;
  }
  if (it->second.printed.insert(syntax::print(bound)).second) it->second.bounds.push_back(bound);
}

void InferredBounds::insert(const TokenStream& ty, Trait bound) { insert(ty, trait_tokens(bound)); }

void InferredBounds::insert(const Type& ty, const TokenStream& bound) {
  TokenStream tokens;
  syntax::append(tokens, ty.range);
  insert(tokens, bound);
}

void InferredBounds::insert(const Type& ty, Trait bound) { insert(ty, trait_tokens(bound)); }

// The user's predicates come first, as written; a comma separates them from
// the inferred ones, which follow in the order their types were first
// inserted. A clause left without predicates is not written at all.
TokenStream InferredBounds::augment_where_clause(const syntax::Generics& generics) const {
  TokenStream out;
  bool has_user_predicates = generics.where_kw != nullptr && !generics.predicates.empty();
  if (!has_user_predicates && type_order_.empty()) return out;

  if (generics.where_kw != nullptr) {
    syntax::append(out, generics.where_range);
  } else {
    out.push_back(syntax::make_ident("where", syntax::kCallSite));
  }
  bool ends_with_comma = !out.empty() && out.back().is_punct(',');
  if (has_user_predicates && generics.where_trailing_comma && !ends_with_comma) {
    out.push_back(syntax::make_punct(',', syntax::Spacing::Alone, syntax::kCallSite));
    ends_with_comma = true;
  }
  bool need_comma = has_user_predicates && !ends_with_comma;
  for (const TokenStream& ty : type_order_) {
    const Entry& entry = bounds_by_type_.at(syntax::print(ty));
    if (need_comma) out.push_back(syntax::make_punct(',', syntax::Spacing::Alone, syntax::kCallSite));
    need_comma = true;
    syntax::append(out, ty);
    out.push_back(syntax::make_punct(':', syntax::Spacing::Alone, syntax::kCallSite));
    for (size_t i = 0; i < entry.bounds.size(); ++i) {
      if (i != 0) out.push_back(syntax::make_punct('+', syntax::Spacing::Alone, syntax::kCallSite));
      syntax::append(out, entry.bounds[i]);
    }
  }
  return out;
}

}  // namespace fb
