// The input model: the typed view of one derive input that every later step
// works on. Records refer into the parsed item, which outlives them.
#pragma once

#include "core/context.h"
#include "core/error.h"
#include "model/attr.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb {

class ParamsInScope;

// How a field is reached: by name (a copy of the identifier, with its span)
// or by position (with a recorded span). Spans take no part in equality.
struct Member {
  bool named = false;
  syntax::Token ident;  // named only
  uint32_t index = 0;   // positional only
  syntax::Span span = syntax::kCallSite;  // positional only: the recorded span

  bool operator==(const Member& o) const;
};

// The identifier's span for a named member, the recorded span otherwise.
inline syntax::Span member_span(const Member& m) { return m.named ? m.ident.span : m.span; }

struct Field {
  const syntax::Field* node = nullptr;
  Attrs attrs;
  Member member;
  const syntax::Type* ty = nullptr;
  bool uses_type_param = false;

  static syntax::Result<Vec<Field>> multiple_from_syntax(syntax::Ctx& ctx, const Vec<syntax::Field>& fields,
                                                                 const ParamsInScope& scope,
                                                                 syntax::Span unnamed_span);
  static syntax::Result<Field> from_syntax(syntax::Ctx& ctx, size_t index, const syntax::Field& node,
                                           const ParamsInScope& scope,
                                           syntax::Span unnamed_span);

  // Roles (roles.cc).
  syntax::Span source_span() const;
  bool is_backtrace() const;
};

struct Variant {
  const syntax::Variant* node = nullptr;
  Attrs attrs;
  syntax::Token ident;
  Vec<Field> fields;

  static syntax::Result<Variant> from_syntax(syntax::Ctx& ctx, const syntax::Variant& node, const ParamsInScope& scope,
                                             syntax::Span enum_unnamed_span);

  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;
};

struct Struct {
  Attrs attrs;
  syntax::Token ident;
  const syntax::Generics* generics = nullptr;
  Vec<Field> fields;

  static syntax::Result<Struct> from_syntax(syntax::Ctx& ctx, const syntax::DeriveInput& node);

  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;
};

struct Enum {
  Attrs attrs;
  syntax::Token ident;
  const syntax::Generics* generics = nullptr;
  Vec<Variant> variants;

  static syntax::Result<Enum> from_syntax(syntax::Ctx& ctx, const syntax::DeriveInput& node);

  bool has_source() const;
  bool has_display() const;
  bool has_backtrace() const;
};

// A struct or an enum: `kind` says which of the two records holds it.
struct Input {
  enum class Kind : uint8_t { Struct, Enum };
  Kind kind = Kind::Struct;
  Struct s;
  Enum e;

  // A union is refused with "union as errors are not supported".
  static syntax::Result<Input> from_syntax(syntax::Ctx& ctx, const syntax::DeriveInput& node);};

}  // namespace fb
