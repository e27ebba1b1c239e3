#include "fragment_wrap.h"

#include <algorithm>
#include <vector>

#include "parse/parse.h"
#include "parse/scan_expr.h"

namespace fb::tool {

namespace {

using parse::Cursor;
using parse::GenericArg;
using parse::PathSegment;
using parse::Type;
using tokens::Delim;
using tokens::Token;
using tokens::TokenStream;
using tokens::TokRange;

// The pieces to wrap, as offsets into the item's tokens: each a run of whole
// trees of one group.
struct Piece {
  size_t begin, end;
};

class Collector {
 public:
  explicit Collector(const TokenStream& item) : base_(item.data()) {}

  std::vector<Piece> pieces;

  void add(TokRange r) {
    if (!r.empty()) pieces.push_back(Piece{static_cast<size_t>(r.begin() - base_), static_cast<size_t>(r.end() - base_)});
  }

  // A type and every type, lifetime and constant in it that the tree
  // records; the length of an array as an expression.
  void type(const Type& root) {
    std::vector<const Type*> pending{&root};
    while (!pending.empty()) {
      const Type& ty = *pending.back();
      pending.pop_back();
      add(ty.range);
      add(ty.lifetime);
      for (const Type& e : ty.elems) pending.push_back(&e);
      if (ty.kind == Type::Kind::Array && !ty.elems.empty()) array_length(ty);
      for (const PathSegment& seg : ty.path.segments) {
        if (seg.args_kind != PathSegment::Args::Angle) continue;
        for (const GenericArg& arg : seg.args) {
          switch (arg.kind) {
            case GenericArg::Kind::Lifetime:
            case GenericArg::Kind::Const:
              add(arg.range);
              break;
            case GenericArg::Kind::Type:
            case GenericArg::Kind::AssocType:
              for (const Type& t : arg.ty) pending.push_back(&t);
              break;
            case GenericArg::Kind::AssocConst:
            case GenericArg::Kind::Constraint:
              break;
          }
        }
      }
    }
  }

  // A run of tokens that holds one type, parsed again to find its parts.
  void type_tokens(TokRange r) {
    if (r.empty()) return;
    Cursor c = Cursor::over(r);
    core::Result<Type> ty = parse::parse_type(c);
    if (ty.ok() && c.eof()) type(*ty);
  }

  // `'a + Trait<T> + ?Sized + for<'b> Fn(&'b u8)`: each lifetime, and each
  // bound that is a trait path alone, as a `$p:path` would stand there.
  void bounds(TokRange r) {
    const Token* t = r.begin();
    while (t < r.end()) {
      const Token* start = t;
      int angle = 0;
      for (; t < r.end(); t = tokens::next_tree(t)) {
        if (t->is_punct('<')) ++angle;
        if (t->is_punct('>') && !(t > start && t[-1].is_punct('-') && t[-1].joint()) && angle > 0) --angle;
        if (angle == 0 && t->is_punct('+')) break;
      }
      bound(TokRange{start, t});
      if (t < r.end()) ++t;  // `+`
    }
  }

  void bound(TokRange b) {
    if (b.empty()) return;
    if (parse::lifetime_at(b) != nullptr && b.size() == 2) {
      add(b);
      return;
    }
    const Token& first = *b.begin();
    if (!(first.is_ident() && !first.is_ident("for") && !first.is_ident("use")) && !first.is_punct(':')) return;
    Cursor c = Cursor::over(b);
    core::Result<parse::Path> path = parse::parse_type_path(c);
    if (path.ok() && c.eof()) add(b);
  }

  // `'a + 'b`.
  void lifetimes(TokRange r) {
    for (const Token* t = r.begin(); t + 1 < r.end(); ++t)
      if (t->is_punct('\'') && t->joint() && t[1].is_ident()) add(TokRange{t, t + 2});
  }

  // The arguments after a display attribute's format string: each one
  // that the field shorthand cannot reach (no `.` in it) as an `$e:expr`.
  void format_args(TokRange r) {
    Cursor c = Cursor::over(r);
    while (!c.eof()) {
      if (!c.eat_punct(',')) return;
      if (c.eof()) return;
      if (c.peek_any_ident() && c.peek_punct('=', 1) && !c.peek_punct('=', 2)) {
        c.next();
        c.next();
      }
      const Token* start = c.pos();
      if (!parse::scan_expr(c).ok()) return;
      TokRange e{start, c.pos()};
      bool dot = false;
      for (const Token& t : e) dot = dot || t.is_punct('.');
      if (!dot) add(e);
    }
  }

