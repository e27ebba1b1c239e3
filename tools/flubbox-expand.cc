// flubbox-expand: shows what `#[derive(Error)]` generates for the items of a
// Rust source file.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "expand_text.h"

namespace {

constexpr const char* kHelp =
    "usage: flubbox-expand [FILE]\n"
    "\n"
    "Reads Rust source from FILE, or from standard input without FILE. For every\n"
    "top-level struct, enum or union whose #[derive(...)] names Error (any path\n"
    "ending in `Error`), runs the derive on the item as the compiler would hand it\n"
    "over (without that derive attribute) and prints the generated code as Rust\n"
    "text, one blank line between items.\n"
    "\n"
    "When an expansion is a compile error, it is also reported on standard error as\n"
    "  error: MESSAGE\n"
    "   --> FILE:LINE:COL-LINE:COL\n"
    "giving where the error's range starts and where it ends.\n"
    "\n"
    "Exit status: 0 when every expansion succeeded, 1 when one was a compile error,\n"
    "2 when the input cannot be read or lexed (the position is reported).\n";

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::cerr << "flubbox-expand: unknown option " << a << "\n" << kHelp;
      return 2;
    }
    if (!path.empty()) {
      std::cerr << "flubbox-expand: one FILE at most\n" << kHelp;
      return 2;
    }
    path = a;
  }
  std::string src;
  if (path.empty() || path == "-") {
    src.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    path = "<stdin>";
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "flubbox-expand: cannot read " << path << "\n";
      return 2;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    src = buf.str();
  }
  fb::tool::Expansion e = fb::tool::expand_source(path, src);
  std::cout << e.text;
  std::cerr << e.diagnostics;
  return e.status;
}
