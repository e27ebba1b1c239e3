// The engine as the macro's build script compiles it: every source under
// src/ but the lexer (the macro gets its tokens from the compiler), in
// eight parts of about equal compile time at -O0. The build script
// compiles this file once per unit, with FB_PARTS set to the parts of that
// unit (-DFB_PARTS=3: parts 0 and 1), so 1, 2, 4 or 8 units share the
// work; alone it is the whole engine. Sources are included with -I src.
//
// The parts are balanced by what each costs to compile, not by size: a new
// source goes into the lightest part, and after larger changes the parts
// are rebalanced as docs/PERFORMANCE.md ("The idioms of the engine's code")
// describes, where the figures are. scripts/check-layers.sh checks that
// every source is in a part.
#ifndef FB_PARTS
#define FB_PARTS 255
#endif

#if FB_PARTS & 1
#include "abi/engine_abi.cc"
#include "model/input.cc"
#include "tokens/token.cc"
#include "valid/valid.cc"
#include "model/roles.cc"
#include "core/context.cc"
#endif
#if FB_PARTS & 2
#include "format/fmt.cc"
#include "model/generics.cc"
#include "tokens/escape.cc"
#include "emit/compile_error.cc"
#include "parse/parse_attr.cc"
#endif
#if FB_PARTS & 4
#include "base/base.cc"
#include "driver/expand.cc"
#include "format/fmt_args.cc"
#include "parse/parse_type.cc"
#endif
#if FB_PARTS & 8
#include "emit/builder.cc"
#include "parse/parse_path.cc"
#include "tokens/unicode_ident.cc"
#endif
#if FB_PARTS & 16
#include "parse/scan_expr.cc"
#include "parse/parse_expr.cc"
#include "codegen/expand_fallback.cc"
#include "parse/parse_item.cc"
#include "emit/printer.cc"
#endif
#if FB_PARTS & 32
#include "codegen/bounds.cc"
#include "model/attr.cc"
#include "core/error.cc"
#include "parse/tree.cc"
#include "codegen/expand_shared.cc"
#endif
#if FB_PARTS & 64
#include "codegen/expand_enum.cc"
#include "format/trait.cc"
#include "parse/cursor.cc"
#include "tokens/literal.cc"
#include "codegen/expand_struct.cc"
#endif
#if FB_PARTS & 128
#include "abi/abi_codec.cc"
#include "parse/parse_generics.cc"
#include "emit/split_generics.cc"
#endif
