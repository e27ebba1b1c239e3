// The syntax tree of a derive input. Nodes refer to ranges of the token
// vector they were parsed from; nothing is copied, so the vector must
// outlive the tree.
#pragma once

#include "tokens/token.h"

namespace fb::parse {

// `#[path]`, `#[path(...)]` (any delimiter), `#[path = value]`.
struct Attribute {
  enum class Style : uint8_t { Path, List, NameValue };
  tokens::TokRange all;                  // `#` through the bracket group (`!` included for inner)
  bool inner = false;            // `#![...]`
  const tokens::Token* bracket = nullptr;  // the `[...]` group
  tokens::TokRange path;                 // inside the brackets
  Style style = Style::Path;
  const tokens::Token* list = nullptr;  // List: the delimited group after the path
  const tokens::Token* eq = nullptr;    // NameValue: the `=`
  tokens::TokRange value;               // NameValue: everything after `=`
  // The identifier when the path is one plain identifier (no `::`), else nullptr.
  const tokens::Token* single_ident() const;
};

struct Type;

struct GenericArg {
  enum class Kind : uint8_t { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
  Kind kind = Kind::Type;
  tokens::TokRange range;
  Vec<Type> ty;  // Type: the type; AssocType: the bound type (one element)
  // AssocType/AssocConst/Constraint: the associated item's name.
  const tokens::Token* ident = nullptr;
};

struct PathSegment {
  enum class Args : uint8_t { None, Angle, Paren };
  const tokens::Token* ident = nullptr;
  Args args_kind = Args::None;
  tokens::TokRange args_range;            // `::<...>` / `<...>` / `(...) -> R`, as written
  Vec<GenericArg> args;   // Angle only
};

struct Path {
  bool leading_colon = false;
  Vec<PathSegment> segments;
  tokens::TokRange range;
};

struct Type {
  enum class Kind : uint8_t {
    Path, Reference, Ptr, Tuple, Array, Slice, BareFn, TraitObject, ImplTrait,
    Never, Infer, Paren, Group, Macro,
  };
  Kind kind = Kind::Path;
  tokens::TokRange range;               // the whole type
  // Path: `<qself as Trait>::rest` keeps qself in `elems[0]` with has_qself;
  // `path` then holds the segments of `Trait` followed by those of `rest`,
  // the first `qself_position` of them belonging to `Trait` (0 for
  // `<qself>::rest`), and its range covers the whole type.
  bool has_qself = false;
  uint32_t qself_position = 0;
  Path path;
  // Reference: the lifetime tokens (`'a`), empty without one.
  tokens::TokRange lifetime;
  // Reference/Ptr/Slice/Array/Paren/Group: the element in elems[0];
  // Tuple: every element.
  Vec<Type> elems;
};

// The type that invisible groups stand for: a `$t:ty` fragment arrives as
// a group around its type, nested when it was passed on. Whatever reads a
// type's shape (an `Option`, a `Backtrace`, a type parameter) reads this;
// generated code keeps the tokens as they came, groups included.
const Type& ungrouped(const Type& ty);

// The last segment of a path type when it is the plain identifier `name`
// (`Option` in `std::option::Option<T>`), whatever its arguments, seen
// through invisible groups; null otherwise.
const PathSegment* last_segment_named(const Type& ty, Str name);

struct Visibility {
  tokens::TokRange range;  // empty when inherited
};

struct GenericParam {
  enum class Kind : uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  tokens::TokRange all;     // the whole parameter, attributes included
  tokens::TokRange attrs;   // outer attributes
  tokens::TokRange name;    // `'a` (two tokens), `T`, `N` (after `const`)
  tokens::TokRange bounds;  // after the `:`, up to the default; empty when none
  const tokens::Token* colon = nullptr;
  tokens::TokRange const_ty;      // Const: the type after `:`
  tokens::TokRange default_value; // after the `=`; empty when none
};

struct WherePredicate {
  tokens::TokRange range;
  tokens::TokRange bounded;  // the lifetime or type left of the `:` (after any `for<...>`)
  tokens::TokRange bounds;   // after the `:`; may be empty
};

struct Generics {
  const tokens::Token* lt = nullptr;  // `<`, nullptr when there is no parameter list
  const tokens::Token* gt = nullptr;
  Vec<GenericParam> params;
  const tokens::Token* where_kw = nullptr;  // nullptr when there is no where clause
  Vec<WherePredicate> predicates;
  bool where_trailing_comma = false;
  tokens::TokRange where_range;  // `where` and its predicates as written
  bool has_type_params() const;
};

struct Field {
  tokens::TokRange all;
  Vec<Attribute> attrs;
  Visibility vis;
  const tokens::Token* ident = nullptr;  // nullptr for a tuple field
  Type ty;
};

struct Fields {
  enum class Kind : uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  const tokens::Token* group = nullptr;  // `{...}` or `(...)`
  Vec<Field> fields;
};

struct Variant {
  tokens::TokRange all;
  Vec<Attribute> attrs;
  const tokens::Token* ident = nullptr;
  Fields fields;
  tokens::TokRange discriminant;  // `=` and the expression, empty when none
};

struct DeriveInput {
  enum class Data : uint8_t { Struct, Enum, Union };
  tokens::TokRange all;
  Vec<Attribute> attrs;
  Visibility vis;
  Data data = Data::Struct;
  const tokens::Token* keyword = nullptr;
  const tokens::Token* ident = nullptr;
  Generics generics;
  Fields fields;                  // Struct and Union (named only for unions)
  Vec<Variant> variants;  // Enum
  const tokens::Token* body = nullptr;    // the brace/paren group of the body, nullptr for `struct S;`
};

}  // namespace fb::parse
