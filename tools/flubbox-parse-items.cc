// flubbox-parse-items: parses every struct, enum and union of Rust source
// files as the derive's input, to check the parser over real code
// (scripts/registry-parse.sh runs it over many crates).
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "expand_text.h"

namespace {

// Goes to standard output when asked for with --help, and to standard error after a wrong command
// line.
constexpr const char* kUsage =
    "usage: flubbox-parse-items [--edition YEAR] [--fragments | --in-macros] FILE...\n"
    "\n"
    "Parses every struct, enum and union of each FILE as the input of a derive,\n"
    "whether or not it derives anything: those at the top level, in inline modules\n"
    "and in any block or body, #[cfg] not evaluated. Items inside macro invocations\n"
    "and macro_rules! definitions are not items and are not looked at.\n"
    "--edition 2015 or 2018 lexes the files as those editions do (a name may run\n"
    "into # and quotes, as in quote!{ #a#b }); the default is 2021 and later.\n"
    "Each item that parses is then expanded as if it derived Error, which must give\n"
    "output or a compile error, never an internal error.\n"
    "Prints one line FILE:LINE:COL: MESSAGE for each item the parser refuses, each\n"
    "internal error and each file that does not lex, then the line\n"
    "  parsed: N items (S structs, E enums, U unions), R refused, I internal, F files, L not lexed\n"
    "--fragments also expands each item that parses a second time as a macro would\n"
    "hand it over when it wrote the item from fragments: each type, lifetime, trait\n"
    "path, literal and expression in an invisible group. With those groups removed,\n"
    "the expansion must print as the item's own; one line FILE:LINE:COL: ... for\n"
    "each item whose expansion differs, then the line\n"
    "  fragments: N items, G groups, D differ\n"
    "--in-macros parses the items inside macro invocations and macro_rules! bodies\n"
    "instead, and only those; as a macro may make anything of that text, refusals\n"
    "are shown and counted, and only internal errors fail.\n"
    "Exit status: 0 when every item parsed and expanded (and, with --fragments,\n"
    "expanded alike) and every file lexed, 1 otherwise, 2 for a file that cannot be\n"
    "read or a wrong command line.\n";

}  // namespace

// Options and files are handled in one pass from left to right, so an option acts only on the
// files after it: in `a.rs --edition 2018 b.rs`, a.rs is still lexed with the default. Refusals
// are printed file by file, and the totals come once at the end.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  size_t structs = 0, enums = 0, unions = 0, refused = 0, internal = 0, files = 0, unlexed = 0;
  size_t compared = 0, groups = 0, differ = 0;
  // Only ever rises: each place that sets 1 first tests for 0, so a 2 from an unreadable file is
  // not lowered by a later refusal, while a 2 does replace a 1.
  int status = 0;
  bool before_2021 = false, fragments = false, in_macros = false;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    if (path == "--help" || path == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (path == "--edition" && i + 1 < argc) {
      const std::string year = argv[++i];
      if (year != "2015" && year != "2018" && year != "2021" && year != "2024") {
        std::cerr << "flubbox-parse-items: unknown edition " << year << "\n" << kUsage;
        return 2;
      }
      // Comparing strings orders the years correctly because the test above lets only four-digit
      // ones through: "2018" < "2021" holds, "2021" < "2021" does not.
      before_2021 = year < "2021";
      continue;
    }
    if (path == "--fragments" || path == "--in-macros") {
      (path == "--fragments" ? fragments : in_macros) = true;
      // Tested after each of the two flags, so the order they come in does not matter. Neither is
      // ever cleared, so files between them do not help.
      if (fragments && in_macros) {
        std::cerr << "flubbox-parse-items: --fragments and --in-macros exclude each other\n" << kUsage;
        return 2;
      }
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    // An unreadable file does not stop the run: the remaining ones are still parsed, and this one
    // is left out of the file count.
    if (!in) {
      std::cerr << "flubbox-parse-items: cannot read " << path << "\n";
      status = 2;
      continue;
    }
    // The parentheses around the first iterator keep the line from being read as the declaration
    // of a function.
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Made anew for each file, so the sums below add one file's numbers at a time. Without
    // --fragments it is not handed over.
    fb::tool::FragmentCheck f;
    const fb::tool::ParseCheck c = fb::tool::parse_items(path, src, before_2021, in_macros, fragments ? &f : nullptr);
    ++files;
    structs += c.structs;
    enums += c.enums;
    unions += c.unions;
    refused += c.refused;
    internal += c.internal;
    if (!c.lexed) ++unlexed;
    std::cout << c.refusals;
    // Here refusals and files that do not lex still count in the totals but leave the status
    // alone; skipping the rest is right because --fragments cannot be on as well.
    if (in_macros) {
      if (status == 0 && c.internal > 0) status = 1;
      continue;
    }
    if (status == 0 && (c.refused > 0 || c.internal > 0 || !c.lexed)) status = 1;
    compared += f.items;
    groups += f.groups;
    differ += f.differ;
    std::cout << f.differences;
    if (status == 0 && f.differ > 0) status = 1;
  }
  // Refused items are added to the three kinds to give the total: 3 structs, 1 enum, no unions and
  // 1 refusal print as 5 items.
  std::cout << "parsed: " << structs + enums + unions + refused << " items (" << structs << " structs, " << enums
            << " enums, " << unions << " unions), " << refused << " refused, " << internal << " internal, " << files
            << " files, " << unlexed << " not lexed\n";
  if (fragments) std::cout << "fragments: " << compared << " items, " << groups << " groups, " << differ << " differ\n";
  return status;
}
