// The shorthand rewrite of format strings: `{path}`, `{0:?}` and
// `{r#type}` name fields of the value being formatted, which the
// formatting macro cannot see. Each such reference becomes an implicit
// named argument of the generated call (`path = path`, `_0 = _0`,
// `r_type = r#type`, with whether the field is shown as a display), and the
// trait it is formatted with is recorded so that bounds can be inferred for
// generic fields.

#include "base/opt.h"
#include "format/fmt.h"
#include "tokens/lexical.h"
#include "tokens/literal.h"

namespace fb::format {

using core::Span;
using tokens::is_digit;
using tokens::Token;
using tokens::TokenStream;

namespace {

// The trait selected by the last character of a format spec.
Trait trait_for_format_spec(Str format_spec) {
  if (format_spec.empty()) return Trait::Display;
  switch (format_spec.back()) {
    case '?': return Trait::Debug;
    case 'o': return Trait::Octal;
    case 'x': return Trait::LowerHex;
    case 'X': return Trait::UpperHex;
    case 'p': return Trait::Pointer;
    case 'b': return Trait::Binary;
    case 'e': return Trait::LowerExp;
    case 'E': return Trait::UpperExp;
    default: return Trait::Display;
  }
}

// The identifier written as `text` (which take_ident produced), or nothing
// when it cannot be one: a raw identifier must be non-empty, must start
// with a character that can start one (not a digit) and cannot be `self`,
// `Self`, `super`, `crate` or `_`.
Opt<Token> reference_ident(core::Ctx& ctx, Str text, Span span) {
  bool raw = text.starts_with("r#");
  Str name = raw ? text.substr(2) : text;
  if (tokens::ident_char_len(name, 0, true) == 0) return none;
  if (raw && tokens::is_reserved_raw_name(name)) return none;
  return tokens::make_ident(ctx.intern(name), span, raw);
}

// `0` -> 0; nothing beyond 32 bits.
Opt<uint32_t> decimal_u32(Str digits) {
  uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > kMaxU32) return none;
  }
  return static_cast<uint32_t>(v);
}

// Field positions by how a format string names them; the first field
// wins. A name is keyed by its text (`r#` kept), a position by its digits,
// which no identifier starts with.
class MemberIndex {
 public:
  explicit MemberIndex(const Vec<FieldName>& fields) {
    for (size_t i = 0; i < fields.size(); ++i)
      positions_.insert(fields[i].ident ? ident_text(*fields[i].ident) : position_key(fields[i].index),
                        static_cast<uint32_t>(i));
  }
  Opt<size_t> find(Str key) const {
    uint32_t at = positions_.find(key);
    if (at == StringMap::kMissing) return none;
    return static_cast<size_t>(at);
  }
  static String position_key(uint32_t index) { return uint_text(index); }

 private:
  StringMap positions_;
};

// Whether `name` is `_N`, the binding of field N of a tuple struct or
// variant, written as positional_binding writes it (no leading zero).
bool names_positional_binding(const Vec<FieldName>& fields, const Token& name) {
  if (name.raw || fields.empty() || fields[0].ident != nullptr || !name.text.starts_with('_')) return false;
  const Str digits = name.text.substr(1);
  const Opt<uint32_t> index = decimal_u32(digits);
  return index && *index < fields.size() && uint_text(*index) == digits;
}

}  // namespace

