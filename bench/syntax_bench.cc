// Lexing and parsing throughput over generated Rust source of 256 KiB to
// 2 MiB: bytes per second should stay flat as the size grows (linear cost).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "parse/parse.h"
#include "tokens/lexer.h"

namespace {

using fb::tokens::SpanTable;
using fb::tokens::Token;
using fb::tokens::TokenStream;

// Items of the shapes a derive sees, with comments, doc comments, literals,
// generics and where clauses, repeated up to `bytes`.
std::string source(size_t bytes) {
  std::string s;
  // The size is tested only before a round, so the text ends with a whole struct and enum pair and
  // runs past `bytes` by less than one pair. The number in each name keeps the items distinct.
  for (size_t i = 0; s.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    s += "/// Errors of stage " + n + ".\n";
    s += "#[derive(Debug, Error)]\n#[error(\"stage " + n + " failed: {path:?} at {line} ({}%)\", .ratio * 100.0)]\n";
    s += "pub struct Stage" + n + "<'a, T: Clone + 'a, const N: usize = 4> where T: std::fmt::Debug, {\n";
    s += "    path: std::path::PathBuf, // where\n    line: u32,\n    ratio: f64,\n";
    s += "    #[source] source: Box<dyn std::error::Error + Send + Sync + 'static>,\n";
    s += "    items: &'a [T; N], map: std::collections::HashMap<String, Vec<Option<T>>>,\n";
    s += "    f: fn(&'a str) -> Result<u8, ()>, t: (u8, i64, [char; 2]),\n}\n\n";
    s += "/* block /* nested */ comment */\n#[derive(Error, Debug)]\npub enum Kind" + n + " {\n";
    s += "    #[error(\"bad byte {0:#04x}\")] Bad(u8),\n    #[error(transparent)] Io(#[from] std::io::Error),\n";
    s += "    #[error(\"raw {}\", r#\"x\"y\"#)] Raw { r#type: &'static str, value: i128 },\n    Unit = 0x1F_u8 as isize,\n}\n\n";
  }
  return s;
}

// Top-level items: runs of trees ending in a brace group or `;`.
std::vector<TokenStream> items(const TokenStream& s) {
  std::vector<TokenStream> out;
  const Token* start = s.data();
  const Token* end = s.data() + s.size();
  // Stepping by whole trees keeps the walk at the top level: the `;` inside `[T; N]` lies in a
  // bracket group within the struct's braces and ends nothing. Attributes are passed as `#` and a
  // bracket group, so they stay with the item that follows. Each round of source() thus gives two
  // items. Tokens after the last terminator would be dropped.
  for (const Token* t = start; t < end; t = fb::tokens::next_tree(t)) {
    if (t->is_group(fb::tokens::Delim::Brace) || t->is_punct(';')) {
      out.emplace_back(start, fb::tokens::next_tree(t));
      start = fb::tokens::next_tree(t);
    }
  }
  return out;
}

void BM_Lex(benchmark::State& state) {
  std::string src = source(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A new table for each pass keeps spans from piling up across iterations; its setup and
    // teardown count in the time.
    SpanTable spans;
    auto tokens = fb::tokens::lex(src, spans);
    if (!tokens.ok()) {
      state.SkipWithError("lex failed");
      break;
    }
    benchmark::DoNotOptimize(tokens->data());
  }
  // Uses the real length of the text, which is a little over the requested range.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

void BM_Parse(benchmark::State& state) {
  std::string src = source(static_cast<size_t>(state.range(0)));
  SpanTable spans;
  auto tokens = fb::tokens::lex(src, spans);
  if (!tokens.ok()) {
    state.SkipWithError("lex failed");
    return;
  }
  // Lexing and splitting are done before the loop, so only parsing is timed.
  std::vector<TokenStream> parts = items(*tokens);
  bool failed = false;
  for (auto _ : state) {
    for (const TokenStream& item : parts) {
      auto node = fb::parse::parse_derive_input(item);
      if (!node.ok()) {
        state.SkipWithError(std::string(node.error().message).c_str());
        // The break below leaves only the loop over items; the flag ends the benchmark loop too.
        failed = true;
        break;
      }
      benchmark::DoNotOptimize(node->ident);
    }
    if (failed) break;
  }
  // The rate is in bytes of source text, though the loop starts from tokens, so it can be set
  // beside that of BM_Lex.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
  state.counters["items"] = static_cast<double>(parts.size());
}

// Doubling from 256 KiB to 2 MiB gives four sizes: 256 KiB, 512 KiB, 1 MiB and 2 MiB.
BENCHMARK(BM_Lex)->RangeMultiplier(2)->Range(256 << 10, 2 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->RangeMultiplier(2)->Range(256 << 10, 2 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
