#include "emit/split_generics.h"

namespace fb::emit {

using core::kCallSite;
using tokens::append;
using tokens::make_punct;
using tokens::Spacing;
using tokens::TokenStream;
using parse::GenericParam;
using parse::Generics;

namespace {

bool has_params(const Generics& g) { return !g.params.empty(); }

// Lifetimes first, then types and consts in their order: the order an impl
// header needs even if the item wrote them otherwise.
template <class F>
void each_param_sorted(const Generics& g, F&& f) {
  for (const GenericParam& p : g.params)
    if (p.kind == GenericParam::Kind::Lifetime) f(p);
  for (const GenericParam& p : g.params)
    if (p.kind != GenericParam::Kind::Lifetime) f(p);
}

template <class F>
void write_list(TokenStream& out, const Generics& g, F&& write_param) {
  out.push_back(make_punct('<', Spacing::Alone, kCallSite));
  bool first = true;
  each_param_sorted(g, [&](const GenericParam& p) {
    if (!first) out.push_back(make_punct(',', Spacing::Alone, kCallSite));
    first = false;
    write_param(p);
  });
  out.push_back(make_punct('>', Spacing::Alone, kCallSite));
}

}  // namespace

void write_impl_generics(TokenStream& out, const Generics& g) {
  if (!has_params(g)) return;
  write_list(out, g, [&](const GenericParam& p) {
    switch (p.kind) {
      case GenericParam::Kind::Lifetime:
      case GenericParam::Kind::Type:
        // The name, and the colon and bounds when written.
        append(out, {p.name.begin(), p.colon ? p.bounds.end() : p.name.end()});
        break;
      case GenericParam::Kind::Const:
        // `const` sits right before the name.
        append(out, {p.name.begin() - 1, p.const_ty.end()});
        break;
    }
  });
}

void write_ty_generics(TokenStream& out, const Generics& g) {
  if (!has_params(g)) return;
  write_list(out, g, [&](const GenericParam& p) { append(out, p.name); });
}

void write_where_clause(TokenStream& out, const Generics& g) {
  if (!g.where_kw || g.predicates.empty()) return;
  append(out, g.where_range);
}

SplitGenerics split_generics(const Generics& g) {
  SplitGenerics s;
  write_impl_generics(s.impl_generics, g);
  write_ty_generics(s.ty_generics, g);
  write_where_clause(s.where_clause, g);
  return s;
}

}  // namespace fb::emit
