// Token trees in one flat vector.
//
// A group entry is followed by its contents; `len` counts the entries of the
// contents (nested groups flattened), so the next sibling of a group at index
// i is at i + 1 + len. Tokens are plain values: a copy of a range is a copy
// of a slice of the vector. Text is a view into storage that outlives the
// expansion: the caller's source buffer, static strings, or the text pool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fb::syntax {

// An id into a span table owned by the caller. Id 0 is the call site.
using Span = uint32_t;
inline constexpr Span kCallSite = 0;

// Span ids with the top bit set are made by the engine during one
// expansion: each is an entry of the derived-span table, a span that
// resolves names as `resolve` does while its location is that of `at`.
// Generated tokens that must resolve like other tokens than the ones they
// point at take one: `self` and the derive's own bindings resolve at the
// call site, a field's local name resolves like the field's identifier, and
// errors about them still point into the user's item.
inline constexpr Span kDerivedSpan = 0x8000'0000u;
struct DerivedSpan {
  Span resolve;
  Span at;
};
// A span resolving like `resolve`, located at `at`; plain `at` when the two
// are one. Valid until reset_text_pool() on this thread.
Span located(Span resolve, Span at);
inline Span resolved_at_call_site(Span at) { return located(kCallSite, at); }
// The location of a span id: `at` of a derived span, the id itself otherwise.
Span location_of(Span s);
const std::vector<DerivedSpan>& derived_spans();

// Token::origin of a token that was not decoded from an input record.
inline constexpr uint32_t kNoOrigin = 0xFFFF'FFFFu;

enum class Kind : uint8_t { Ident, Punct, Literal, Group };
enum class Delim : uint8_t { Paren, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };
enum class LitKind : uint8_t {
  Str, RawStr, ByteStr, RawByteStr, CStr, RawCStr, Char, Byte, Int, Float,
};

struct Token {
  // Ident: the name without any `r#`. Punct: one character. Literal: the
  // whole source text, suffix included. Group: empty.
  std::string_view text;
  Span span = kCallSite;   // a group's whole span
  Span open = kCallSite;   // group only: the opening delimiter
  Span close = kCallSite;  // group only: the closing delimiter
  uint32_t len = 0;        // group only: number of entries of the contents
  uint32_t suffix = 0;     // literal only: offset of the suffix in `text` (== size when none)
  uint32_t origin = kNoOrigin;  // the index of the input record it was decoded from, copied with it
  Kind kind = Kind::Punct;
  Delim delim = Delim::None;
  Spacing spacing = Spacing::Alone;
  LitKind lit = LitKind::Str;
  bool raw = false;        // ident only: written `r#name`

  bool is_ident() const { return kind == Kind::Ident; }
  bool is_ident(std::string_view s) const { return kind == Kind::Ident && !raw && text == s; }
  bool is_punct() const { return kind == Kind::Punct; }
  bool is_punct(char c) const { return kind == Kind::Punct && text.size() == 1 && text[0] == c; }
  bool is_literal() const { return kind == Kind::Literal; }
  bool is_group() const { return kind == Kind::Group; }
  bool is_group(Delim d) const { return kind == Kind::Group && delim == d; }
  bool joint() const { return spacing == Spacing::Joint; }
  char punct() const { return kind == Kind::Punct && !text.empty() ? text[0] : '\0'; }
  std::string_view suffix_text() const { return text.substr(suffix); }
  // Entries taken by this tree: 1, or 1 + contents for a group.
  uint32_t tree_size() const { return kind == Kind::Group ? 1 + len : 1; }
};

using TokenStream = std::vector<Token>;

// Next sibling tree.
inline const Token* next_tree(const Token* t) { return t + t->tree_size(); }

// A range of whole trees [begin, end) inside one token vector.
struct TokRange {
  const Token* begin = nullptr;
  const Token* end = nullptr;
  bool empty() const { return begin == end; }
  // The last whole tree of the range, or nullptr when empty.
  const Token* last_tree() const;
  size_t trees() const;
};

// Strict and reserved keywords of the 2018+ editions (`self`, `Self`,
// `super`, `crate` included; weak keywords such as `union` are not).
bool is_keyword(std::string_view ident);

// Text storage for generated tokens: the string stays valid until
// reset_text_pool() on this thread, which also empties the derived-span
// table: both live for one expansion.
std::string_view intern(std::string_view s);
void reset_text_pool();

// Constructors for single tokens.
Token make_ident(std::string_view text, Span span, bool raw = false);
Token make_punct(char c, Spacing spacing, Span span);
Token make_literal(std::string_view text, LitKind kind, Span span);  // suffix: none
// Appends a group with the given contents.
void push_group(TokenStream& out, Delim delim, const TokenStream& contents, Span span);
void push_group(TokenStream& out, Delim delim, const Token* begin, const Token* end, Span span);
// Appends a group shaped like `like` (delimiter and its three spans) holding `contents`.
void push_group_like(TokenStream& out, const Token& like, const TokenStream& contents);
// Copies whole trees.
void append(TokenStream& out, const Token* begin, const Token* end);
inline void append(TokenStream& out, TokRange r) { append(out, r.begin, r.end); }
inline void append(TokenStream& out, const TokenStream& s) { append(out, s.data(), s.data() + s.size()); }

}  // namespace fb::syntax
