// Whole expansions against reviewed fixtures: every item of
// tests/golden/NAME.rs is expanded (its `#[derive(...)]` removed) and the
// outputs, one after another, must equal tests/golden/NAME.expanded token
// for token. The comparison goes through the printer after giving both sides
// the spacing the lexer gives source text, so layout in the fixture is free.
// UPDATE_GOLDEN=1 rewrites the .expanded files from the current output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen_test_util.h"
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

// Removes `#[derive(...)]` from the item's attributes.
TokenStream drop_derive(const TokenStream& item) {
  TokenStream out;
  const Token* end = item.data() + item.size();
  for (const Token* t = item.data(); t < end;) {
    const Token* next = syntax::next_tree(t);
    if (t->is_punct('#') && next < end && next->is_group(syntax::Delim::Bracket) && next->len > 0 &&
        next[1].is_ident("derive")) {
      t = syntax::next_tree(next);
      continue;
    }
    syntax::append(out, t, next);
    t = next;
  }
  return out;
}

// A readable layout for rewritten fixtures: blocks (brace groups holding
// statements, arms or functions) open a new indented line per statement.
bool is_block(const Token* g) {
  if (!g->is_group(syntax::Delim::Brace)) return false;
  const Token* end = g + 1 + g->len;
  for (const Token* t = g + 1; t < end; t = syntax::next_tree(t)) {
    if (t->is_punct(';') || t->is_ident("fn") || (t->is_punct('=') && t + 1 < end && t[1].is_punct('>')) ||
        (t->is_group(syntax::Delim::Brace) && is_block(t)))
      return true;
  }
  return false;
}

void layout(const Token* begin, const Token* end, int indent, bool top, std::string& out) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  const Token* start = begin;
  auto flush = [&](const Token* upto) {
    if (upto != start) out += pad + syntax::print(start, upto) + "\n";
    start = upto;
  };
  for (const Token* t = begin; t < end;) {
    const Token* next = syntax::next_tree(t);
    if (is_block(t)) {
      std::string head = start == t ? "" : syntax::print(start, t) + " ";
      out += pad + head + "{\n";
      layout(t + 1, next, indent + 4, false, out);
      out += pad + "}";
      if (next < end && next->is_punct(',')) {
        out += ",";
        next = syntax::next_tree(next);
      }
      out += "\n";
      if (top) out += "\n";
      start = next;
    } else if (t->is_punct(';') || (!top && t->is_punct(','))) {
      flush(next);
    } else if (top && t->is_group(syntax::Delim::Bracket) && t > begin && t[-1].is_punct('#')) {
      flush(next);
    }
    t = next;
  }
  flush(end);
}

struct Expansion {
  TokenStream tokens;
  std::string failure;
};

Expansion expand_fixture(const std::string& src, syntax::SpanTable& spans) {
  Expansion e;
  syntax::Result<TokenStream> input = syntax::lex(src, spans);
  if (!input.ok()) {
    e.failure = "lexing the input: " + input.error().message;
    return e;
  }
  for (const TokenStream& item : split_items(*input)) {
    try {
      syntax::append(e.tokens, derive_error(drop_derive(item)));
    } catch (const InternalError& err) {
      e.failure = err.message + " on: " + syntax::print(item);
      return e;
    }
  }
  return e;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesExpandedFixture) {
  const std::filesystem::path rs = kGoldenDir / (GetParam() + ".rs");
  const std::filesystem::path expanded = kGoldenDir / (GetParam() + ".expanded");
  std::string src = read_file(rs);
  syntax::SpanTable spans;
  Expansion actual = expand_fixture(src, spans);
  ASSERT_EQ(actual.failure, "");
  TokenStream got = canonical(actual.tokens);

  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::string text;
    layout(actual.tokens.data(), actual.tokens.data() + actual.tokens.size(), 0, true, text);
    std::ofstream(expanded, std::ios::binary) << text;
    GTEST_SKIP() << "rewrote " << expanded;
  }

  std::string want_src = read_file(expanded);
  syntax::SpanTable want_spans;
  syntax::Result<TokenStream> want = syntax::lex(want_src, want_spans);
  ASSERT_TRUE(want.ok()) << "lexing " << expanded << ": " << want.error().message;
  std::vector<std::string> want_items = printed_items(canonical(*want));
  std::vector<std::string> got_items = printed_items(got);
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
