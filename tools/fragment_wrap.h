// A derive input as a macro would hand it over when it wrote the item from
// fragments: each type, lifetime, trait path, literal and expression inside
// the invisible group in which the compiler passes a `$x:ty`, `$x:lifetime`,
// `$x:path`, `$x:literal` or `$x:expr` on. The derive must expand such an
// item as it expands the item written out (flubbox-parse-items
// --fragments checks it over real code).
#pragma once

#include <cstddef>

#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::tool {

// `item` (the tokens `parsed` was parsed from) with those pieces wrapped,
// nested where they nest: `Vec<&'a T>` as one group around the type that
// holds one around `&'a T`, which holds one around `'a` and one around
// `T`. `groups`, when given, counts the groups added.
tokens::TokenStream wrap_fragments(const tokens::TokenStream& item, const parse::DeriveInput& parsed,
                                   size_t* groups = nullptr);

// `s` without its invisible groups: their contents stand in their place.
tokens::TokenStream without_invisible_groups(const tokens::TokenStream& s);

}  // namespace fb::tool
