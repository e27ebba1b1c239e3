// What `#[derive(Error)]` generates for the items of a Rust source file, as
// readable Rust text: the work of the flubbox-expand tool, kept apart from
// its command line so that tests can run it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render_error.h"

namespace fb::tool {

struct Expansion {
  std::string text;         // the generated code, one blank line between items
  std::string diagnostics;  // errors as rustc shows them (render_error.h)
  int status = 0;           // 0 expanded, 1 some expansion is a compile error, 2 lexing failed
};

// Lexes `src`; every struct, enum or union with a `#[derive(...)]` that names
// `Error` is handed to the engine without that attribute, as the compiler
// hands it over: those at the top level, in inline modules and in any block
// or body, in source order. Macro invocations are not looked into. `file`
// only names the source in diagnostics. `options` are the engine's
// FB_OPTION_* bits (engine_abi.h), as the macro's features set them.
// With `fragment_groups`, `$(...)` in `src` is the invisible group in which
// the compiler hands over a macro's fragment (fuzz/fragments.h).
Expansion expand_source(const std::string& file, std::string_view src, uint32_t options = 0,
                        bool fragment_groups = false);

// The same items, each handed to the engine through its C entry point as
// the macro's bridge hands it over, and the output records exactly as the
// bridge receives them, one line each, in a stable format:
//   item N FILE:LINE:COL: status S, R records, T text bytes, D derived
//     I kind=K flags=F delim=D len=L span=S open=O close=C origin=X text=START:LEN "TEXT"
//     derived I resolve=S at=S
//   (or, for an internal error)  error "MESSAGE"
// FILE:LINE:COL is where the item's derive path starts; K is ident, punct,
// literal or group (a number if it is none of these). Span ids are
// decimal, derived ones `dI` (the index of their pair); an origin is the
// input record's index or `-`; text is quoted with `"`, `\` and bytes
// outside printable ASCII escaped as \xNN. Compile errors in the output are
// records like any other. Status 0, 1 when some expansion was an internal
// error, 2 when lexing failed (with the error in `diagnostics`).
Expansion expand_records(const std::string& file, std::string_view src, uint32_t options = 0,
                         bool fragment_groups = false);

// For checking the parser over real code: every struct, enum and union of
// `src`, found as expand_source finds items but whether or not it derives
// anything, parsed as a derive input; each that parses is then expanded as
// if it derived Error, which must end in output or a compile error, never
// in an internal error. `before_2021`: lexed as the 2015 and 2018 editions
// lex.
struct ParseCheck {
  size_t structs = 0, enums = 0, unions = 0;
  size_t refused = 0;
  size_t internal = 0;  // expansions that ended in an internal error, in `refusals` too
  // One line for each item refused, `FILE:LINE:COL: MESSAGE`, at the error;
  // or for a source that does not lex, the lexer's error the same way.
  std::string refusals;
  bool lexed = true;
};
// For checking that the derive expands an item a macro writes from
// fragments as it expands the item written out: each item that parses,
// expanded as it stands and with its pieces in invisible groups
// (wrap_fragments, in fragment_wrap.h); the two expansions, the second
// with its invisible groups removed, must print alike, a compile error
// included.
struct FragmentCheck {
  size_t items = 0;   // compared
  size_t groups = 0;  // invisible groups added over them
  size_t differ = 0;
  // For each item that differs, `FILE:LINE:COL: ...` at its first token and
  // where the two expansions part.
  std::string differences;
};
// With `in_macros`, the items inside macro invocations and macro_rules!
// bodies instead, and only those: text that a macro may yet make items of,
// where a refusal is a count, not a fault. With `fragments`, each item that
// parses is compared with its form from fragments there too.
ParseCheck parse_items(const std::string& file, std::string_view src, bool before_2021 = false,
                       bool in_macros = false, FragmentCheck* fragments = nullptr);

}  // namespace fb::tool
