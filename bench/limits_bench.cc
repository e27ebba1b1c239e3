// Time of one expansion against the size of the input, for the large
// inputs of tests/limits (whose build.rs writes them for the compiler): a
// long format string, many placeholders in one string, an enum of many
// variants, a struct of many fields. Each size doubles the last and
// Google Benchmark fits the growth (`_BigO`, `_RMS`): linear is what the
// engine must keep.
//
// One run is what the macro does in the compiler: the C entry point
// decodes the token records, expands, and encodes its output; the input is
// lexed and encoded once, outside the timed loop. CMake builds it as
// limits_bench_O0, with the engine's sources compiled in at -O0, the level
// of a user's build. bench/limits.sh runs it and times the compiler on the
// same cases.
#include <benchmark/benchmark.h>

#include <string>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "core/context.h"
#include "tokens/lexer.h"

namespace {

// A format string of about `bytes` bytes: text with escapes and doubled
// braces, three placeholders in every 120 bytes or so.
std::string message(int64_t bytes) {
  std::string lit = "{} leads; then the chunks.\\n";
  for (int k = 0; static_cast<int64_t>(lit.size()) < bytes; ++k) {
    lit += "chunk " + std::to_string(k) +
           ": ordinary text, a tab\\there, \\\"quoted\\\", a backslash \\\\ and {{braces}} {{}} "
           "{name} owes {code:>8} {{{code:#x}}}\\n";
    if (k % 16 == 0) lit += "\\u{e9}\\x41\\r\\\n        \\'";
  }
  return "#[error(\"" + lit + "\", .name.len())]\npub struct BigMessage { pub name: String, pub code: u32 }\n";
}

// `n` placeholders of eight forms over named fields, one of them an
// explicit named argument.
std::string named_placeholders(int64_t n) {
  static const char* const kForms[] = {"{alpha}",    "{beta:?}",  "{gamma:>8}", "{delta:+}",
                                       "{alpha:#x}", "{beta:<6}", "{extra}",    "{gamma:^5}"};
  std::string lit;
  for (int64_t i = 0; i < n; ++i) {
    lit += kForms[i % 8];
    lit += i % 100 == 99 ? "{{}}\\n" : ",";
  }
  return "#[error(\"" + lit +
         "\", extra = .alpha * 2)]\n"
         "pub struct Many { pub alpha: u32, pub beta: &'static str, pub gamma: u64, pub delta: i32 }\n";
}

// `n` placeholders by position in a tuple struct.
std::string tuple_placeholders(int64_t n) {
  static const char* const kForms[] = {"{0}", "{1:?}", "{0:>5}", "{1}"};
  std::string lit;
  for (int64_t i = 0; i < n; ++i) {
    lit += kForms[i % 4];
    lit += " ";
  }
  return "#[error(\"" + lit + "\")]\npub struct ManyTuple(pub u32, pub &'static str);\n";
}

// `n` variants: eight `#[from]` ones of distinct source types, a
// transparent one, then units, tuples and named variants, with explicit and
// implicit sources and a field name of their own.
std::string variants(int64_t n) {
  std::string s = "pub enum Wide {\n";
  for (int64_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (i < 8) {
      s += "#[error(\"from " + k + ": {0}\")] From" + k + "(#[from] Src" + k + "),\n";
      continue;
    }
    if (i == 8) {
      s += "#[error(transparent)] Transparent" + k + "(Leaf),\n";
      continue;
    }
    switch (i % 8) {
      case 0: s += "#[error(\"unit " + k + "\")] V" + k + ",\n"; break;
      case 1: s += "#[error(\"tuple " + k + ": {0}\")] V" + k + "(u32),\n"; break;
      case 2: s += "#[error(\"named " + k + ": {name} #{code:>6}\")] V" + k + " { code: u32, name: String },\n"; break;
      case 3: s += "#[error(\"sourced " + k + " ({1})\")] V" + k + "(#[source] Leaf, u32),\n"; break;
      case 4: s += "#[error(\"implicit source " + k + ": {source}\")] V" + k + " { source: Leaf },\n"; break;
      case 5: s += "#[error(\"{1:?} before {0:#x}\")] V" + k + "(u32, i64),\n"; break;
      case 6: s += "#[error(\"own field f" + k + "={f" + k + "}\")] V" + k + " { f" + k + ": u8 },\n"; break;
      default: s += "#[error(\"unit {{" + k + "}}\")] V" + k + ",\n"; break;
    }
  }
  return s + "}\n";
}

// A generic struct of `n` named fields, every 1000th from the 500th of the
// type parameter's type, one `#[source]`; the message names five of them.
std::string fields(int64_t n) {
  const int64_t cause = n / 2, mid = n / 3, last = n - 1;
  std::string s = "#[error(\"broad {f0} {f" + std::to_string(mid) + ":?} {f" + std::to_string(last) +
                  ":>6} {f500} via {cause}\")]\npub struct Broad<T> {\n";
  for (int64_t i = 0; i < n; ++i) {
    if (i == cause) {
      s += "    #[source]\n    pub cause: Leaf,\n";
    } else {
      s += "    pub f" + std::to_string(i) + (i % 1000 == 500 ? ": T,\n" : ": u32,\n");
    }
  }
  return s + "}\n";
}

// A struct of `n` named fields whose message names each of them once, half
// of them of the type parameter's type (every lookup by name, every
// argument of its own, a bound from every other field).
std::string fields_all_named(int64_t n) {
  std::string lit, decl;
  for (int64_t i = 0; i < n; ++i) {
    const std::string f = "f" + std::to_string(i);
    lit += "{" + f + (i % 3 == 0 ? ":?} " : "} ");
    decl += "    pub " + f + (i % 2 == 0 ? ": T,\n" : ": u32,\n");
  }
  return "#[error(\"" + lit + "\")]\npub struct Named<T> {\n" + decl + "}\n";
}

void run(benchmark::State& state, const std::string& src) {
  fb::tokens::SpanTable spans;
  auto tokens = fb::tokens::lex(src, spans);
  if (!tokens.ok()) {
    state.SkipWithError("lex failed");
    return;
  }
  fb::core::Ctx ctx;
  fb_output encoded{};
  fb::String error;
  if (!fb::abi::encode(ctx, *tokens, fb_input{}, encoded, error)) {
    state.SkipWithError("encode failed");
    return;
  }
  const fb_input in{encoded.tokens, encoded.token_count, encoded.text, encoded.text_len};
  const size_t in_tokens = encoded.token_count;
  size_t out_tokens = 0;
  for (auto _ : state) {
    fb_output out{};
    if (fb_derive_error(&in, &out) != 0) {
      state.SkipWithError("the expansion failed");
      fb_output_free(&out);
      break;
    }
    out_tokens = out.token_count;
    fb_output_free(&out);
  }
  fb_output_free(&encoded);
  state.SetComplexityN(state.range(0));
  state.counters["in_tokens"] = static_cast<double>(in_tokens);
  state.counters["out_tokens"] = static_cast<double>(out_tokens);
}

void BM_MessageBytes(benchmark::State& s) { run(s, message(s.range(0))); }
void BM_NamedPlaceholders(benchmark::State& s) { run(s, named_placeholders(s.range(0))); }
void BM_TuplePlaceholders(benchmark::State& s) { run(s, tuple_placeholders(s.range(0))); }
void BM_Variants(benchmark::State& s) { run(s, variants(s.range(0))); }
void BM_Fields(benchmark::State& s) { run(s, fields(s.range(0))); }
void BM_FieldsAllNamed(benchmark::State& s) { run(s, fields_all_named(s.range(0))); }

// From an eighth of the size tests/limits compiles to twice that size,
// each size twice the last.
template <int64_t Base>
void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n = Base / 8; n <= Base * 2; n *= 2) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_MessageBytes)->Apply(sizes<1 << 20>);
BENCHMARK(BM_NamedPlaceholders)->Apply(sizes<100000>);
BENCHMARK(BM_TuplePlaceholders)->Apply(sizes<100000>);
BENCHMARK(BM_Variants)->Apply(sizes<20000>);
BENCHMARK(BM_Fields)->Apply(sizes<20000>);
BENCHMARK(BM_FieldsAllNamed)->Apply(sizes<20000>);
BENCHMARK(BM_FieldsAllNamed)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace
