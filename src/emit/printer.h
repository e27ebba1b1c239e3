// Token streams to text. The text depends only on the tokens (kinds, texts,
// spacing, delimiters), never on spans or source layout, so it also serves
// to compare types and bounds.
#pragma once

#include "base/string.h"
#include "tokens/token.h"

namespace fb::emit {

String print(tokens::TokRange trees);

}  // namespace fb::emit
