// Cost of one expansion: parse the item, build and validate the model,
// generate the impls. Inputs are lexed once, outside the timed loop, as the
// bridge hands the engine ready-made token trees.
//
// CMake builds it twice, derive_bench_O0 and derive_bench_O2, each with the
// engine's sources compiled in at that level; FB_BENCH_LEVEL names it in the
// report's context ("engine_level"). bench/derive-levels.sh runs both.
#include <benchmark/benchmark.h>

#include <string>

#include "core/context.h"
#include "driver/expand.h"
#include "tokens/lexer.h"

#ifndef FB_BENCH_LEVEL
#define FB_BENCH_LEVEL "unknown"
#endif

namespace {

// Before main: the context is printed once the benchmarks start.
[[maybe_unused]] const bool kLevelInContext = (benchmark::AddCustomContext("engine_level", FB_BENCH_LEVEL), true);

using fb::tokens::SpanTable;
using fb::tokens::TokenStream;

constexpr const char* kStruct = R"(
#[error("failed to read {path}: {0:?}", code = 7)]
pub struct ReadError { path: String, #[source] source: std::io::Error, backtrace: std::backtrace::Backtrace }
)";

constexpr const char* kGenericEnum = R"(
pub enum DataError<T, E: Clone> where T: Copy {
    #[error("bad value {0:?} at {1:#x}")] Bad(T, u32),
    #[error(transparent)] Io(#[from] std::io::Error),
    #[error("wrapped {inner}")] Wrapped { #[source] inner: E, backtrace: std::backtrace::Backtrace },
    #[error("limit {}", .limit * 2 + f(|a, b| a + b, [1, 2]))] Limit { limit: u64 },
    #[error("unit")] Unit,
}
)";

std::string big_enum(int variants) {
  std::string s = "pub enum Big {\n";
  for (int i = 0; i < variants; ++i) {
    std::string n = std::to_string(i);
    s += "  #[error(\"variant " + n + " with {code} and {0:?}\")] V" + n + "(u32, #[source] std::io::Error, u64),\n";
  }
  return s + "}\n";
}

void run(benchmark::State& state, const std::string& src) {
  SpanTable spans;
  auto tokens = fb::tokens::lex(src, spans);
  if (!tokens.ok()) {
    state.SkipWithError("lex failed");
    return;
  }
  size_t out_tokens = 0;
  for (auto _ : state) {
    fb::core::Ctx ctx;
    TokenStream out = fb::driver::derive_error(ctx, *tokens);
    out_tokens = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["in_tokens"] = static_cast<double>(tokens->size());
  state.counters["out_tokens"] = static_cast<double>(out_tokens);
  state.SetItemsProcessed(state.iterations());
}

// A struct of 20 fields and a message that names two of them.
std::string record20() {
  std::string s = "#[error(\"record {field_1} failed at {field_7:#x}\")]\npub struct Record {\n";
  for (int i = 1; i <= 20; ++i) s += "    field_" + std::to_string(i) + ": u32,\n";
  return s + "}\n";
}

void BM_Struct(benchmark::State& s) { run(s, kStruct); }
void BM_Record20(benchmark::State& s) { run(s, record20()); }
void BM_GenericEnum(benchmark::State& s) { run(s, kGenericEnum); }
void BM_BigEnum(benchmark::State& s) { run(s, big_enum(static_cast<int>(s.range(0)))); }

BENCHMARK(BM_Struct);
BENCHMARK(BM_Record20);
BENCHMARK(BM_GenericEnum);
BENCHMARK(BM_BigEnum)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
