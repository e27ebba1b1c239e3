/* The C entry points of the derive engine: the only door into it.
 *
 * A token stream crosses this boundary as a flat array of fb_token records
 * plus one byte buffer holding every token's text:
 *
 *   - Trees are stored in order. A group record is followed by the records
 *     of its contents, nested groups flattened; its `len` counts those
 *     records, so the next sibling of a group at index i is at i + 1 + len.
 *     A group's contents must end no later than the group around it.
 *   - `kind` is one of FB_IDENT, FB_PUNCT, FB_LITERAL, FB_GROUP.
 *   - `flags`: FB_FLAG_RAW on an identifier written `r#name`; FB_FLAG_JOINT
 *     on a punctuation character joined to the next one. Other bits are 0.
 *   - `delim` (group only): FB_PAREN, FB_BRACE, FB_BRACKET or FB_NONE (an
 *     invisible group). 0 for other kinds.
 *   - `text_start`/`text_len` locate the token's text in the byte buffer.
 *     Identifier: the name without `r#` (not empty; `$crate` counts as an
 *     identifier, as the compiler hands it over). Punctuation: exactly
 *     one character of `~!@#$%^&*-=+|;:,<.>/?'`. Literal: its whole source
 *     text, suffix included (`"a\n"`, `r#"x"#`, `b'a'`, `1_000u64`, `2.5e3`);
 *     never negative, a minus sign is a separate punctuation token. Group:
 *     empty.
 *   - `span` is an id into a span table that the caller owns; id 0 is the
 *     call site. A group carries its whole span in `span` and the spans of
 *     its opening and closing delimiters in `open` and `close`; these two
 *     are 0 for other kinds. Input ids stay below FB_MIXED_SITE. Every id
 *     in the output is 0, an id of the input, or a derived span: an id
 *     with the top bit set whose low bits index the output's `derived`
 *     pairs. Pair i is (resolve, at), two ids of the input or 0, and stands
 *     for `resolve.located_at(at)`: a span that resolves names as `resolve`
 *     does and points where `at` points; `resolve` may also be
 *     FB_MIXED_SITE, the macro's mixed site (`Span::mixed_site()`).
 *     Generated code such as `self`, or a field's local name, must resolve
 *     like other tokens than the ones that errors about it should point
 *     at.
 *   - `parts` narrows derived spans, only under FB_OPTION_LITERAL_PARTS:
 *     triple k is (i, start, end), derived pair i being located at a
 *     literal record of the input (`at` is that record's span); where the
 *     caller can make a span of the bytes [start, end) of that literal's
 *     text (quotes and prefix included), resolving as the literal does,
 *     derived span i is that span; where it cannot, it stays what pair i
 *     says. A derived span has at most one triple, and the triples are in
 *     the order of the pairs they name.
 *
 *   - `origin` lets the caller reuse its own tokens. The engine ignores it
 *     in the input (the bridge writes FB_NO_ORIGIN there). In the output, a
 *     leaf record (identifier, punctuation or literal, never a group) may
 *     carry the index of an input record of which it is an exact copy:
 *     same kind, same flags, same span id and the same text bytes; the
 *     caller may then hand back its own token for that record instead of
 *     building one from the text. Every other output record carries
 *     FB_NO_ORIGIN. The text of a record with an origin is written all
 *     the same.
 *
 * The output uses the same encoding in buffers that the engine allocates
 * and fb_output_free releases.
 *
 * Every function here is noexcept: nothing is thrown across this boundary,
 * and a malformed input is reported as an internal error, never undefined
 * behaviour.
 */
#ifndef FLUBBOX_ENGINE_ABI_H
#define FLUBBOX_ENGINE_ABI_H

#include "base/sys.h"

