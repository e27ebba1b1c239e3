// Test helpers: Rust text to a parsed item (kept alive with its tokens) and
// readable renderings of spans and errors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "../../fuzz/fragments.h"
#include "core/context.h"
#include "core/error.h"
#include "emit/printer.h"
#include "model/ast.h"
#include "parse/parse.h"
#include "tokens/lexer.h"
#include "valid/valid.h"

using fb::model::Input;
using fb::valid::validate;

namespace fb::testing {

// Owns the source, its tokens, the tree that points into them and the
// expansion context that model building and code generation write into.
struct Parsed {
  std::string src;
  tokens::SpanTable spans;
  tokens::TokenStream tokens;
  parse::DeriveInput item;
  // Scratch state of the steps run on the item (generated text, derived
  // spans); mutable so that helpers taking a const Parsed can run them.
  mutable core::Ctx ctx;

  // "line:col" of the start of `s` (a derived span at its location).
  std::string at(core::Span s) const {
    const auto& e = spans[ctx.location_of(s)];
    return std::to_string(e.start.line) + ":" + std::to_string(e.start.col);
  }
  // The source text from the start of `start` to the end of `end`.
  std::string text(core::Span start, core::Span end) const {
    uint32_t lo = spans[ctx.location_of(start)].lo, hi = spans[ctx.location_of(end)].hi;
    return hi >= lo ? src.substr(lo, hi - lo) : std::string();
  }
  // "message @ line:col [covered source text]".
  std::string describe(const core::Error& e) const {
    return std::string(e.message) + " @ " + at(e.start) + " [" + text(e.start, e.end) + "]";
  }
};

// Lexes and parses `src` as a derive input, `$(...)` in it standing for a
// macro fragment's invisible group (fuzz/fragments.h); a failure is a test
// failure and leaves the item empty.
inline std::unique_ptr<Parsed> parse_item(std::string_view src) {
  auto p = std::make_unique<Parsed>();
  p->src = std::string(src);
  core::Result<tokens::TokenStream> tokens = tokens::lex(p->src, p->spans);
  if (!tokens.ok()) {
    ADD_FAILURE() << "lex: " << std::string(tokens.error().message) << " in " << src;
    return p;
  }
  p->tokens = fuzz::fragments(*tokens);
  core::Result<parse::DeriveInput> item = parse::parse_derive_input(p->tokens);
  if (!item.ok()) {
    ADD_FAILURE() << "parse: " << p->describe(item.error()) << " in " << src;
    return p;
  }
  p->item = std::move(*item);
  return p;
}

// Model construction followed by validation, as the driver runs them:
// "ok" or the first error described.
inline std::string check(const Parsed& p) {
  if (!p.item.ident) return "no item";
  core::Result<Input> input = Input::from_syntax(p.ctx, p.item);
  if (!input.ok()) return p.describe(input.error());
  core::Status st = validate(*input);
  if (!st.ok()) return p.describe(st.error());
  return "ok";
}

}  // namespace fb::testing
