// Fuzz target for the lexer and the literal helpers. scripts/fuzz.sh builds
// and runs it with the other targets (`bash scripts/fuzz.sh -t lex_fuzz 60`
// for this one alone); CMake builds it without libFuzzer as lex_fuzz_replay,
// which ctest runs over the seeds and fuzz/regressions/lex_fuzz/. The seeds
// are tests/golden/*.rs and tests/ui/*.rs as they are, which both read from
// this line:
// seed prefix: none
//
// Beyond not crashing, it checks what must hold for every input: groups
// nest within their parents, every span id has an entry whose bytes are the
// token's text, every string literal that lexes has a value, printed
// tokens lex back to the same trees, and any bytes survive value -> literal
// -> value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "emit/printer.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"

using namespace fb::core;
using namespace fb::tokens;
using namespace fb::emit;
using fb::core::Result;

namespace {

#define check(ok)                                                \
  do {                                                           \
    if (!(ok)) {                                                 \
      std::fprintf(stderr, "check failed at line %d\n", __LINE__); \
      std::abort();                                              \
    }                                                            \
  } while (0)

void check_stream(std::string_view src, const TokenStream& s, const SpanTable& spans) {
  std::vector<size_t> ends{s.size()};
  for (size_t i = 0; i < s.size(); ++i) {
    while (ends.back() == i) ends.pop_back();
    const Token& t = s[i];
    check(t.span < spans.entries.size());
    const SpanTable::Entry& e = spans[t.span];
    check(e.lo <= e.hi && e.hi <= src.size());
    bool in_src = !t.text.empty() && t.text.data() >= src.data() && t.text.data() + t.text.size() <= src.data() + src.size();
    if (t.is_literal() && in_src) check(src.substr(e.lo, e.hi - e.lo) == t.text);
    if (t.is_group()) {
      check(t.open < spans.entries.size() && t.close < spans.entries.size());
      check(i + 1 + t.len <= ends.back());
      ends.push_back(i + 1 + t.len);
    }
    if (t.is_literal() && (t.lit == LitKind::Str || t.lit == LitKind::RawStr)) check(str_value(t).ok());
    if (t.is_literal() && t.lit == LitKind::Int) (void)parse_index(t);
    if (t.is_literal() && t.lit == LitKind::Float) {
      std::string_view text(t.text);
      size_t dot = text.find('.');
      (void)parse_index_text(text.substr(0, dot), t.span);
      if (dot != std::string_view::npos) (void)parse_index_text(text.substr(dot + 1), t.span);
    }
  }
}

// Equal but for spacing, which the printer does not keep exactly.
bool same_trees(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || x.text != y.text || x.len != y.len || x.raw != y.raw) return false;
    if (x.is_group() && x.delim != y.delim) return false;
    if (x.is_literal() && (x.lit != y.lit || x.suffix != y.suffix)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);

  Ctx ctx;
  Token made = make_str_literal(ctx, src, 1);
  auto back = str_value(made);
  check(back.ok() && *back == src);

  SpanTable spans;
  auto r = lex(src, spans);
  if (!r.ok()) {
    check(r.error().start < spans.entries.size() && r.error().end < spans.entries.size());
  } else {
    check_stream(src, *r, spans);
    std::string printed(print(*r));
    SpanTable spans2;
    auto again = lex(printed, spans2);
    check(again.ok());
    check_stream(printed, *again, spans2);
    check(same_trees(*r, *again));
  }
  return 0;
}