Str take_int(Str& rest) {
  size_t n = 0;
  while (n < rest.size() && is_digit(rest[n])) ++n;
  Str taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

Str take_ident(Str& rest) {
  size_t n = rest.starts_with("r#") ? 2 : 0;
  while (size_t w = tokens::ident_char_len(rest, n, false)) n += w;
  Str taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

void expand_shorthand(core::Ctx& ctx, FormatArgs& d, const Vec<FieldName>& fields) {
  const Span span = d.format_string.span;
  core::Result<String> value = tokens::str_value(d.format_string);
  if (!value.ok()) return;
  const Str text = *value;

  parse::Cursor explicit_args = parse::Cursor::over(d.arg_tokens);
  FmtArguments named = explicit_named_args(explicit_args);
  const MemberIndex members(fields);

  Str rest = text;
  String out;
  out.reserve(text.size());
  TokenStream implicit;
  // For each pair of `implicit`, 1 when its field is shown with `{}`. In
  // `named`, an implicit name maps to its pair's index + 1, an explicit one
  // to 0.
  Vec<size_t> shown_pairs;
  TraitUses bounds;
  // Where a name stands in the literal as written, for the bridge to point
  // at it.
  tokens::ValueInText in_text(d.format_string);

  if (rest.contains('}')) d.needs_formatting = true;

  // The first `}` ahead of `rest`, remembered: `{a{a{a...}` would
  // otherwise be searched to its end once per reference.
  constexpr size_t npos = Str::npos;
  bool searched = false;
  size_t close_at = npos;  // offset into text; npos when there is none
  auto first_close = [&]() -> size_t {
    size_t here = static_cast<size_t>(rest.data() - text.data());
    if (!searched || (close_at != npos && close_at < here)) {
      searched = true;
      size_t found = rest.find('}');
      close_at = found == npos ? npos : here + found;
    }
    return close_at == npos ? npos : close_at - here;
  };

  // Any early return leaves the attribute as written, apart from
  // needs_formatting, so that the compiler's own check of the format
  // string reports a malformed one.
  for (size_t brace; (brace = rest.find('{')) != npos;) {
    d.needs_formatting = true;
    out += rest.substr(0, brace + 1);
    rest.remove_prefix(brace + 1);
    if (rest.starts_with('{')) {
      out.push_back('{');
      rest.remove_prefix(1);
      continue;
    }
    if (rest.empty()) return;

    // The reference: a field's name or position, as the format string
    // writes it, and the identifier of its local binding.
    Token local;
    String key;
    Str name;  // a name as written, in the value from `name_at` on
    const size_t name_at = static_cast<size_t>(rest.data() - text.data());
    if (is_digit(rest[0])) {
      Str digits = take_int(rest);
      Opt<uint32_t> index = decimal_u32(digits);
      if (!index) return;
      key = MemberIndex::position_key(*index);
      if (!members.find(key)) {
        // Stays a positional argument reference.
        out += digits;
        continue;
      }
      local = positional_binding(ctx, *index, span);
    } else if (tokens::ident_char_len(rest, 0, true) != 0) {
      Str ref = take_ident(rest);
      name = ref;
      Opt<Token> ident = reference_ident(ctx, ref, span);
      if (!ident) {
        // Not an identifier (`{r#1}`, `{r#self}`): left for the compiler to
        // report on the format string.
        out += ref;
        continue;
      }
      local = *ident;
      key = ident_text(local);
    } else {
      continue;  // `{}`, `{:?}`: copied by the next round
    }

    Opt<size_t> position = members.find(key);
    bool field = position.has_value();
    if (field) {
      size_t close = first_close();
      if (close == npos) return;
      bounds.insert(*position, trait_for_format_spec(rest.substr(0, close)));
    }

    Token argname = local;
    if (local.raw) {
      argname.text = ctx.intern("r_" + String(local.text));
      argname.raw = false;
    }
    out += argname.text;
    // A field's local name must find the binding the display body makes
    // with the field's own identifier, also when the field and the format
    // string come from different macro contexts; errors about it still
    // point at the format string.
    if (field && fields[*position].ident) local.span = ctx.located(fields[*position].ident->span, span);
    // Any other name is the user's (a constant, a static, or a typo) and
    // resolves as the derive's own code does: a local binding of the
    // display body, such as a field's, is then no candidate for the
    // compiler's "similar name" help, which would put it in place of the
    // whole format string. `self` resolves at the call site, as the
    // method's receiver, and `_N` as the binding of positional field N
    // that it names.
    const bool unknown = !field && local.text != "self" && !names_positional_binding(fields, local);
    if (unknown) local.span = ctx.located(core::kMixedSite, span);

    // A field shown with `{}` anywhere goes through the display support,
    // whichever of its references comes first: `{p:?} {p}` shows a path as
    // `{p} {p:?}` does, and the support hands any other type back as it is.
    const bool shown = field && rest.starts_with('}');
    if (!named.insert(argname.text, static_cast<uint32_t>(shown_pairs.size() + 1))) {
      const uint32_t pair = named.find(argname.text);
      if (shown && pair != 0) shown_pairs[pair - 1] = 1;
      continue;
    }
    // Where the bridge can point into the literal, an unknown name points
    // at itself as written and resolves as the literal does: the
    // compiler's help then puts a field of a similar name in its place
    // alone.
    if (unknown && ctx.options().literal_parts)
      if (const Opt<tokens::TextRange> written = in_text.find(name_at, name))
        ctx.narrow_to_part(local.span, written->start, written->end);
    shown_pairs.push_back(shown ? 1 : 0);
    implicit.push_back(argname);
    implicit.push_back(local);
  }

  TokenStream as_display;
  for (size_t i = 0; i < shown_pairs.size(); ++i)
    if (shown_pairs[i] != 0) as_display.push_back(implicit[2 * i]);

  out += rest;
  d.format_string = tokens::make_str_literal(ctx, out, span);
  d.implicit_args = fb::move(implicit);
  d.as_display = fb::move(as_display);
  d.implied_trait_bounds = fb::move(bounds);
}



}  // namespace fb::format
