// Token streams to text. The text depends only on the tokens (kinds, texts,
// spacing, delimiters), never on spans or source layout, so it also serves
// to compare types and bounds.
#pragma once

#include "base/string.h"
#include "tokens/token.h"

namespace fb::syntax {

String print(const Token* begin, const Token* end);
inline String print(const TokenStream& s) { return print(s.data(), s.data() + s.size()); }
inline String print(TokRange r) { return print(r.begin, r.end); }

}  // namespace fb::syntax
