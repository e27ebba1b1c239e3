// What `#[derive(Error)]` generates for the items of a Rust source file, as
// readable Rust text: the work of the flubbox-expand tool, kept apart from
// its command line so that tests can run it too.
#pragma once

#include <string>
#include <string_view>

namespace fb::tool {

struct Expansion {
  std::string text;         // the generated code, one blank line between items
  std::string diagnostics;  // `error: MESSAGE` and `  --> FILE:LINE:COL-LINE:COL` lines
  int status = 0;           // 0 expanded, 1 some expansion is a compile error, 2 lexing failed
};

// Lexes `src`; every top-level struct, enum or union with a `#[derive(...)]`
// that names `Error` is handed to the engine without that attribute, as the
// compiler hands it over. `file` only names the source in diagnostics.
Expansion expand_source(const std::string& file, std::string_view src);

}  // namespace fb::tool
