// Which field types mention the item's type parameters, and the trait
// bounds inferred for them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attr.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace fb {

class ParamsInScope {
 public:
  explicit ParamsInScope(const syntax::Generics& generics);
  bool intersects(const syntax::Type& ty) const;
  bool contains(std::string_view name) const { return param_names.count(name) != 0; }

  std::set<std::string_view, std::less<>> param_names;
};

// Sets `found` when the type mentions a parameter in scope; never resets it.
void crawl(const ParamsInScope& scope, const syntax::Type& ty, bool& found);

class InferredBounds {
 public:
  void insert(const syntax::TokenStream& ty, const syntax::TokenStream& bound);
  void insert(const syntax::TokenStream& ty, Trait bound);
  void insert(const syntax::Type& ty, const syntax::TokenStream& bound);
  void insert(const syntax::Type& ty, Trait bound);
  // The item's where clause extended by one predicate per constrained type;
  // nothing at all when there is nothing to print.
  syntax::TokenStream augment_where_clause(const syntax::Generics& generics) const;

 private:
  std::vector<syntax::TokenStream> type_order_;
  struct Entry {
    std::set<std::string> printed;
    std::vector<syntax::TokenStream> bounds;
  };
  std::map<std::string, Entry> bounds_by_type_;
};

}  // namespace fb
