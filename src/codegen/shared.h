// What struct, enum and fallback expansion share: the pieces of the
// generated impls that are decided alike for a struct and for an enum
// variant, and the tokens of pieces of the model. Code generation alone
// writes output tokens, the names of the runtime support (`__private`)
// included. Not part of the engine's interface (see codegen.h).
#pragma once

#include "codegen/bounds.h"
#include "emit/builder.h"
#include "emit/split_generics.h"
#include "format/trait.h"
#include "model/input.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::codegen {

// The names of other layers that code generation's sources share (this
// header is theirs and their tests').
using core::kCallSite;
using tokens::Token;
using tokens::TokenStream;
using emit::Builder;
using model::Field;
using model::member_span;

// The tokens of a template (see Builder::code), with the call-site span.
tokens::TokenStream tokens_of(core::Ctx& ctx, emit::Template t);

// The paths that generated code names the error trait, its request type and
// the backtrace type by: `std`'s by default, `::core::error` and the
// runtime's backtrace with the `core_error` option. Every template that
// names one of them takes it from here.
struct ErrorPaths {
  emit::Template error;        // `std::error::Error`
  emit::Template request;      // `std::error::Request`
  emit::Template backtrace;    // `std::backtrace::Backtrace`
};
const ErrorPaths& error_paths(const core::Ctx& ctx);

// The error trait as a bound, `'static` for a source.
tokens::TokenStream error_bound(core::Ctx& ctx, bool is_static);

// A named member as its identifier, a positional one as an unsuffixed
// integer literal; with the member's span.
tokens::TokenStream member_tokens(core::Ctx& ctx, const model::Member& m);
// The local binding of a member in a destructuring pattern: its
// identifier, or `_N` for position N, with the member's span.
void write_binding(emit::Builder& b, const model::Member& m);
// `{}` without fields, `{ a, b }` for named fields, `(_0, _1)` for
// positional ones; each binding keeps the span of its member.
tokens::TokenStream fields_pat(core::Ctx& ctx, const Vec<model::Field>& fields);

// `::core::fmt::$name`, call-site span.
tokens::TokenStream trait_tokens(format::Trait t);

// `Option<T>` under any path, and its `T`.
const parse::Type* type_parameter_of_option(const parse::Type& ty);
bool type_is_option(const parse::Type& ty);
// `T` of an `Option<T>`, else the type itself.
tokens::TokenStream unoptional_type(const parse::Type& ty);

// `#[allow(unused_qualifications)] #[automatically_derived]`, which precedes
// every generated implementation.
void write_impl_attrs(emit::Builder& b);

// `impl $impl_generics $error for $ty $ty_generics $where { $methods }`.
// An item with a type parameter first bounds `Self: Debug + Display`.
void write_error_impl(emit::Builder& out, const tokens::Token& ident, const parse::Generics& generics,
                      const emit::SplitGenerics& split, InferredBounds& error_bounds, tokens::TokenStream methods);

// For a type whose display attribute is misspelt (Attrs::display_misspelt),
// which gets no Display impl: the Error impl holds where the type has a
// Display of its own, so that the derive adds no error to the compiler's
// report of the unknown attribute. The higher-ranked predicate keeps a
// type without Display from making the impl itself an error.
void require_own_display(core::Ctx& ctx, InferredBounds& error_bounds);

// The only field of a transparent item (validation makes sure it has one);
// null, with an internal error in the context, when it has none.
const model::Field* transparent_field(core::Ctx& ctx, const Vec<model::Field>& fields);

