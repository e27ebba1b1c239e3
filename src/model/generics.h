// Which field types mention the item's type parameters.
#pragma once

#include "base/borrowed_str_map.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::model {

class ParamsInScope {
 public:
  explicit ParamsInScope(const parse::Generics& generics);
  bool intersects(const parse::Type& ty) const;
  bool contains(Str name) const { return param_names.contains(name); }

  // The names of the type parameters; keys view the item's tokens.
  BorrowedStrMap param_names;
};

// Sets `found` when the type mentions a parameter in scope; never resets it.
void crawl(const ParamsInScope& scope, const parse::Type& ty, bool& found);

}  // namespace fb::model
