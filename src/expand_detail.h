// Small pieces used by struct and enum expansion alike. Not part of the
// engine's interface.
#pragma once

#include "ast.h"
#include "syntax/builder.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace fb::detail {

// The member as a token stream: its identifier, or an unsuffixed integer
// literal for a position, with the member's span.
inline syntax::TokenStream member_tokens(const Member& m) {
  syntax::TokenStream out;
  m.write(out);
  return out;
}

// The impl header pieces of an item's generics.
struct SplitGenerics {
  syntax::TokenStream impl_generics;
  syntax::TokenStream ty_generics;
  syntax::TokenStream where_clause;
};
SplitGenerics split_generics(const syntax::Generics& g);

// `#[allow(unused_qualifications)] #[automatically_derived]`, which precedes
// every generated implementation.
void write_impl_attrs(syntax::Builder& b);

}  // namespace fb::detail
