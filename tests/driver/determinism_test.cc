// The engine's output depends on its input alone: the same item gives the
// same records byte for byte whatever the heap looked like before, and
// whatever an earlier call left behind. A field the encoder forgot to set,
// a read of memory never written, an order taken from addresses, or state
// kept from one call to the next shows up here as a difference.
// (scripts/test-all.sh compares the g++ and clang++ builds the same way,
// through flubbox-expand --records.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "core/context.h"
#include "expand_text.h"
#include "fixture_files.h"
#include "tokens/lexer.h"

namespace fb {
namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Leaves the heap full of holes that hold garbage, and keeps blocks of
// assorted sizes alive, so that what the engine allocates next is neither
// fresh zeroed memory nor at the addresses of an earlier run.
class DirtyHeap {
 public:
  explicit DirtyHeap(unsigned seed) {
    unsigned x = seed * 2654435761u + 1;
    for (int i = 0; i < 3000; ++i) {
      x = x * 1103515245u + 12345u;
      const size_t n = 8 + (x >> 8) % 3000;
      void* p = std::malloc(n);
      if (p == nullptr) continue;
      std::memset(p, static_cast<int>(0xA5 ^ (x >> 24)), n);
      if (i % 2 == 0) {
        std::free(p);
      } else {
        held_.push_back(p);
      }
    }
  }
  ~DirtyHeap() {
    for (void* p : held_) std::free(p);
  }
  DirtyHeap(const DirtyHeap&) = delete;
  DirtyHeap& operator=(const DirtyHeap&) = delete;

 private:
  std::vector<void*> held_;
};

std::string records_of(const std::filesystem::path& file) {
  const tool::Expansion e = tool::expand_records(file.string(), fixtures::read_file(file));
  return e.text + "status " + std::to_string(e.status) + "\n" + e.diagnostics;
}

TEST(Determinism, RecordsDoNotDependOnHeapOrEarlierCalls) {
  const std::vector<std::filesystem::path> files = fixtures::all();
  ASSERT_GT(files.size(), 10u);
  std::vector<std::string> first;
  for (const auto& f : files) first.push_back(records_of(f));
  // Again with a dirty heap, in reverse order, so that each file follows
  // other expansions than the first time.
  DirtyHeap dirty(1);
  for (size_t i = files.size(); i-- > 0;) {
    DirtyHeap more(static_cast<unsigned>(i) + 2);
    EXPECT_EQ(first[i], records_of(files[i])) << files[i];
  }
}

// The raw records, compared as bytes: every field of every record, the text
// buffer and the derived pairs, for one item run on a clean and on a dirty
// heap.
TEST(Determinism, EncodedOutputIsTheSameBytes) {
  const std::string src =
      "#[error(\"{0} at {pos:?}: {r#type:#x} {}\", 7)]\n"
      "pub enum E<'a, T: Clone, const N: usize> where T: Default {\n"
      "  #[error(\"io\")] Io(#[from] std::io::Error, std::backtrace::Backtrace),\n"
      "  Parse { pos: T, r#type: u32, #[source] source: Box<dyn std::error::Error + 'a> },\n"
      "  #[error(transparent)] Other(T),\n"
      "}\n";
  tokens::SpanTable spans;
  core::Result<tokens::TokenStream> lexed = tokens::lex(src, spans);
  ASSERT_TRUE(lexed.ok());
  core::Ctx none;
  fb_output in{};
  String problem;
  ASSERT_TRUE(abi::encode(none, *lexed, fb_input{}, in, problem)) << std::string(problem);
  const fb_input input{in.tokens, in.token_count, in.text, in.text_len};

  auto bytes = [&] {
    fb_output out{};
    EXPECT_EQ(fb_derive_error(&input, &out), 0) << std::string(out.error, out.error_len);
    std::string b(reinterpret_cast<const char*>(out.tokens), out.token_count * sizeof(fb_token));
    b.append(out.text, out.text_len);
    b.append(reinterpret_cast<const char*>(out.derived), out.derived_count * 2 * sizeof(uint32_t));
    fb_output_free(&out);
    return b;
  };
  const std::string clean = bytes();
  ASSERT_GT(clean.size(), 100 * sizeof(fb_token));
  for (unsigned seed = 1; seed <= 3; ++seed) {
    DirtyHeap dirty(seed);
    EXPECT_EQ(clean, bytes()) << "seed " << seed;
  }
  fb_output_free(&in);
}

// What --records shows of an item: the header, an input token's origin, a
// derived span and its pair, an escaped literal.
TEST(Determinism, RecordsShowOriginsDerivedSpansAndEscapes) {
  const tool::Expansion e =
      tool::expand_records("f.rs", "#[derive(Error, Debug)]\n#[error(\"a \\\"{x}\\\"\")]\nstruct S { x: u8 }\n");
  ASSERT_EQ(e.status, 0) << e.diagnostics;
  std::istringstream lines(e.text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("item 1 f.rs:1:10: status 0, ", 0), 0u) << line;
  bool ident_s = false, derived_ref = false, derived_pair = false, escaped = false;
  while (std::getline(lines, line)) {
    // The item goes without its derive: `S` is record 6, after `#`, `[...]`
    // with 3 records inside, and `struct`.
    if (line.find("kind=ident") != std::string::npos && line.find("origin=6 ") != std::string::npos &&
        ends_with(line, " \"S\""))
      ident_s = true;
    if (line.find("span=d0 ") != std::string::npos) derived_ref = true;
    if (line.rfind("  derived 0 resolve=", 0) == 0) derived_pair = true;
    // The format string `"a \"{x}\""`, quoted once more.
    if (line.find("kind=literal") != std::string::npos && ends_with(line, "\"\\\"a \\\\\\\"{x}\\\\\\\"\\\"\""))
      escaped = true;
  }
  EXPECT_TRUE(ident_s);
  EXPECT_TRUE(derived_ref);
  EXPECT_TRUE(derived_pair);
  EXPECT_TRUE(escaped) << e.text;
}

}  // namespace
}  // namespace fb
