/*
 * Lexes Rust source into a token stream and a span table, finds the items in it, runs the error
 * derive on them and gathers the results as text. One route calls the derive directly and prints
 * its code, another goes through the C entry point and dumps the raw records, and a third counts
 * what parses and can compare two expansions of an item. The span table lives for the whole run
 * and turns spans into lines and columns; spans made during an expansion also need that item's
 * context. A lexing failure ends the run, while a failure in one item leaves the others to be
 * processed.
 */
#include "expand_text.h"

#include <string>
#include <string_view>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "core/context.h"
#include "driver/expand.h"
#include "emit/printer.h"
#include "find_items.h"
#include "fragment_wrap.h"
#include "../fuzz/fragments.h"
#include "parse/parse.h"
#include "print_items.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/token.h"

// Driving the engine: lexing, the derive, and reading what it made. Every
// call into the engine is in this file; what leaves it is std text and
// positions.

namespace fb::tool {
namespace {

using fb::core::Span;
using fb::tokens::Delim;
using fb::tokens::Token;
using fb::tokens::SpanTable;
using fb::tokens::TokenStream;

// With a null `ctx` the spans index the table directly, which suits tokens straight from the
// lexer. Spans from an expansion may be derived, so they go through `location_of` first. The range
// runs from the start of `first` to the end of `last`.
Range range_of(const SpanTable& spans, const fb::core::Ctx* ctx, Span first, Span last) {
  const SpanTable::Entry& s = spans[ctx ? ctx->location_of(first) : first];
  const SpanTable::Entry& e = spans[ctx ? ctx->location_of(last) : last];
  return Range{Pos{s.start.line, s.start.col}, Pos{e.end.line, e.end.col}};
}

struct Reported {
  std::string message;
  Range at;
};

// `::core::compile_error! { "message" }` at the top level of the output.
// Derived spans are read here, while the expansion's context lives.
std::vector<Reported> compile_errors(const TokenStream& out, const SpanTable& spans, const fb::core::Ctx& ctx) {
  std::vector<Reported> found;
  const Token* b = out.data();
  const Token* e = b + out.size();
  // `next_tree` steps over a whole group at once, so a compile_error! nested in a generated body
  // is not matched.
  for (const Token* t = b; t < e; t = next_tree(t)) {
    // The pattern reads t[0] to t[8]; with fewer than nine tokens left no later start can match
    // either, so the walk stops.
    if (e - t < 9) break;
    // Groups are stored flat, with the contents right after the group token: t[7] is the brace and
    // t[8] its first token, which `len >= 1` ensures is inside it.
    if (t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") && t[3].is_punct(':') &&
        t[4].is_punct(':') && t[5].is_ident("compile_error") && t[6].is_punct('!') && t[7].is_group(Delim::Brace) &&
        t[7].len >= 1 && t[8].is_literal()) {
      fb::core::Result<fb::String> value = fb::tokens::str_value(t[8]);
      // A literal that cannot be decoded as a string is shown as its source text, so the error is
      // still reported.
      found.push_back(Reported{value.ok() ? std::string(*value) : std::string(t[8].text),
                               range_of(spans, &ctx, t[0].span, t[7].span)});
    }
  }
  return found;
}

// `"TEXT"` with `"`, `\` and bytes outside printable ASCII as \xNN.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    // Plain char may be signed; without the cast a byte such as 0xc3 could be negative and its
    // shifted value would index outside kHex. As it is, 0xc3 gives \xc3 and a newline gives \x0a.
    const unsigned char c = static_cast<unsigned char>(ch);
    // These two get a backslash in front instead of a hex escape: `"` becomes `\"`.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string span_text(uint32_t id) {
  // Tested before the derived bit, so this value is named whatever bits it has set. After that, an
  // id with the derived mark and index 3 gives `d3`, and a plain 3 gives `3`.
  if (id == fb::core::kMixedSite) return "mixed";
  if ((id & fb::core::kDerivedSpan) == 0) return std::to_string(id);
  std::string text = "d";
  text += std::to_string(id & ~fb::core::kDerivedSpan);
  return text;
}

std::string kind_text(uint32_t kind) {
  switch (kind) {
    case FB_IDENT: return "ident";
    case FB_PUNCT: return "punct";
    case FB_LITERAL: return "literal";
    case FB_GROUP: return "group";
    default: return std::to_string(kind);
  }
}

// The records of one output, as expand_records shows them.
void append_records(std::string& out, const fb_output& o) {
  // An output with an error is shown as that one line; its token, derived and part arrays are not
  // looked at.
  if (o.error) {
    out += "  error ";
    append_quoted(out, std::string_view(o.error, o.error_len));
    out += '\n';
    return;
  }
  for (size_t i = 0; i < o.token_count; ++i) {
    const fb_token& r = o.tokens[i];
    out += "  " + std::to_string(i) + " kind=" + kind_text(r.kind) + " flags=" + std::to_string(r.flags) +
           " delim=" + std::to_string(r.delim) + " len=" + std::to_string(r.len) + " span=" + span_text(r.span) +
           " open=" + span_text(r.open) + " close=" + span_text(r.close) +
           " origin=" + (r.origin == FB_NO_ORIGIN ? std::string("-") : std::to_string(r.origin)) +
           " text=" + std::to_string(r.text_start) + ":" + std::to_string(r.text_len) + " ";
    // The encoder keeps texts inside the buffer; a record that does not is
    // shown without its text rather than read past the end.
    if (r.text_start <= o.text_len && r.text_len <= o.text_len - r.text_start) {
      append_quoted(out, std::string_view(o.text + r.text_start, r.text_len));
    } else {
      out += "<out of range>";
    }
    out += '\n';
  }
  // `derived` is a flat array of pairs, so `d3` in a record refers to elements 6 and 7.
  for (size_t i = 0; i < o.derived_count; ++i)
    out += "  derived " + std::to_string(i) + " resolve=" + span_text(o.derived[2 * i]) +
           " at=" + span_text(o.derived[2 * i + 1]) + "\n";
  // `parts` is flat too, three numbers to an entry: part 2 is read from elements 6, 7 and 8, the
  // first of them printed as a derived index.
  for (size_t i = 0; i < o.part_count; ++i)
    out += "  part d" + std::to_string(o.parts[3 * i]) + " bytes=" + std::to_string(o.parts[3 * i + 1]) + ":" +
           std::to_string(o.parts[3 * i + 2]) + "\n";
}

// Lexes `src` into `tokens`; on failure fills `result` as expand_source does.
bool lex_source(const std::string& file, std::string_view src, SpanTable& spans, TokenStream& tokens,
                Expansion& result, bool fragment_groups) {
  fb::core::Result<TokenStream> lexed = fb::tokens::lex(src, spans);
  if (!lexed.ok()) {
    // No expansion exists yet, hence the null context; both ends of the range come from the
    // error's start span.
    result.diagnostics = render_error(file, src, std::string(lexed.error().message),
                                      range_of(spans, nullptr, lexed.error().start, lexed.error().start));
    result.status = 2;
    return false;
  }
  tokens = fragment_groups ? fuzz::fragments(*lexed) : fb::move(*lexed);
  return true;
}

}  // namespace

