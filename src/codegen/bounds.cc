#include "codegen/bounds.h"

#include "emit/printer.h"

namespace fb::codegen {

using syntax::TokenStream;

void InferredBounds::insert(syntax::TokRange ty, const TokenStream& bound) {
  const String key = syntax::print(ty);
  uint32_t at = by_type_.find(key);
  if (at == StringMap::kMissing) {
    at = static_cast<uint32_t>(entries_.size());
    syntax::append(entries_.emplace_back().ty, ty);
    by_type_.insert(key, at);
  }
  Entry& e = entries_[at];
  if (e.seen.insert(syntax::print(bound))) e.bounds.push_back(bound);
}

// The user's predicates come first, as written; a comma separates them from
// the inferred ones, which follow in the order their types were first
// inserted. A clause left without predicates is not written at all.
TokenStream InferredBounds::augment_where_clause(const syntax::Generics& generics) const {
  TokenStream out;
  bool has_user_predicates = generics.where_kw != nullptr && !generics.predicates.empty();
  if (!has_user_predicates && entries_.empty()) return out;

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
  for (const Entry& entry : entries_) {
    if (need_comma) out.push_back(syntax::make_punct(',', syntax::Spacing::Alone, syntax::kCallSite));
    need_comma = true;
    syntax::append(out, entry.ty);
    out.push_back(syntax::make_punct(':', syntax::Spacing::Alone, syntax::kCallSite));
    for (size_t i = 0; i < entry.bounds.size(); ++i) {
      if (i != 0) out.push_back(syntax::make_punct('+', syntax::Spacing::Alone, syntax::kCallSite));
      syntax::append(out, entry.bounds[i]);
    }
  }
  return out;
}

}  // namespace fb::codegen
