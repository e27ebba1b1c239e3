// Placeholder until the parsers land; deleted by them.
#include "syntax/parse.h"
#include "syntax/split.h"
