// Whole expansions against reviewed fixtures: what flubbox-expand prints for
// tests/golden/NAME.rs must equal tests/golden/NAME.expanded token for
// token. The comparison goes through the printer after giving both sides
// the spacing the lexer gives source text, so layout in the fixture is free.
// UPDATE_GOLDEN=1 rewrites the .expanded files with the tool's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/engine_abi.h"
#include "codegen_test_util.h"
#include "driver/expand.h"
#include "emit/printer.h"
#include "expand_text.h"
#include "fixture_files.h"
#include "tokens/lexer.h"

namespace fb {
namespace {

using tokens::Token;
using tokens::TokenStream;
using testing::canonical;

const std::filesystem::path kGoldenDir = std::filesystem::path(FB_SOURCE_DIR) / "tests" / "golden";
// Its fixtures are expanded with the option of the core-error feature.
constexpr const char* kCoreErrorDir = "core_error";
// Its fixtures write `$(...)` for a macro fragment's invisible group.
constexpr const char* kFragmentsDir = "fragments";

bool in_dir(const std::string& name, const char* dir) { return name.rfind(std::string(dir) + "/", 0) == 0; }

// The fixtures as paths below kGoldenDir without `.rs`: `NAME`,
// `core_error/NAME` and `fragments/NAME`.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const char* sub : {"", kCoreErrorDir, kFragmentsDir}) {
    const std::filesystem::path dir = kGoldenDir / sub;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".rs") continue;
      names.push_back((std::filesystem::path(sub) / entry.path().stem()).generic_string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Top-level items: runs of trees up to and including a top-level brace
// group or `;`.
std::vector<TokenStream> split_items(const TokenStream& s) {
  std::vector<TokenStream> out;
  const Token* end = s.data() + s.size();
  const Token* start = s.data();
  for (const Token* t = s.data(); t < end; t = tokens::next_tree(t)) {
    if (t->is_group(tokens::Delim::Brace) || t->is_punct(';')) {
      out.emplace_back(start, tokens::next_tree(t));
      start = tokens::next_tree(t);
    }
  }
  if (start != end) out.emplace_back(start, end);
  return out;
}

std::vector<std::string> printed_items(const TokenStream& s) {
  std::vector<std::string> out;
  for (const TokenStream& item : split_items(s)) out.push_back(std::string(emit::print(item)));
  return out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesExpandedFixture) {
  const std::filesystem::path rs = kGoldenDir / (GetParam() + ".rs");
  const std::filesystem::path expanded = kGoldenDir / (GetParam() + ".expanded");
  const bool core_error = in_dir(GetParam(), kCoreErrorDir);
  tool::Expansion actual = tool::expand_source(rs.string(), fixtures::read_file(rs),
                                               core_error ? uint32_t{FB_OPTION_CORE_ERROR} : 0u,
                                               in_dir(GetParam(), kFragmentsDir));
  ASSERT_EQ(actual.status, 0) << actual.diagnostics;

  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(expanded, std::ios::binary) << actual.text;
    GTEST_SKIP() << "rewrote " << expanded;
  }

  tokens::SpanTable got_spans;
  core::Result<TokenStream> got = tokens::lex(actual.text, got_spans);
  ASSERT_TRUE(got.ok()) << "lexing the output: " << std::string(got.error().message);
  std::string want_src = fixtures::read_file(expanded);
  tokens::SpanTable want_spans;
  core::Result<TokenStream> want = tokens::lex(want_src, want_spans);
  ASSERT_TRUE(want.ok()) << "lexing " << expanded << ": " << std::string(want.error().message);
  std::vector<std::string> want_items = printed_items(canonical(*want));
  std::vector<std::string> got_items = printed_items(canonical(*got));
  for (size_t i = 0; i < std::max(want_items.size(), got_items.size()); ++i) {
    std::string w = i < want_items.size() ? want_items[i] : "<none>";
    std::string g = i < got_items.size() ? got_items[i] : "<none>";
    EXPECT_EQ(w, g) << "item " << i << " of " << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Golden, ::testing::ValuesIn(fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '/', '_');
                           return name;
                         });

// Errors as rustc draws them: the gutter as wide as the last line number,
// carets under the characters of the span (tabs shown as four spaces,
// columns counted in characters), a span over lines joined by a bar.
TEST(ToolDiagnostics, RendersSpansAsRustc) {
  const std::string src =
      "let x = foo(bar);\n"                  // 1
      "\tlet \xc3\xa9 = 1;\n"                // 2
      "    let y = (1\n"                     // 3
      "        + 2);\n"                      // 4
      "a\nb\nc\n"                            // 5-7
      "    struct A {\n"                     // 8
      "        x: u8,\n"                     // 9
      "    }\r\n"                            // 10
      "l11\nl12\nl13\nl14\nl15\nl16\nl17\n"  // 11-17
      "end\n";                               // 18
  struct Case {
    const char* name;
    tool::Range at;
    std::string want;
  };
  const Case cases[] = {
      {"one line", {{1, 9}, {1, 17}},
       "error: m\n"
       " --> f.rs:1:9\n"
       "  |\n"
       "1 | let x = foo(bar);\n"
       "  |         ^^^^^^^^\n\n"},
      {"tab and a two-byte character before the span", {{2, 10}, {2, 11}},
       "error: m\n"
       " --> f.rs:2:10\n"
       "  |\n"
       "2 |     let \xc3\xa9 = 1;\n"
       "  |             ^\n\n"},
      {"empty span", {{1, 5}, {1, 5}},
       "error: m\n"
       " --> f.rs:1:5\n"
       "  |\n"
       "1 | let x = foo(bar);\n"
       "  |     ^\n\n"},
      {"lines, from mid-line", {{3, 13}, {4, 13}},
       "error: m\n"
       " --> f.rs:3:13\n"
       "  |\n"
       "3 |       let y = (1\n"
       "  |  _____________^\n"
       "4 | |         + 2);\n"
       "  | |____________^\n\n"},
      {"lines, from the start of the text, wide gutter", {{8, 5}, {10, 6}},
       "error: m\n"
       "  --> f.rs:8:5\n"
       "   |\n"
       " 8 | /     struct A {\n"
       " 9 | |         x: u8,\n"
       "10 | |     }\n"
       "   | |_____^\n\n"},
      {"long span: four lines, `...`, the last two", {{5, 1}, {18, 4}},
       "error: m\n"
       "  --> f.rs:5:1\n"
       "   |\n"
       " 5 | / a\n"
       " 6 | | b\n"
       " 7 | | c\n"
       " 8 | |     struct A {\n"
       "...  |\n"
       "17 | | l17\n"
       "18 | | end\n"
       "   | |___^\n\n"},
      {"no place", {{0, 0}, {0, 0}}, "error: m\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, tool::render_error("f.rs", src, "m", c.at)) << c.name;
}

// Through the tool: an error in an item nested in a module and a function
// is found and drawn; one the derive places at its call site is drawn on
// the derive's path; a lexing error is drawn the same way, with status 2.
TEST(ToolDiagnostics, ExpandSourceReportsWhereRustcWould) {
  struct Case {
    const char* src;
    int status;
    std::string want;
  };
  const Case cases[] = {
      {"mod m {\n"
       "    fn f() {\n"
       "        #[derive(Error)]\n"
       "        #[error]\n"
       "        struct E;\n"
       "    }\n"
       "}\n",
       1,
       "error: expected attribute arguments in parentheses: #[error(...)]\n"
       " --> f.rs:4:11\n"
       "  |\n"
       "4 |         #[error]\n"
       "  |           ^^^^^\n\n"},
      {"#[derive(Debug, flubbox::Error)]\nstruct\n", 1,
       "error: unexpected end of input, expected identifier\n"
       " --> f.rs:1:17\n"
       "  |\n"
       "1 | #[derive(Debug, flubbox::Error)]\n"
       "  |                 ^^^^^^^^^^^^^^\n\n"},
      {"fn f() {\n    let s = \"ab;\n}\n", 2,
       "error: unterminated double quote string\n"
       " --> f.rs:2:13\n"
       "  |\n"
       "2 |     let s = \"ab;\n"
       "  |             ^\n\n"},
  };
  for (const Case& c : cases) {
    tool::Expansion e = tool::expand_source("f.rs", c.src);
    EXPECT_EQ(c.status, e.status) << c.src;
    EXPECT_EQ(c.want, e.diagnostics) << c.src;
  }
}

}  // namespace
}  // namespace fb
