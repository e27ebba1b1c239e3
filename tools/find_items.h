// Finding the items of a Rust source file that derive Error, from the
// shape of its token trees alone.
#pragma once

#include <vector>

#include "tokens/token.h"

namespace fb::tool {

struct Found {
  const tokens::Token* begin;                // the item's first attribute
  const tokens::Token* end;                  // one past the item
  std::vector<const tokens::Token*> skip;    // the `#` of each derive naming Error, left out
  const tokens::Token* path_first;           // the first derive path naming Error,
  const tokens::Token* path_last;            // which call-site errors point at
};

// Every struct, enum and union deriving Error in the trees of `trees`, in
// source order: at the top level and inside any group but a macro's input
// or an attribute; with `every` set, every struct, enum and union there,
// derive or not; with `in_macros` set, those inside macro invocations and
// macro_rules! bodies instead, and only those. The walk goes over the flat
// vector once and keeps the ends of the groups it is in on the heap, so
// nesting costs no stack.
std::vector<Found> find_items(tokens::TokRange trees, bool every = false, bool in_macros = false);

// The item as the compiler hands it over: without the derives naming Error.
tokens::TokenStream item_tokens(const Found& found);

}  // namespace fb::tool
