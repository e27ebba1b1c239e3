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

namespace fb::model {

struct Field;

// One `#[error("...", args...)]`: its format string and arguments, as the
// format rewrite leaves them.
struct Display : format::FormatArgs {
  const parse::Attribute* attribute = nullptr;

  // Runs the shorthand rewrite of the format string against the fields of
  // the struct or variant that carries the attribute. Never fails.
  void expand_shorthand(core::Ctx& ctx, const Vec<Field>& fields);
};

// One `#[error(transparent)]`.
struct Transparent {
  const parse::Attribute* attribute = nullptr;
  core::Span span = core::kCallSite;  // the `transparent` keyword
};

struct Attrs {
  Opt<Display> display;
  const parse::Attribute* source = nullptr;
  const parse::Attribute* backtrace = nullptr;
  const parse::Attribute* from = nullptr;
  Opt<Transparent> transparent;
  // The first attribute that reads like a misspelt `#[error(...)]`: a
  // plain name an edit or two away from `error` (`eror`, `errors`) whose
  // arguments start as a display's do. The compiler reports it as an
  // unknown attribute; the node is then not also missing a display.
  const parse::Attribute* misspelt_error = nullptr;

  // The format string's span, else the `transparent` keyword's, else nothing.
  Opt<core::Span> span() const;
  // Neither a display nor `transparent`, but a misspelt `#[error(...)]`.
  bool display_misspelt() const { return misspelt_error && !display && !transparent; }
};

// Reads the helper attributes of one node; the first error ends the scan.
core::Result<Attrs> read_attrs(core::Ctx& ctx, const Vec<parse::Attribute>& attrs);
core::Status parse_error_attribute(core::Ctx& ctx, Attrs& attrs, const parse::Attribute& attr);

}  // namespace fb::model
