// The input model: the typed view of one derive input that every later step
// works on. Records refer into the parsed item, which outlives them.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "model/attr.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb::model {

class ParamsInScope;

// How a field is reached: by name (a copy of the identifier, with its span)
// or by position (with a recorded span). Spans take no part in equality.
struct Member {
  bool named = false;
  tokens::Token ident;  // named only
  uint32_t index = 0;   // positional only
  core::Span span = core::kCallSite;  // positional only: the recorded span

  bool operator==(const Member& o) const;
};

// The identifier's span for a named member, the recorded span otherwise.
inline core::Span member_span(const Member& m) { return m.named ? m.ident.span : m.span; }

struct Field {
  const parse::Field* node = nullptr;
  Attrs attrs;
  Member member;
  const parse::Type* ty = nullptr;
  bool uses_type_param = false;

  static core::Result<Vec<Field>> multiple_from_syntax(core::Ctx& ctx, const Vec<parse::Field>& fields,
                                                                 const ParamsInScope& scope,
                                                                 core::Span unnamed_span);
  static core::Result<Field> from_syntax(core::Ctx& ctx, size_t index, const parse::Field& node,
                                           const ParamsInScope& scope,
                                           core::Span unnamed_span);

  // Roles (roles.cc).
  core::Span source_span() const;
  bool is_backtrace() const;
};

struct Variant {
  const parse::Variant* node = nullptr;
  Attrs attrs;
  tokens::Token ident;
  Vec<Field> fields;

  static core::Result<Variant> from_syntax(core::Ctx& ctx, const parse::Variant& node, const ParamsInScope& scope,
                                             core::Span enum_unnamed_span);

  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;
};

struct Struct {
  Attrs attrs;
  tokens::Token ident;
  const parse::Generics* generics = nullptr;
  Vec<Field> fields;

  static core::Result<Struct> from_syntax(core::Ctx& ctx, const parse::DeriveInput& node);

  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;
};

struct Enum {
  Attrs attrs;
  tokens::Token ident;
  const parse::Generics* generics = nullptr;
  Vec<Variant> variants;

  static core::Result<Enum> from_syntax(core::Ctx& ctx, const parse::DeriveInput& node);

  bool has_source() const;
  bool has_display() const;
  bool has_backtrace() const;
  // The enum or a variant has no display but a misspelt `#[error(...)]`
  // (Attrs::display_misspelt): the derive then writes no Display impl.
  bool display_misspelt() const;
};

// A struct or an enum: `kind` says which of the two records holds it.
struct Input {
  enum class Kind : uint8_t { Struct, Enum };
  Kind kind = Kind::Struct;
  Struct s;
  Enum e;

  // A union is refused with "union as errors are not supported".
  static core::Result<Input> from_syntax(core::Ctx& ctx, const parse::DeriveInput& node);};

}  // namespace fb::model
