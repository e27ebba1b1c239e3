// Parsers over token trees: the derive input and the pieces of Rust syntax
// the derive needs (attributes, types, paths, generics). Nodes refer to the
// tokens they were parsed from.
#pragma once

#include "core/error.h"
#include "parse/cursor.h"
#include "parse/tree.h"

namespace fb::parse {

// The whole input of a derive: outer attributes, visibility, struct/enum/
// union, name, generics, where clause and body; nothing may follow.
core::Result<DeriveInput> parse_derive_input(const tokens::TokenStream& tokens);

core::Result<Vec<Attribute>> parse_outer_attrs(Cursor& c);
core::Result<Visibility> parse_visibility(Cursor& c);
// Generic parameters `<...>` (nothing when absent) and, separately, a where
// clause (nothing when absent).
core::Status parse_generic_params(Cursor& c, Generics& g);
core::Status parse_where_clause(Cursor& c, Generics& g);

// A type; `a + b` bounds are taken for bare trait objects.
core::Result<Type> parse_type(Cursor& c);
// A type where a following `+` is not taken as part of it.
core::Result<Type> parse_type_no_bounds(Cursor& c);
// A path in type position (`a::b<T>`).
core::Result<Path> parse_type_path(Cursor& c);
// A path expression: `a::b::<T>`, `<T as Tr>::f`, `Self`, `crate::x`.
core::Status parse_path_expr(Cursor& c);
// Angle-bracketed generic arguments after `::` (`::<A, B = C>`); the cursor
// must be at the `::`.
core::Status parse_turbofish(Cursor& c);
// Whether the next token can begin an expression.
bool can_begin_expr(const Cursor& c);
// An identifier that names something, as an identifier is read: not a
// keyword unless raw, `_` or `$crate`. The compiler has checked every name
// against its crate's edition, so a keyword only from 2018 on is a name
// (from a 2015 crate).
bool is_ident_name(const tokens::Token& t);

}  // namespace fb::parse
