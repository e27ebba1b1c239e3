#include "codegen/bounds.h"

#include "emit/printer.h"

namespace fb::codegen {

using tokens::TokenStream;

void InferredBounds::insert(tokens::TokRange ty, const TokenStream& bound) {
  const String key = emit::print(ty);
  uint32_t at = by_type_.find(key);
  if (at == StringMap::kMissing) {
    at = static_cast<uint32_t>(entries_.size());
    tokens::append(entries_.emplace_back().ty, ty);
    by_type_.insert(key, at);
  }
  Entry& e = entries_[at];
  if (e.seen.insert(emit::print(bound))) e.bounds.push_back(bound);
}

// The user's predicates come first, as written; a comma separates them from
// the inferred ones, which follow in the order their types were first
// inserted. A clause left without predicates is not written at all.
TokenStream InferredBounds::augment_where_clause(const parse::Generics& generics) const {
  TokenStream out;
  bool has_user_predicates = generics.where_kw != nullptr && !generics.predicates.empty();
  if (!has_user_predicates && entries_.empty()) return out;

  if (generics.where_kw != nullptr) {
    tokens::append(out, generics.where_range);
  } else {
    out.push_back(tokens::make_ident("where", core::kCallSite));
  }
  bool ends_with_comma = !out.empty() && out.back().is_punct(',');
  if (has_user_predicates && generics.where_trailing_comma && !ends_with_comma) {
    out.push_back(tokens::make_punct(',', tokens::Spacing::Alone, core::kCallSite));
    ends_with_comma = true;
  }
  bool need_comma = has_user_predicates && !ends_with_comma;
  for (const Entry& entry : entries_) {
    if (need_comma) out.push_back(tokens::make_punct(',', tokens::Spacing::Alone, core::kCallSite));
    need_comma = true;
    tokens::append(out, entry.ty);
    out.push_back(tokens::make_punct(':', tokens::Spacing::Alone, core::kCallSite));
    for (size_t i = 0; i < entry.bounds.size(); ++i) {
      if (i != 0) out.push_back(tokens::make_punct('+', tokens::Spacing::Alone, core::kCallSite));
      tokens::append(out, entry.bounds[i]);
    }
  }
  return out;
}

}  // namespace fb::codegen