#ifdef __cplusplus
extern "C" {
#define FB_NOEXCEPT noexcept
#else
#define FB_NOEXCEPT
#endif

/* Bumped whenever the layout of the records below or the entry points
 * change. */
#define FB_ABI_VERSION 7u

enum { FB_IDENT = 0, FB_PUNCT = 1, FB_LITERAL = 2, FB_GROUP = 3 };
enum { FB_PAREN = 0, FB_BRACE = 1, FB_BRACKET = 2, FB_NONE = 3 };
enum { FB_FLAG_JOINT = 1, FB_FLAG_RAW = 2 };
/* The span id that stands for the macro's mixed site, as the `resolve`
 * of a derived pair only. */
#define FB_MIXED_SITE 0x7FFFFFFFu
/* `origin` of a record that copies no input record. */
#define FB_NO_ORIGIN 0xFFFFFFFFu

typedef struct fb_token {
  uint32_t kind;
  uint32_t flags;
  uint32_t delim;
  uint32_t len;
  uint32_t span;
  uint32_t open;
  uint32_t close;
  uint32_t text_start;
  uint32_t text_len;
  uint32_t origin;
} fb_token;

/* The bridge declares the same record; both sides check its size. */
#define FB_TOKEN_SIZE 40u
#ifdef __cplusplus
static_assert(sizeof(fb_token) == FB_TOKEN_SIZE, "fb_token is ten 32-bit fields");
#else
_Static_assert(sizeof(fb_token) == FB_TOKEN_SIZE, "fb_token is ten 32-bit fields");
#endif

typedef struct fb_input {
  const fb_token* tokens; /* may be NULL when token_count is 0 */
  size_t token_count;
  const char* text; /* may be NULL when text_len is 0 */
  size_t text_len;
} fb_input;

/* Filled by the engine. On success `error` is NULL and the tokens and text
 * hold the output; on an internal error `error` holds a message of
 * `error_len` bytes (not NUL-terminated) and there are no tokens. */
typedef struct fb_output {
  fb_token* tokens;
  size_t token_count;
  char* text;
  size_t text_len;
  uint32_t* derived; /* derived_count pairs (resolve, at), 2 * derived_count ids */
  size_t derived_count;
  uint32_t* parts; /* part_count triples (derived index, start, end) */
  size_t part_count;
  char* error;
  size_t error_len;
} fb_output;

/* FB_ABI_VERSION of the engine that was linked. */
uint32_t fb_abi_version(void) FB_NOEXCEPT;

/* Expands `#[derive(Error)]` on the item `input` into `out`. Returns 0 on
 * success and 1 on an internal error (a broken invariant of the engine or a
 * malformed input encoding). Problems with the item itself are not internal
 * errors: they come back as compile-error tokens in a successful output.
 * `out` is always filled, also on failure, and must be released with
 * fb_output_free. Running out of memory aborts the process, as the
 * compiler's own allocator does. */
int fb_derive_error(const fb_input* input, fb_output* out) FB_NOEXCEPT;

/* Options of fb_derive_error_with, or-ed together. */
enum {
  /* The generated code names `::core::error::Error` and
   * `::core::error::Request`, and the backtrace type through the runtime
   * crate (`flubbox::__private::Backtrace`), so that a `#![no_std]` crate
   * can use it. Without it they are named under `std`. */
  FB_OPTION_CORE_ERROR = 1,
  /* The compiler has no `provide` API (stable and beta Rust): the error
   * impl gets no `provide` method, and everything else is as without it. */
  FB_OPTION_NO_PROVIDE = 2,
  /* The caller can make spans of parts of a literal: the output may hold
   * `parts`, so that an error about a name in a format string points at
   * the name. Without it `parts` is empty and nothing else changes. */
  FB_OPTION_LITERAL_PARTS = 4
};

/* fb_derive_error with `options`, a combination of FB_OPTION_* values;
 * fb_derive_error is this call with 0. A bit that this engine does not know
 * is an internal error, so that a bridge newer than its engine fails
 * rather than losing the option. */
int fb_derive_error_with(const fb_input* input, uint32_t options, fb_output* out) FB_NOEXCEPT;

/* Releases the buffers of `out` and clears it; safe on a cleared output. */
void fb_output_free(fb_output* out) FB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* FLUBBOX_ENGINE_ABI_H */
