// The working state of one expansion: storage for the text of generated
// tokens, the table of derived spans, and the first internal error. It is
// made by the entry point for one call and dropped with it; nothing in it
// outlives the call or is shared between calls.
#pragma once

#include "base/arena.h"
#include "base/string.h"
#include "base/vec.h"
#include "core/span.h"

namespace fb::core {

// A span that resolves names as `resolve` does while its location is that
// of `at`. Generated tokens that must resolve like other tokens than the
// ones they point at take one: `self` and the derive's own bindings
// resolve at the call site, a field's local name resolves like the field's
// identifier, and errors about them still point into the user's item.
struct DerivedSpan {
  Span resolve;
  Span at;
};

// A derived span located at a string literal of the input that the bridge
// narrows, where it can, to the bytes [start, end) of the literal's text
// (quotes included), resolving then as the literal does; elsewhere the
// derived span stays as it is. `derived` indexes the derived spans.
struct SpanPart {
  uint32_t derived;
  uint32_t start;
  uint32_t end;
};

// What the caller of an expansion asks of the generated code.
struct Options {
  // Name the error trait and its request type under `::core::error`, and
  // the backtrace type through the runtime crate, so that a crate without
  // `std` can use the output; the default names them under `std`.
  bool core_error = false;
  // Write `provide()` for a field that holds a backtrace; off for a
  // compiler without that API, where nothing else of the output changes.
  bool provide = true;
  // The bridge can point into a literal (a nightly compiler's subspans):
  // errors about a name in a format string may then point at the name.
  bool literal_parts = false;
};

class Ctx {
 public:
  explicit Ctx(Options options = {}) : options_(options) {}
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;

  // A copy of `s` that lives as long as this context.
  Str intern(Str s) { return arena_.copy(s); }

  // The id of a span resolving like `resolve` and located at `at`: plain
  // `at` when the two are one. Either may itself be derived, by this
  // context only (asserted; taken as the call site where asserts are off).
  Span located(Span resolve, Span at);
  Span resolved_at_call_site(Span at) { return located(kCallSite, at); }
  // The location of a span id: `at` of a derived span, the id itself
  // otherwise.
  Span location_of(Span s) const;
  const Vec<DerivedSpan>& derived_spans() const { return derived_; }
  // Asks the bridge to narrow `s`, a derived span located at a literal of
  // the input and made for one token, to the bytes [start, end) of that
  // literal's text, where it can, resolving then as the literal does (see
  // SpanPart). Nothing without the `literal_parts` option, or for a span
  // that is not derived. Parts are asked in the order of their spans.
  void narrow_to_part(Span s, uint32_t start, uint32_t end);
  const Vec<SpanPart>& span_parts() const { return parts_; }

  const Options& options() const { return options_; }

  // Records a broken invariant; the first one is kept.
  void fail(Str message);
  bool failed() const { return failed_; }
  Str failure() const { return failure_; }

 private:
  Options options_;
  Arena arena_;
  Vec<DerivedSpan> derived_;
  Vec<SpanPart> parts_;
  String failure_;
  bool failed_ = false;
};

}  // namespace fb::core
