// Small pieces that struct, enum and fallback expansion share. Not part of
// the engine's interface.
#pragma once

#include "codegen/bounds.h"
#include "emit/builder.h"
#include "emit/split_generics.h"
#include "model/ast.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::codegen {

// The tokens of a template (see Builder::code), with the call-site span.
syntax::TokenStream tokens_of(syntax::Ctx& ctx, syntax::Template t);

// The paths that generated code names the error trait, its request type and
// the backtrace type by: `std`'s by default, `::core::error` and the
// runtime's backtrace with the `core_error` option. Every template that
// names one of them takes it from here.
struct ErrorPaths {
  syntax::Template error;      // `std::error::Error`
  syntax::Template request;    // `std::error::Request`
  syntax::Template backtrace;  // `std::backtrace::Backtrace`
};
const ErrorPaths& error_paths(const syntax::Ctx& ctx);

// The error trait as a bound, `'static` for a source.
syntax::TokenStream error_bound(syntax::Ctx& ctx, bool is_static);

// `#[allow(unused_qualifications)] #[automatically_derived]`, which precedes
// every generated implementation.
void write_impl_attrs(syntax::Builder& b);

// `impl $impl_generics ::core::convert::From<$from_ty> for $ty $ty_generics
// $where_clause { #[allow(deprecated)] fn from(source: $from_ty) -> Self {`,
// left open for the value that `from` builds; `close_from_impl` ends it.
void open_from_impl(syntax::Builder& b, const syntax::Token& ident, const syntax::SplitGenerics& split,
                    const syntax::TokenStream& from_ty);
inline void close_from_impl(syntax::Builder& b) { b.code("} }"); }

// `impl $impl_generics $error for $ty $ty_generics $where { $methods }`.
// An item with a type parameter first bounds `Self: Debug + Display`.
void write_error_impl(syntax::Builder& out, const syntax::Token& ident, const syntax::Generics& generics,
                      const syntax::SplitGenerics& split, InferredBounds& error_bounds, syntax::TokenStream methods);

// What the `provide` of one struct, or one arm of an enum's, does with the
// struct's or variant's source field S and backtrace field B.
enum class Provide : uint8_t {
  Nothing,              // no B: an enum arm that does nothing
  Source,               // S is B: S is asked, and offers its own backtrace
  SourceThenBacktrace,  // S is asked first, then B is offered
  Backtrace,            // B alone is offered
};
// A struct asks its source before offering a separate backtrace field; an
// enum arm does so only when B was recognised by its type, while a field
// marked `#[backtrace]` is offered alone.
enum class ProvideItem : uint8_t { Struct, EnumArm };
Provide provide_decision(ProvideItem item, const Field* source, const Field* backtrace);

// The local binding of a member in a destructuring pattern: its
// identifier, or `_N` for position N, with the member's span.
void write_binding(syntax::Builder& b, const Member& m);

}  // namespace fb::codegen
