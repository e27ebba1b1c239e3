// Pieces shared by the parser files: the nesting guard, identifier and
// lifetime readers, bounds and paths. Not part of the public interface.
#pragma once

#include "parse/parse.h"

// The lower layers' names that the parsers' sources share; this header is
// theirs alone.
namespace fb::parse {
using core::Error;
using core::ok_status;
using core::Result;
using core::Status;
using tokens::Delim;
using tokens::Token;
using tokens::TokRange;
}  // namespace fb::parse

namespace fb::parse::detail {

// Nesting of types, paths, generic arguments and bounds is capped so that a
// hostile input is an error rather than a stack overflow. A level is one
// type (`[T; 1]`, `&T`, `Vec<T>`, `dyn Fn(T)`), or a parenthesized bound.
// The cap comes from the stack one level costs at -O0, the level the macro
// is built at by default, over a whole expansion (bench/nesting_stack.cc
// measures it), in bytes per level:
//   shape              g++ 12   clang 14
//   [T; 1]               1438       2056
//   &T                   1277       1862
//   (T,)                 1406       2072
//   Vec<T>               1277       1896
//   <T as Tr>::A         1502       2399
//   Box<dyn Fn(T)>       2570       3616   (two levels a repetition)
//   dyn I<Item: T>       2158       3197   (two levels a repetition)
//   ((bound))             437        601
// so that 1024 levels take at most 3.6 MiB of the 8 MiB the compiler's
// thread has.
// AddressSanitizer surrounds every frame's locals with red zones, which
// takes several times the stack: its builds keep a quarter of the levels.
#ifndef FB_MAX_DEPTH
#if defined(__SANITIZE_ADDRESS__)
#define FB_MAX_DEPTH 256
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FB_MAX_DEPTH 256
#endif
#endif
#endif
#ifndef FB_MAX_DEPTH
#define FB_MAX_DEPTH 1024
#endif
inline constexpr int kMaxDepth = FB_MAX_DEPTH;

// Counts the nesting of the parse functions that hold one; the count is per
// thread and restored on every return.
class DepthGuard {
 public:
  DepthGuard() { ++level(); }
  ~DepthGuard() { --level(); }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool exceeded() const { return level() > kMaxDepth; }

 private:
  static int& level() {
    thread_local int n = 0;
    return n;
  }
};

core::Error too_deep(const Cursor& c);

inline tokens::TokRange range_from(const tokens::Token* begin, const Cursor& c) {
  return tokens::TokRange{begin, c.pos()};
}

// An identifier that may start a path: not a keyword unless raw, or one of
// `self`, `Self`, `super`, `crate`, `$crate`; never `_`.
bool is_path_ident(const tokens::Token& t);
// An identifier usable as a name: not a keyword unless raw, not `_`.
bool is_plain_ident(const tokens::Token& t);
// Consumes a plain identifier (or a keyword of the 2018 edition, a name in
// a 2015 crate) or fails with "expected identifier".
core::Result<const tokens::Token*> parse_ident(Cursor& c);
// `::` as two joint colons.
inline bool peek_path_sep(const Cursor& c) { return c.peek_symbol("::"); }
// A single `:` that is not the start of `::`.
bool peek_single_colon(const Cursor& c);
// Consumes a single `:` or fails with "expected `:`".
core::Status expect_colon(Cursor& c);
// A `=` that is not the start of `==` or `=>`.
bool peek_single_eq(const Cursor& c);

// After one item of a `<...>` list: a `,` (more may follow) or the closing
// `>`, which sets `closed`; anything else is "expected `,` or `>`".
core::Status angle_list_separator(Cursor& c, bool& closed);

// `'a`: two tokens.
core::Result<tokens::TokRange> parse_lifetime(Cursor& c);
// `'a + 'b`, possibly empty, trailing `+` allowed.
core::Status parse_lifetime_bounds(Cursor& c);
// `for<'a, 'b: 'c>`; the cursor must be at `for`.
core::Status parse_bound_lifetimes(Cursor& c);

bool can_begin_bound(const Cursor& c);
// One bound: a lifetime, `?Trait`, `for<'a> Trait`, `(Trait)`, `use<..>`.
core::Status parse_bound(Cursor& c);
// Bounds separated by `+`; at least one when `required`; with `allow_plus`
// false only one is read.
core::Status parse_bounds(Cursor& c, bool required, bool allow_plus = true);

enum class PathStyle : uint8_t {
  Type,  // `a::b<T>`, `a::b::<T>`, `Fn(A) -> B`
  Expr,  // `a::b::<T>`; a bare `<` is not generic arguments
  Mod,   // `a::b`, no arguments, any identifier (attributes, `pub(in ..)`)
};
// A path without qualified self.
core::Result<Path> parse_path(Cursor& c, PathStyle style);
// Further `::segment`s of a path.
core::Status parse_path_rest(Cursor& c, Path& p, PathStyle style);
// What a constant generic argument (and a const parameter's default)
// starts with, as only a constant can start: a literal, `-`, a block,
// `true` or `false`.
bool starts_const_arg(const tokens::Token& t);
// Consumes a constant generic argument: a literal, `-` and a literal,
// `true`, `false`, or a block.
bool eat_const_arg(Cursor& c);
// An invisible group holding one expression, as a `$n:literal` or
// `$n:expr` fragment arrives where a constant stands (a literal, `-1`, a
// block, a path or any other expression).
bool eat_const_fragment(Cursor& c);
// `<...>` (or `::<...>`) generic arguments into `seg`.
core::Status parse_angle_args(Cursor& c, PathSegment& seg);
// `<T as Trait>::rest` or `<T>::rest` into a path type; the cursor must be
// at the `<`. The segments after `>::` are read in `style`.
core::Status parse_qpath(Cursor& c, Type& ty, PathStyle style);

core::Result<Type> parse_type_impl(Cursor& c, bool allow_plus);
// The same into `ty`, which must be fresh: what nested types recurse
// through, so that no type travels up by value and each level of nesting
// costs as little stack as it can.
core::Status parse_type_in(Cursor& c, Type& ty, bool allow_plus);
// The type that starts with the already read path `path` (from `begin`):
// a path type, a macro call `m!(..)`, or with `allow_plus` a bare trait
// object `Trait + Send`.
core::Result<Type> finish_path_type(Cursor& c, const tokens::Token* begin, Path path, bool allow_plus);

}  // namespace fb::parse::detail
