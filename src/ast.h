// The input model: the typed view of one derive input that every later step
// works on. Records refer into the parsed item, which outlives them.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "attr.h"
#include "syntax/result.h"
#include "syntax/token.h"
#include "syntax/tree.h"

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
  // A named member as its identifier, a positional one as an unsuffixed
  // integer literal; with the member's span.
  void write(syntax::TokenStream& out) const;
};

struct Field {
  const syntax::Field* node = nullptr;
  Attrs attrs;
  Member member;
  const syntax::Type* ty = nullptr;
  bool uses_type_param = false;

  static syntax::Result<std::vector<Field>> multiple_from_syntax(const std::vector<syntax::Field>& fields,
                                                                 const ParamsInScope& scope,
                                                                 syntax::Span unnamed_span);
  static syntax::Result<Field> from_syntax(size_t index, const syntax::Field& node, const ParamsInScope& scope,
                                           syntax::Span unnamed_span);

  // Roles (prop.cc).
  syntax::Span source_span() const;
  bool is_backtrace() const;

  syntax::Status validate() const;  // rule on one field (valid.cc)
};

struct Variant {
  const syntax::Variant* node = nullptr;
  Attrs attrs;
  syntax::Token ident;
  std::vector<Field> fields;

  static syntax::Result<Variant> from_syntax(const syntax::Variant& node, const ParamsInScope& scope,
                                             syntax::Span enum_unnamed_span);

  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;

  syntax::Status validate() const;
};

struct Struct {
  Attrs attrs;
  syntax::Token ident;
  const syntax::Generics* generics = nullptr;
  std::vector<Field> fields;

  static syntax::Result<Struct> from_syntax(const syntax::DeriveInput& node);

  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;

  syntax::Status validate() const;
};

struct Enum {
  Attrs attrs;
  syntax::Token ident;
  const syntax::Generics* generics = nullptr;
  std::vector<Variant> variants;

  static syntax::Result<Enum> from_syntax(const syntax::DeriveInput& node);

  bool has_source() const;
  bool has_display() const;
  bool has_backtrace() const;

  syntax::Status validate() const;
};

struct Input {
  std::variant<Struct, Enum> v;

  // A union is refused with "union as errors are not supported".
  static syntax::Result<Input> from_syntax(const syntax::DeriveInput& node);
  syntax::Status validate() const;
};

}  // namespace fb
