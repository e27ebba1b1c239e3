// Whole expansions against reviewed fixtures: what flubbox-expand prints for
// tests/golden/NAME.rs must equal tests/golden/NAME.expanded token for
// token. The comparison goes through the printer after giving both sides
// the spacing the lexer gives source text, so layout in the fixture is free.
// UPDATE_GOLDEN=1 rewrites the .expanded files with the tool's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen_test_util.h"
#include "expand_text.h"
#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace fb {
namespace {

using syntax::Token;
using syntax::TokenStream;
using testing::canonical;

const std::filesystem::path kGoldenDir = std::filesystem::path(FB_SOURCE_DIR) / "tests" / "golden";

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kGoldenDir))
    if (entry.path().extension() == ".rs") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Top-level items: runs of trees up to and including a top-level brace
// group or `;`.
std::vector<TokenStream> split_items(const TokenStream& s) {
  std::vector<TokenStream> out;
  const Token* end = s.data() + s.size();
  const Token* start = s.data();
  for (const Token* t = s.data(); t < end; t = syntax::next_tree(t)) {
    if (t->is_group(syntax::Delim::Brace) || t->is_punct(';')) {
      out.emplace_back(start, syntax::next_tree(t));
      start = syntax::next_tree(t);
    }
  }
  if (start != end) out.emplace_back(start, end);
  return out;
}

std::vector<std::string> printed_items(const TokenStream& s) {
  std::vector<std::string> out;
  for (const TokenStream& item : split_items(s)) out.push_back(syntax::print(item));
  return out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesExpandedFixture) {
  const std::filesystem::path rs = kGoldenDir / (GetParam() + ".rs");
  const std::filesystem::path expanded = kGoldenDir / (GetParam() + ".expanded");
  tool::Expansion actual = tool::expand_source(rs.string(), read_file(rs));
  ASSERT_EQ(actual.status, 0) << actual.diagnostics;

  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(expanded, std::ios::binary) << actual.text;
    GTEST_SKIP() << "rewrote " << expanded;
  }

  syntax::SpanTable got_spans;
  syntax::Result<TokenStream> got = syntax::lex(actual.text, got_spans);
  ASSERT_TRUE(got.ok()) << "lexing the output: " << got.error().message;
  std::string want_src = read_file(expanded);
  syntax::SpanTable want_spans;
  syntax::Result<TokenStream> want = syntax::lex(want_src, want_spans);
  ASSERT_TRUE(want.ok()) << "lexing " << expanded << ": " << want.error().message;
  std::vector<std::string> want_items = printed_items(canonical(*want));
  std::vector<std::string> got_items = printed_items(canonical(*got));
  for (size_t i = 0; i < std::max(want_items.size(), got_items.size()); ++i) {
    std::string w = i < want_items.size() ? want_items[i] : "<none>";
    std::string g = i < got_items.size() ? got_items[i] : "<none>";
    EXPECT_EQ(w, g) << "item " << i << " of " << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Golden, ::testing::ValuesIn(fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace fb