Expansion expand_records(const std::string& file, std::string_view src, uint32_t options, bool fragment_groups) {
  Expansion result;
  SpanTable spans;
  TokenStream tokens;
  if (!lex_source(file, src, spans, tokens, result, fragment_groups)) return result;
  size_t n = 0;
  for (const Found& found : find_items(tokens)) {
    // `path_first` is set only for an item with a derive naming Error. Items collected regardless
    // of their attributes may have it null, so they must not reach this line.
    const SpanTable::Entry& at = spans[found.path_first->span];
    // The number is raised before encoding, so an item that cannot be encoded still uses one up.
    result.text += "item " + std::to_string(++n) + " " + file + ":" + std::to_string(at.start.line) + ":" +
                   std::to_string(at.start.col) + ": ";
    // The input records as the bridge writes them: texts in order, no
    // origins (encoding against an empty input names none).
    fb_output in{};
    fb::String problem;
    fb::core::Ctx no_spans;
    if (!fb::abi::encode(no_spans, item_tokens(found), fb_input{}, in, problem)) {
      result.text += "the input cannot be encoded: " + std::string(problem) + "\n";
      result.status = 1;
      continue;
    }
    // `input` only borrows the arrays of `in`, so `in` must stay allocated until the derive has
    // returned.
    const fb_input input{in.tokens, in.token_count, in.text, in.text_len};
    fb_output out{};
    const int status = fb_derive_error_with(&input, options, &out);
    result.text += "status " + std::to_string(status) + ", " + std::to_string(out.token_count) + " records, " +
                   std::to_string(out.text_len) + " text bytes, " + std::to_string(out.derived_count) +
                   " derived\n";
    // This copies what it shows into the result, so it has to run before `out` is freed.
    append_records(result.text, out);
    if (status != 0) result.status = 1;
    fb_output_free(&out);
    fb_output_free(&in);
  }
  return result;
}

