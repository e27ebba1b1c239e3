// The syntax tree of a derive input. Nodes refer to ranges of the token
// vector they were parsed from; nothing is copied, so the vector must
// outlive the tree.
#pragma once

#include "tokens/token.h"

namespace fb::syntax {

// `#[path]`, `#[path(...)]` (any delimiter), `#[path = value]`.
struct Attribute {
  enum class Style : uint8_t { Path, List, NameValue };
  TokRange all;                  // `#` through the bracket group (`!` included for inner)
  bool inner = false;            // `#![...]`
  const Token* bracket = nullptr;  // the `[...]` group
  TokRange path;                 // inside the brackets
  Style style = Style::Path;
  const Token* list = nullptr;   // List: the delimited group after the path
  const Token* eq = nullptr;     // NameValue: the `=`
  TokRange value;                // NameValue: everything after `=`
  // The identifier when the path is one plain identifier (no `::`), else nullptr.
  const Token* single_ident() const;
};

struct Type;

struct GenericArg {
  enum class Kind : uint8_t { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
  Kind kind = Kind::Type;
  TokRange range;
  Vec<Type> ty;  // Type: the type; AssocType: the bound type (one element)
  // AssocType/AssocConst/Constraint: the associated item's name.
  const Token* ident = nullptr;
};

struct PathSegment {
  enum class Args : uint8_t { None, Angle, Paren };
  const Token* ident = nullptr;
  Args args_kind = Args::None;
  TokRange args_range;            // `::<...>` / `<...>` / `(...) -> R`, as written
  Vec<GenericArg> args;   // Angle only
};

struct Path {
  bool leading_colon = false;
  Vec<PathSegment> segments;
  TokRange range;
};

struct Type {
  enum class Kind : uint8_t {
    Path, Reference, Ptr, Tuple, Array, Slice, BareFn, TraitObject, ImplTrait,
    Never, Infer, Paren, Group, Macro,
  };
  Kind kind = Kind::Path;
  TokRange range;               // the whole type
  // Path: `<qself as Trait>::rest` keeps qself in `elems[0]` with has_qself;
  // `path` then holds the segments of `Trait` followed by those of `rest`,
  // the first `qself_position` of them belonging to `Trait` (0 for
  // `<qself>::rest`), and its range covers the whole type.
  bool has_qself = false;
  uint32_t qself_position = 0;
  Path path;
  // Reference: the lifetime tokens (`'a`), empty without one.
  TokRange lifetime;
  // Reference/Ptr/Slice/Array/Paren/Group: the element in elems[0];
  // Tuple: every element.
  Vec<Type> elems;
};

// The last segment of a path type when it is the plain identifier `name`
// (`Option` in `std::option::Option<T>`), whatever its arguments; null
// otherwise.
const PathSegment* last_segment_named(const Type& ty, Str name);

struct Visibility {
  TokRange range;  // empty when inherited
};

struct GenericParam {
  enum class Kind : uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  TokRange all;           // the whole parameter, attributes included
  TokRange attrs;         // outer attributes
  TokRange name;          // `'a` (two tokens), `T`, `N` (after `const`)
  TokRange bounds;        // after the `:`, up to the default; empty when none
  const Token* colon = nullptr;
  TokRange const_ty;      // Const: the type after `:`
  TokRange default_value; // after the `=`; empty when none
};

struct WherePredicate {
  TokRange range;
  TokRange bounded;  // the lifetime or type left of the `:` (after any `for<...>`)
  TokRange bounds;   // after the `:`; may be empty
};

struct Generics {
  const Token* lt = nullptr;  // `<`, nullptr when there is no parameter list
  const Token* gt = nullptr;
  Vec<GenericParam> params;
  const Token* where_kw = nullptr;  // nullptr when there is no where clause
  Vec<WherePredicate> predicates;
  bool where_trailing_comma = false;
  TokRange where_range;  // `where` and its predicates as written
  bool has_type_params() const;
};

struct Field {
  TokRange all;
  Vec<Attribute> attrs;
  Visibility vis;
  const Token* ident = nullptr;  // nullptr for a tuple field
  Type ty;
};

struct Fields {
  enum class Kind : uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  const Token* group = nullptr;  // `{...}` or `(...)`
  Vec<Field> fields;
};

struct Variant {
  TokRange all;
  Vec<Attribute> attrs;
  const Token* ident = nullptr;
  Fields fields;
  TokRange discriminant;  // `=` and the expression, empty when none
};

struct DeriveInput {
  enum class Data : uint8_t { Struct, Enum, Union };
  TokRange all;
  Vec<Attribute> attrs;
  Visibility vis;
  Data data = Data::Struct;
  const Token* keyword = nullptr;
  const Token* ident = nullptr;
  Generics generics;
  Fields fields;                  // Struct and Union (named only for unions)
  Vec<Variant> variants;  // Enum
  const Token* body = nullptr;    // the brace/paren group of the body, nullptr for `struct S;`
};

}  // namespace fb::syntax
