// Token trees in one flat vector.
//
// A group entry is followed by its contents; `len` counts the entries of the
// contents (nested groups flattened), so the next sibling of a group at index
// i is at i + 1 + len. Tokens are plain values: a copy of a range is a copy
// of a slice of the vector. Text is a view into storage that outlives the
// expansion: the caller's source buffer, static strings, or the text pool.
#pragma once

#include "base/slice.h"
#include "base/str.h"
#include "base/vec.h"
#include "core/error.h"
#include "core/span.h"

namespace fb::tokens {

// The index of the input token a token was copied from, or kNoOrigin.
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
  Str text;
  core::Span span = core::kCallSite;   // a group's whole span
  core::Span open = core::kCallSite;   // group only: the opening delimiter
  core::Span close = core::kCallSite;  // group only: the closing delimiter
  uint32_t len = 0;                    // group only: number of entries of the contents
  uint32_t suffix = 0;                 // literal only: offset of the suffix in `text` (== size when none)
  Kind kind = Kind::Punct;
  Delim delim = Delim::None;
  Spacing spacing = Spacing::Alone;
  LitKind lit = LitKind::Str;
  bool raw = false;        // ident only: written `r#name`
  // The input record this token was read from; copies keep it. The encoder
  // passes it on only while the token still equals that record.
  uint32_t origin = kNoOrigin;

  FB_INLINE bool is_ident() const { return kind == Kind::Ident; }
  bool is_ident(Str s) const { return kind == Kind::Ident && !raw && text == s; }
  FB_INLINE bool is_punct() const { return kind == Kind::Punct; }
  FB_INLINE bool is_punct(char c) const { return kind == Kind::Punct && text.size() == 1 && text[0] == c; }
  FB_INLINE bool is_literal() const { return kind == Kind::Literal; }
  FB_INLINE bool is_group() const { return kind == Kind::Group; }
  bool is_group(Delim d) const { return kind == Kind::Group && delim == d; }
  FB_INLINE bool joint() const { return spacing == Spacing::Joint; }
  char punct() const { return kind == Kind::Punct && !text.empty() ? text[0] : '\0'; }
  Str suffix_text() const { return text.substr(suffix); }
  // Entries taken by this tree: 1, or 1 + contents for a group.
  FB_INLINE uint32_t tree_size() const { return kind == Kind::Group ? 1 + len : 1; }
};

using TokenStream = Vec<Token>;

// A count of entries as a group length. A count beyond 32 bits saturates,
// and the encoder then refuses the group, which claims more entries than
// follow it.
inline uint32_t group_len(size_t n) { return n > 0xFFFF'FFFFu ? 0xFFFF'FFFFu : static_cast<uint32_t>(n); }

// Next sibling tree.
FB_INLINE const Token* next_tree(const Token* t) { return t + t->tree_size(); }

// Whole trees [begin, end) inside one token vector: how token runs are
// passed, a whole stream or part of one.
using TokRange = Slice<Token>;

// The last whole tree of the range, or nullptr when empty.
const Token* last_tree(TokRange range);

// An error from the first to the last tree of the range; the call site
// when empty.
core::Error error_spanned(TokRange range, String message);

// Strict and reserved keywords of the 2018+ editions (`self`, `Self`,
// `super`, `crate` included; weak keywords such as `union` are not).
bool is_keyword(Str ident);
// The keywords the 2018 edition added (`async`, `await`, `dyn`, `try`),
// which are identifiers in a crate of the 2015 edition.
bool is_keyword_since_2018(Str ident);

// Constructors for single tokens. `text` must outlive the token.
Token make_ident(Str text, core::Span span, bool raw = false);
// `c` must be one of the punctuation characters (kPunctChars); any other
// gives a token with empty text, which the encoder refuses.
Token make_punct(char c, Spacing spacing, core::Span span);
Token make_literal(Str text, LitKind kind, core::Span span);  // suffix: none
// Appends a group with the given contents.
void push_group(TokenStream& out, Delim delim, TokRange contents, core::Span span);
// Copies whole trees.
void append(TokenStream& out, TokRange trees);

}  // namespace fb::tokens
