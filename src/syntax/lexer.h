// Rust source text to token trees, for tests and for the expand tool.
// Spans are recorded in a SpanTable with line:column positions.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/result.h"
#include "syntax/token.h"

namespace fb::syntax {

struct SourcePos {
  uint32_t line = 0;  // from 1; 0 for the call site
  uint32_t col = 0;   // from 1, in characters (UTF-8 code points)
};

struct SpanTable {
  struct Entry {
    SourcePos start, end;   // end is one past the last character
    uint32_t lo = 0, hi = 0;  // byte offsets into the source
  };
  std::vector<Entry> entries{Entry{}};  // id 0: the call site
  Span add(Entry e) {
    entries.push_back(e);
    return static_cast<Span>(entries.size() - 1);
  }
  const Entry& operator[](Span s) const {
    s = location_of(s);
    return entries[s < entries.size() ? s : 0];
  }
};

// Lexes `src`, which must outlive the tokens (their text points into it).
// Doc comments become `#[doc = "..."]` / `#![doc = "..."]` attributes whose
// tokens all carry the comment's span. A lexing error carries the span of
// the offending position, which has an entry in `spans`.
Result<TokenStream> lex(std::string_view src, SpanTable& spans);

}  // namespace fb::syntax
