// The derive's helper attributes: `#[error(...)]`, `#[source]`,
// `#[backtrace]`, `#[from]`, read into one Attrs record per node.
#pragma once

#include "base/opt.h"
#include "core/context.h"
#include "core/error.h"
#include "format/fmt.h"
#include "parse/cursor.h"
#include "parse/tree.h"
#include "tokens/token.h"

namespace fb {

struct Field;

// One `#[error("...", args...)]`: its format string and arguments, as the
// format rewrite leaves them.
struct Display : FormatArgs {
  const syntax::Attribute* attribute = nullptr;

  // Runs the shorthand rewrite of the format string against the fields of
  // the struct or variant that carries the attribute. Never fails.
  void expand_shorthand(syntax::Ctx& ctx, const Vec<Field>& fields);
};

// One `#[error(transparent)]`.
struct Transparent {
  const syntax::Attribute* attribute = nullptr;
  syntax::Span span = syntax::kCallSite;  // the `transparent` keyword
};

struct Attrs {
  Opt<Display> display;
  const syntax::Attribute* source = nullptr;
  const syntax::Attribute* backtrace = nullptr;
  const syntax::Attribute* from = nullptr;
  Opt<Transparent> transparent;

  // The format string's span, else the `transparent` keyword's, else nothing.
  Opt<syntax::Span> span() const;
};

// Reads the helper attributes of one node; the first error ends the scan.
syntax::Result<Attrs> read_attrs(syntax::Ctx& ctx, const Vec<syntax::Attribute>& attrs);
syntax::Status parse_error_attribute(syntax::Ctx& ctx, Attrs& attrs, const syntax::Attribute& attr);

}  // namespace fb
