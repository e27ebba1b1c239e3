// The shorthand rewrite of format strings: `{path}`, `{0:?}` and
// `{r#type}` name fields of the value being formatted, which the
// formatting macro cannot see. Each such reference becomes a named
// argument of the generated call (`path = path.as_display()`, `_0 = _0`,
// `r_type = r#type`), and the trait it is formatted with is recorded so
// that bounds can be inferred for generic fields.
#include <optional>
#include <string>
#include <unordered_map>

#include "ast.h"
#include "fmt.h"
#include "syntax/literal.h"

namespace fb {

using syntax::Span;
using syntax::Token;
using syntax::TokenStream;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ident_char(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }

// The trait selected by the last character of a format spec.
Trait trait_for_format_spec(std::string_view format_spec) {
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
// when it cannot be one: a raw identifier must be non-empty, must not start
// with a digit and cannot be `self`, `Self`, `super`, `crate` or `_`.
std::optional<Token> reference_ident(std::string_view text, Span span) {
  bool raw = text.starts_with("r#");
  std::string_view name = raw ? text.substr(2) : text;
  if (name.empty() || is_digit(name[0])) return std::nullopt;
  if (raw && (name == "self" || name == "Self" || name == "super" || name == "crate" || name == "_"))
    return std::nullopt;
  return syntax::make_ident(syntax::intern(name), span, raw);
}

// `0` -> 0; nothing beyond 32 bits.
std::optional<uint32_t> decimal_u32(std::string_view digits) {
  uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Field positions by member; the first field wins, spans play no part.
class MemberIndex {
 public:
  explicit MemberIndex(const std::vector<Field>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) positions_.emplace(key(fields[i].member), i);
  }
  std::optional<size_t> find(const Member& m) const {
    auto it = positions_.find(key(m));
    if (it == positions_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static std::string key(const Member& m) {
    if (!m.named) return std::to_string(m.index);
    return (m.ident.raw ? "r#" : "") + std::string(m.ident.text);
  }
  std::unordered_map<std::string, size_t> positions_;
};

bool ends_with_comma(const TokenStream& s) {
  const Token* last = syntax::TokRange{s.data(), s.data() + s.size()}.last_tree();
  return last && last->is_punct(',');
}

}  // namespace

std::string_view take_int(std::string_view& rest) {
  size_t n = 0;
  while (n < rest.size() && is_digit(rest[n])) ++n;
  std::string_view taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

std::string_view take_ident(std::string_view& rest) {
  size_t n = rest.starts_with("r#") ? 2 : 0;
  while (n < rest.size() && is_ident_char(rest[n])) ++n;
  std::string_view taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

void Display::expand_shorthand(const std::vector<Field>& fields) {
  const Span span = format_string.span;
  syntax::Result<std::string> value = syntax::str_value(format_string);
  if (!value.ok()) return;

  syntax::Cursor explicit_args = syntax::Cursor::over(arg_tokens);
  FmtArguments named = explicit_named_args(explicit_args);
  const MemberIndex members(fields);

  std::string_view rest = *value;
  std::string out;
  TokenStream args = arg_tokens;
  bool new_as_display = false;
  std::set<std::pair<size_t, Trait>> bounds;
  bool pending_comma = ends_with_comma(arg_tokens);

  if (rest.find('}') != std::string_view::npos) needs_formatting = true;

  // The first `}` ahead of `rest`, remembered: `{a{a{a...}` would
  // otherwise be searched to its end once per reference.
  constexpr size_t npos = std::string_view::npos;
  bool searched = false;
  size_t close_at = npos;  // offset into *value; npos when there is none
  auto first_close = [&]() -> size_t {
    size_t here = static_cast<size_t>(rest.data() - value->data());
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
  for (size_t brace; (brace = rest.find('{')) != std::string_view::npos;) {
    needs_formatting = true;
    out += rest.substr(0, brace + 1);
    rest.remove_prefix(brace + 1);
    if (rest.starts_with('{')) {
      out += '{';
      rest.remove_prefix(1);
      continue;
    }
    if (rest.empty()) return;

    Member member;
    if (is_digit(rest[0])) {
      std::string_view digits = take_int(rest);
      std::optional<uint32_t> index = decimal_u32(digits);
      if (!index) return;
      member.index = *index;
      member.span = span;
      if (!members.find(member)) {
        // Stays a positional argument reference.
        out += digits;
        continue;
      }
    } else if (is_alpha(rest[0]) || rest[0] == '_') {
      std::string_view text = take_ident(rest);
      std::optional<Token> ident = reference_ident(text, span);
      if (!ident) {
        // Not an identifier (`{r#1}`, `{r#self}`): left for the compiler to
        // report on the format string.
        out += text;
        continue;
      }
      member.named = true;
      member.ident = *ident;
    } else {
      continue;  // `{}`, `{:?}`: copied by the next round
    }

    std::optional<size_t> position = members.find(member);
    bool field = position.has_value();
    if (field) {
      size_t close = first_close();
      if (close == npos) return;
      bounds.emplace(*position, trait_for_format_spec(rest.substr(0, close)));
    }

    Token local = member.named ? member.ident
                               : syntax::make_ident(syntax::intern("_" + std::to_string(member.index)), span);
    Token argname = local;
    if (local.raw) {
      argname.text = syntax::intern("r_" + std::string(local.text));
      argname.raw = false;
    }
    out += argname.text;
    // A field's local name must find the binding the display body makes
    // with the field's own identifier, also when the field and the format
    // string come from different macro contexts; errors about it still
    // point at the format string.
    if (field && member.named) local.span = syntax::located(fields[*position].member.ident.span, span);

    if (!named.named.emplace(argname.text).second) continue;
    if (!pending_comma) args.push_back(syntax::make_punct(',', syntax::Spacing::Alone, span));
    args.push_back(argname);
    args.push_back(syntax::make_punct('=', syntax::Spacing::Alone, span));
    args.push_back(local);
    if (field && rest.starts_with('}')) {
      new_as_display = true;
      args.push_back(syntax::make_punct('.', syntax::Spacing::Alone, span));
      args.push_back(syntax::make_ident("as_display", span));
      syntax::push_group(args, syntax::Delim::Paren, TokenStream{}, span);
    }
    pending_comma = false;
  }

  out += rest;
  format_string = syntax::make_str_literal(out, span);
  arg_tokens = std::move(args);
  needs_as_display = new_as_display;
  implied_trait_bounds = std::move(bounds);
}

}  // namespace fb