// The runtime support that generated code calls (`flubbox::__private`) is
// named here alone: each trait is imported inside the body that calls it.
// `use flubbox::__private::FlubboxProvide as _;`
void write_use_provide(emit::Builder& b);
// `fn source(&self) -> Option<&(dyn $error + 'static)> {`, with the import
// of the trait that its body calls, left open for the body.
void open_source_fn(emit::Builder& b);
// `fn provide<'_request>(&'_request self, request: &mut $request<'_request>) {`,
// left open for the body; call-site span.
void open_provide_fn(emit::Builder& b);
// Bounds the type of the field that `source()` forwards to, when it
// mentions a type parameter: the only field of a transparent item must be
// an error, a source field (inside its Option) one that lives forever.
void bound_source(core::Ctx& ctx, InferredBounds& error_bounds, const model::Field& field, bool transparent);
// After the source's place: `.as_ref()?` for an Option (at the member),
// then `.as_dyn_error()` (at the source's span); ends at the call site.
void write_as_dyn_error(emit::Builder& b, const model::Field& source);
// `$error::source($place.as_dyn_error())`: a transparent item's source,
// with the builder's span, while `place` keeps its own.
void write_transparent_source(emit::Builder& b, tokens::TokRange place);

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
Provide provide_decision(ProvideItem item, const model::Field* source, const model::Field* backtrace);
// Asks the source at `place` (a reference when the source is an Option,
// which is asked only when it holds one) for what it provides; with the
// builder's span, while `request` keeps its own.
void write_source_provide(emit::Builder& b, const model::Field& source, tokens::TokRange place,
                          const tokens::Token& request);
// Where the compiler's errors about a backtrace field's value point: its
// type as written (inside an Option, the type held), resolving as the
// call site does. Offering the value and capturing one for `From` carry it.
core::Span backtrace_value_span(core::Ctx& ctx, const model::Field& backtrace);
// Offers the backtrace at `place`, a reference (an Option one only when it
// holds one) spanned by `backtrace_value_span`, as is the value offered;
// the rest has the call-site span.
void write_backtrace_provide(emit::Builder& b, const model::Field& backtrace, tokens::TokRange place,
                             const tokens::Token& request);

// Bounds the types of the fields that the display body formats, where they
// mention a type parameter, by the traits it formats them with: Display on
// the only field of a transparent item, else what the format string uses.
void bound_display_fields(InferredBounds& display_bounds, const model::Attrs& attrs, const Vec<model::Field>& fields);
// `impl $impl_generics ::core::fmt::Display for $ty $ty_generics $where`,
// the where clause with the inferred bounds or as written.
void write_display_impl_head(emit::Builder& b, const tokens::Token& ident, const parse::Generics& generics,
                             const emit::SplitGenerics& split, const InferredBounds& display_bounds);
void write_display_impl_head(emit::Builder& b, const tokens::Token& ident, const emit::SplitGenerics& split,
                             tokens::TokRange where_clause);
// `fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {`,
// left open for the body.
void open_fmt_fn(emit::Builder& b);
// Whether the display body shows a field through the display support
// trait, and so needs `use flubbox::__private::AsDisplay as _;`, which
// write_use_as_display writes.
bool uses_as_display(const model::Attrs& attrs);
void write_use_as_display(emit::Builder& b);
// `::core::fmt::Display::fmt($place, __formatter)`: a transparent display.
void write_transparent_fmt(emit::Builder& b, tokens::TokRange place);
// The formatting call of a display: for a format string,
// `::core::write!(__formatter, $format_string $arg_tokens $implicit_args)`
// or `__formatter.write_str($format_string)`.
void write_display(emit::Builder& b, const model::Display& d);
tokens::TokenStream display_tokens(core::Ctx& ctx, const model::Display& d);

// `impl $impl_generics ::core::convert::From<$from_ty> for $ty $ty_generics
// $where_clause { #[allow(deprecated)] fn from(source: $from_ty) -> Self {`,
// left open for the value that `from` builds; `close_from_impl` ends it.
void open_from_impl(emit::Builder& b, const tokens::Token& ident, const emit::SplitGenerics& split,
                    const tokens::TokenStream& from_ty);
inline void close_from_impl(emit::Builder& b) { b.code("} }"); }
// `{ $from_member: source, $bt_member: <captured backtrace>, }`.
tokens::TokenStream from_initializer(core::Ctx& ctx, const model::Field& from_field,
                                     const model::Field* backtrace_field);

}  // namespace fb::codegen
