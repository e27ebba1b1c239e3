#include "model/attr.h"

#include "model/input.h"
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
using format::parse_token_expr;

void Display::expand_shorthand(core::Ctx& ctx, const Vec<Field>& fields) {
  if (kind != Kind::FormatString) return;
  Vec<FieldName> names;
  names.reserve(fields.size());
  for (const Field& f : fields) names.push_back(FieldName{f.member.named ? &f.member.ident : nullptr, f.member.index});
  fb::format::expand_shorthand(ctx, *this, names);
}

Opt<core::Span> Attrs::span() const {
  if (display) return display->span;
  if (transparent) return transparent->span;
  return none;
}

namespace {

// `#[source]` and `#[backtrace]` take no arguments.
Status require_path_only(const Attribute& attr) {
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
  parse::Lookahead1 look(c);
  if (look.peek_str()) {
    Display display;
    display.attribute = &attr;
    display.format_string = *c.next_str();
    display.span = display.format_string.span;
    if (c.peek_punct(',') && !c.peek(1)) {
      c.next();
    } else if (!c.eof()) {
      FB_ASSIGN(display.arg_tokens, parse_token_expr(ctx, c, false));
    }
    display.needs_formatting = !display.arg_tokens.empty();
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
    }
  }
  return out;
}

}  // namespace fb::model
