/*
 * Turns the attributes of one node into an Attrs record and rewrites display format strings
 * against the node's fields. read_attrs dispatches on each attribute's name, hands `error` to
 * parse_error_attribute and keeps the markers as pointers, so the parsed attribute vector must
 * outlive the record. Field shorthand is resolved in a later step, Display::expand_shorthand,
 * which needs the finished field list. The first failing attribute ends the read, while unknown
 * names are passed over apart from a near miss of `error`.
 */
#include "model/attr.h"

#include "model/ast.h"
#include "tokens/literal.h"

namespace fb::model {

using core::Error;
using core::Status;
using tokens::Delim;
using tokens::Token;
using tokens::TokenStream;
using parse::Attribute;
using parse::Cursor;
using format::FieldName;
using format::rewrite_field_shorthand;

// `names` keeps the field order and points at the idents inside `fields`, so that vector must stay
// in place during the call. A tuple field gets a null name and is known by its index. The call is
// qualified because this method's own name hides the function in the format namespace.
void Display::expand_shorthand(core::Ctx& ctx, const Vec<Field>& fields) {
  Vec<FieldName> names;
  names.reserve(fields.size());
  for (const Field& f : fields) names.push_back(FieldName{f.member.named ? &f.member.ident : nullptr, f.member.index});
  fb::format::expand_shorthand(ctx, *this, names);
}

Opt<core::Span> Attrs::span() const {
  if (display) return display->format_string.span;
  if (transparent) return transparent->span;
  return none;
}

namespace {

// `#[source]` and `#[backtrace]` take no arguments.
Status require_path_only(const Attribute& attr) {
  // The error lands on the opening delimiter or the `=`, the first token past the path.
  switch (attr.style) {
    case Attribute::Style::Path:
      return core::ok_status();
    case Attribute::Style::List:
      return core::error_at(attr.list->open, "unexpected token in attribute");
    case Attribute::Style::NameValue:
      return core::error_at(attr.eq->span, "unexpected token in attribute");
  }
  return core::ok_status();
}

// Whether `name` is one or two edits (insertions, deletions, substitutions
// or swaps of neighbours) away from `error`.
bool near_error(Str name) {
  constexpr Str kError = "error";
  const size_t n = name.size();
  // Adding 2 to n instead of subtracting it from the other side keeps the unsigned arithmetic from
  // wrapping. Lengths 3 to 7 pass, which also keeps n + 1 within the 8 entries of a row.
  if (n + 2 < kError.size() || n > kError.size() + 2 || name == kError) return false;
  // Optimal string alignment distance, three rows of at most 8 entries.
  size_t rows[3][8];
  for (size_t j = 0; j <= n; ++j) rows[0][j] = j;
  for (size_t i = 1; i <= kError.size(); ++i) {
    // Row i reuses the slot of row i - 3. For i = 4 the slots are 1 for the current row, 0 for row
    // 3 and 2 for row 2, which the swap case reads.
    size_t* row = rows[i % 3];
    const size_t* up = rows[(i + 2) % 3];
    const size_t* up2 = rows[(i + 1) % 3];
    row[0] = i;
    for (size_t j = 1; j <= n; ++j) {
      const size_t cost = kError[i - 1] == name[j - 1] ? 0 : 1;
      size_t d = up[j - 1] + cost;
      if (up[j] + 1 < d) d = up[j] + 1;
      if (row[j - 1] + 1 < d) d = row[j - 1] + 1;
      // A swap counts as one edit on top of the distance two rows up: `erorr` scores 1, where
      // substitutions alone would give 2.
      if (i > 1 && j > 1 && kError[i - 1] == name[j - 2] && kError[i - 2] == name[j - 1] && up2[j - 2] + 1 < d)
        d = up2[j - 2] + 1;
      row[j] = d;
    }
  }
  // The final row is i = 5, in slot 2. `eror` scores 1 and passes; `from` scores 3 and does not.
  return rows[kError.size() % 3][n] <= 2;
}

// `#[eror("...")]`, `#[errors(transparent)]`: see Attrs::misspelt_error.
bool looks_like_misspelt_error(const Attribute& attr, const Token& name) {
  if (name.raw || attr.style != Attribute::Style::List || !near_error(name.text)) return false;
  // Checking the first argument keeps unrelated attributes with a similar name out. An empty list
  // makes peek() null, hence the test before is_ident.
  Cursor c = Cursor::inside(*attr.list);
  return c.peek_str() || (c.peek() && c.peek()->is_ident("transparent"));
}

Status set_marker(const Attribute*& slot, const Attribute& attr, const char* duplicate) {
  if (slot) return tokens::error_spanned(attr.all, duplicate);
  slot = &attr;
  return core::ok_status();
}

}  // namespace

Status parse_error_attribute(core::Ctx& ctx, Attrs& attrs, const Attribute& attr) {
  if (attr.style == Attribute::Style::Path)
    return tokens::error_spanned(attr.path, "expected attribute arguments in parentheses: #[error(...)]");
  if (attr.style == Attribute::Style::NameValue)
    return core::error_at(attr.eq->span, "expected parentheses: #[error(...)]");

  Cursor c = Cursor::inside(*attr.list);
  // The lookahead copies the cursor here, so when neither form matches, its error points at the
  // first argument, or at the closing delimiter of an empty `#[error()]`.
  parse::Lookahead1 look(c);
  if (look.peek_str()) {
    Display display;
    display.attribute = &attr;
    display.format_string = *c.next_str();
    // A lone trailing comma is dropped, so it adds no argument tokens and does not turn on
    // needs_formatting. Otherwise the rewrite starts right after the string, with the comma still
    // ahead.
    if (c.peek_punct(',') && !c.peek(1)) {
      c.next();
    } else if (!c.eof()) {
      FB_ASSIGN(display.arg_tokens, rewrite_field_shorthand(ctx, c, false));
    }
    display.needs_formatting = !display.arg_tokens.empty();
    // Tested after the rewrite, so an error in a second attribute's arguments is reported before
    // the duplicate. Only a repeat of the same form fails here; a display beside `transparent`
    // keeps both.
    if (attrs.display) return tokens::error_spanned(attr.all, "only one #[error(...)] attribute is allowed");
    attrs.display = fb::move(display);
    return c.expect_end();
  }
  if (look.peek_keyword("transparent")) {
    const Token* kw = c.next();
    if (attrs.transparent) return tokens::error_spanned(attr.all, "duplicate #[error(transparent)] attribute");
    attrs.transparent = Transparent{&attr, kw->span};
    return c.expect_end();
  }
  return look.error();
}

core::Result<Attrs> read_attrs(core::Ctx& ctx, const Vec<Attribute>& attrs) {
  Attrs out;
  for (const Attribute& attr : attrs) {
    const Token* name = attr.single_ident();
    if (!name) continue;
    if (name->is_ident("error")) {
      FB_TRY(parse_error_attribute(ctx, out, attr));
    } else if (name->is_ident("source")) {
      FB_TRY(require_path_only(attr));
      FB_TRY(set_marker(out.source, attr, "duplicate #[source] attribute"));
    } else if (name->is_ident("backtrace")) {
      FB_TRY(require_path_only(attr));
      FB_TRY(set_marker(out.backtrace, attr, "duplicate #[backtrace] attribute"));
    } else if (name->is_ident("from")) {
      // `#[from(...)]` and `#[from = ...]` belong to someone else.
      if (attr.style != Attribute::Style::Path) continue;
      FB_TRY(set_marker(out.from, attr, "duplicate #[from] attribute"));
    } else if (!out.misspelt_error && looks_like_misspelt_error(attr, *name)) {
      out.misspelt_error = &attr;
    }
  }
  return out;
}

}  // namespace fb::model