  // `#[error("...", args)]`: the format string as a `$s:literal`.
  void attrs(const Vec<parse::Attribute>& list) {
    for (const parse::Attribute& a : list) {
      const Token* name = a.single_ident();
      if (name == nullptr || !name->is_ident("error") || a.list == nullptr) continue;
      const Token* first = a.list + 1;
      const Token* end = tokens::next_tree(a.list);
      if (first >= end || !first->is_literal() || first->lit != tokens::LitKind::Str) continue;
      add(TokRange{first, first + 1});
      format_args(TokRange{first + 1, end});
    }
  }

 private:
  // `[T; N]`: the tokens after the `;`.
  void array_length(const Type& ty) {
    const Token* group = ty.range.begin();
    const Token* semi = ty.elems[0].range.end();
    const Token* end = tokens::next_tree(group);
    if (semi < end && semi->is_punct(';')) add(TokRange{semi + 1, end});
  }

  const Token* base_;
};

}  // namespace

TokenStream wrap_fragments(const TokenStream& item, const parse::DeriveInput& parsed, size_t* groups) {
  Collector c(item);
  c.attrs(parsed.attrs);
  const parse::Generics& g = parsed.generics;
  for (const parse::GenericParam& p : g.params) {
    switch (p.kind) {
      case parse::GenericParam::Kind::Lifetime:
        c.add(p.name);
        c.lifetimes(p.bounds);
        break;
      case parse::GenericParam::Kind::Type:
        c.bounds(p.bounds);
        c.type_tokens(p.default_value);
        break;
      case parse::GenericParam::Kind::Const:
        c.type_tokens(p.const_ty);
        c.add(p.default_value);
        break;
    }
  }
  for (const parse::WherePredicate& w : g.predicates) {
    if (parse::lifetime_at(w.bounded) != nullptr && w.bounded.size() == 2) {
      c.add(w.bounded);
      c.lifetimes(w.bounds);
    } else {
      c.type_tokens(w.bounded);
      c.bounds(w.bounds);
    }
  }
  auto fields = [&](const parse::Fields& fs) {
    for (const parse::Field& f : fs.fields) {
      c.attrs(f.attrs);
      c.type(f.ty);
    }
  };
  fields(parsed.fields);
  for (const parse::Variant& v : parsed.variants) {
    c.attrs(v.attrs);
    fields(v.fields);
    // `= expr`
    if (v.discriminant.size() > 1) c.add(TokRange{v.discriminant.begin() + 1, v.discriminant.end()});
  }

  std::vector<Piece>& pieces = c.pieces;
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.begin != b.begin ? a.begin < b.begin : a.end > b.end; });
  pieces.erase(std::unique(pieces.begin(), pieces.end(),
                           [](const Piece& a, const Piece& b) { return a.begin == b.begin && a.end == b.end; }),
               pieces.end());

  // One pass over the tokens, the groups open at each point (the item's
  // own and the added ones) on a stack with where they end.
  struct Open {
    size_t end;  // offset into `item`
    size_t at;   // index of the group's entry in `out`
  };
  TokenStream out;
  std::vector<Open> open;
  size_t added = 0;
  size_t next = 0;
  auto close_until = [&](size_t i) {
    while (!open.empty() && open.back().end <= i) {
      out[open.back().at].len = tokens::group_len(out.size() - open.back().at - 1);
      open.pop_back();
    }
  };
  for (size_t i = 0; i < item.size(); ++i) {
    close_until(i);
    for (; next < pieces.size() && pieces[next].begin == i; ++next) {
      // Only what fits in the group around it: pieces are whole trees.
      if (!open.empty() && pieces[next].end > open.back().end) continue;
      Token g;
      g.kind = tokens::Kind::Group;
      g.delim = Delim::None;
      g.span = g.open = item[i].span;
      g.close = item[pieces[next].end - 1].span;
      open.push_back(Open{pieces[next].end, out.size()});
      out.push_back(g);
      ++added;
    }
    out.push_back(item[i]);
    if (item[i].is_group()) open.push_back(Open{i + 1 + item[i].len, out.size() - 1});
  }
  close_until(item.size());
  if (groups != nullptr) *groups = added;
  return out;
}

TokenStream without_invisible_groups(const TokenStream& s) {
  TokenStream out;
  std::vector<std::pair<size_t, size_t>> open;  // (end in `s`, index in `out`)
  for (size_t i = 0; i <= s.size(); ++i) {
    while (!open.empty() && open.back().first <= i) {
      out[open.back().second].len = tokens::group_len(out.size() - open.back().second - 1);
      open.pop_back();
    }
    if (i == s.size()) break;
    if (s[i].is_group(Delim::None)) continue;
    out.push_back(s[i]);
    if (s[i].is_group()) open.push_back({i + 1 + s[i].len, out.size() - 1});
  }
  return out;
}

}  // namespace fb::tool
