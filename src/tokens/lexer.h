// Rust source text to token trees, for tests and for the expand tool.
// Spans are recorded in a SpanTable with line:column positions.
#pragma once

#include "base/arena.h"
#include "core/error.h"
#include "tokens/token.h"

namespace fb::tokens {

struct SourcePos {
  uint32_t line = 0;  // from 1; 0 for the call site
  uint32_t col = 0;   // from 1, in characters (UTF-8 code points)
};

// Positions of the spans a lexer made, and the text of the literals it
// wrote for doc comments.
struct SpanTable {
  SpanTable() { entries.push_back(Entry{}); }  // id 0: the call site
  SpanTable(const SpanTable&) = delete;
  SpanTable& operator=(const SpanTable&) = delete;

  struct Entry {
    SourcePos start, end;   // end is one past the last character
    uint32_t lo = 0, hi = 0;  // byte offsets into the source
  };
  Vec<Entry> entries;
  Arena text;
  core::Span add(Entry e) {
    entries.push_back(e);
    return static_cast<core::Span>(entries.size() - 1);
  }
  // The entry of an input span; derived and unknown ids give the call
  // site's (map a derived id with Ctx::location_of first).
  const Entry& operator[](core::Span s) const {
    return entries[s < entries.size() ? s : 0];
  }
};

// Lexes `src`, which must outlive the tokens (their text points into it).
// Doc comments become `#[doc = "..."]` / `#![doc = "..."]` attributes whose
// tokens all carry the comment's span. A lexing error carries the span of
// the offending position, which has an entry in `spans`. The grammar is
// the 2021 edition's; with `before_2021`, that of 2015 and 2018, where an
// identifier may run into `#`, `"` or `'` (`quote!{ #a#b }`) and `c"..."`
// is an identifier and a string.
core::Result<TokenStream> lex(Str src, SpanTable& spans, bool before_2021 = false);

}  // namespace fb::tokens