Expansion expand_source(const std::string& file, std::string_view src, uint32_t options, bool fragment_groups) {
  Expansion result;
  SpanTable spans;
  TokenStream tokens;
  if (!lex_source(file, src, spans, tokens, result, fragment_groups)) return result;
  ItemPrinter printer(result.text);
  for (const Found& found : find_items(tokens)) {
    // An error at the call site is shown on the derive's path, as rustc does.
    const Range derive = range_of(spans, nullptr, found.path_first->span, found.path_last->span);
    const TokenStream item = item_tokens(found);
    fb::core::Options engine_options;
    fb::abi::decode_options(options, engine_options);
    // A new context for each item keeps a failure, and the spans derived on the way, from carrying
    // over to the next.
    fb::core::Ctx ctx(engine_options);
    TokenStream out = fb::driver::derive_error(ctx, item);
    // After an internal error `out` is neither searched nor printed; the item adds a diagnostic
    // and no text.
    if (ctx.failed()) {
      result.diagnostics += render_error(file, src, std::string(ctx.failure()), derive);
      result.status = 1;
      continue;
    }
    for (Reported& r : compile_errors(out, spans, ctx)) {
      if (r.at.start.line == 0 || r.at.end.line == 0) r.at = derive;
      result.diagnostics += render_error(file, src, r.message, r.at);
      result.status = 1;
    }
    // Output holding a compile_error! is printed as well, so an item can add both text and
    // diagnostics.
    printer.items(out);
  }
  return result;
}

namespace {

// The printed expansion that `ctx` and `out` hold, with its invisible groups
// removed, or the internal error it ended in.
std::string expansion_text(const fb::core::Ctx& ctx, const TokenStream& out) {
  // The failure becomes ordinary text, so two expansions that fail with the same message compare
  // equal.
  if (ctx.failed()) return "internal error: " + std::string(ctx.failure());
  return std::string(fb::emit::print(without_invisible_groups(out)));
}

// Where two texts part, with a little of each from a bit before.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  // For texts that part at 100, both excerpts start at 60 and show 40 shared characters and up to
  // 60 more. Below 40 the start is 0, as the unsigned subtraction would wrap. `from` never exceeds
  // either length, so `substr` cannot throw even when one text is a prefix of the other.
  const size_t from = at > 40 ? at - 40 : 0;
  return "written out: ..." + a.substr(from, 100) + "\n  from fragments: ..." + b.substr(from, 100);
}

}  // namespace

ParseCheck parse_items(const std::string& file, std::string_view src, bool before_2021, bool in_macros,
                       FragmentCheck* fragments) {
  ParseCheck check;
  SpanTable spans;
  TokenStream tokens;
  // Captures `spans` by reference and reads it when called, so it can be defined before the lexer
  // fills the table.
  auto place = [&](Span at) {
    const SpanTable::Entry& e = spans[at];
    return file + ":" + std::to_string(e.start.line) + ":" + std::to_string(e.start.col) + ": ";
  };
  auto refusal = [&](Span at, fb::Str message) { check.refusals += place(at) + std::string(message) + "\n"; };
  fb::core::Result<TokenStream> lexed = fb::tokens::lex(src, spans, before_2021);
  if (!lexed.ok()) {
    check.lexed = false;
    refusal(lexed.error().start, lexed.error().message);
    return check;
  }
  tokens = fb::move(*lexed);
  for (const Found& found : find_items(tokens, true, in_macros)) {
    TokenStream item;
    // Copies the item whole, derive attributes included, unlike `item_tokens`, which drops those
    // naming Error.
    fb::tokens::append(item, {found.begin, found.end});
    fb::core::Result<fb::parse::DeriveInput> parsed = fb::parse::parse_derive_input(item);
    if (!parsed.ok()) {
      ++check.refused;
      // The end of the input has the call site's span: the item's last token
      // stands for it.
      Span at = parsed.error().start;
      // The item holds at least its keyword, so `back()` has a token to return.
      if (at == fb::core::kCallSite) at = item.back().span;
      refusal(at, parsed.error().message);
      continue;
    }
    switch (parsed->data) {
      case fb::parse::DeriveInput::Data::Struct: ++check.structs; break;
      case fb::parse::DeriveInput::Data::Enum: ++check.enums; break;
      case fb::parse::DeriveInput::Data::Union: ++check.unions; break;
    }
    fb::core::Ctx ctx;
    const TokenStream out = fb::driver::derive_error(ctx, item);
    if (ctx.failed()) {
      // Counted apart from `refused`, though the line goes into the same text. The item has
      // parsed, so it stays in its kind's count and still goes on to the fragment comparison.
      ++check.internal;
      refusal(item[0].span, "internal error: " + fb::String(ctx.failure()));
    }
    if (fragments == nullptr) continue;
    ++fragments->items;
    size_t groups = 0;
    const TokenStream wrapped = wrap_fragments(item, *parsed, &groups);
    fragments->groups += groups;
    // The second expansion gets its own context, because each output is printed together with the
    // failure state of the context that made it.
    fb::core::Ctx wrapped_ctx;
    const TokenStream wrapped_out = fb::driver::derive_error(wrapped_ctx, wrapped);
    // Invisible groups are stripped from both expansions, so a difference in grouping alone does
    // not count.
    const std::string plain = expansion_text(ctx, out);
    const std::string from_fragments = expansion_text(wrapped_ctx, wrapped_out);
    if (plain == from_fragments) continue;
    ++fragments->differ;
    fragments->differences += place(item[0].span) + "the expansion differs from fragments\n  " +
                              first_difference(plain, from_fragments) + "\n";
  }
  return check;
}

}  // namespace fb::tool

