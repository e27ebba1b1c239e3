// flubbox-expand: shows what `#[derive(Error)]` generates for the items of a
// Rust source file.
#ifdef _MSC_VER
#define _CRT_SECURE_NO_WARNINGS  // fopen and strerror, which MSVC deprecates
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "abi/engine_abi.h"
#include "expand_text.h"

// The crates' version, which CMake reads from the root Cargo.toml.
#ifndef FB_VERSION
#define FB_VERSION "unknown"
#endif

namespace {

// usage_error prints this text up to its first newline, so the whole synopsis has to stay on the
// first line.
constexpr const char* kHelp =
    "usage: flubbox-expand [--records] [--core-error] [--fragment-groups] [FILE]\n"
    "       flubbox-expand --help | --version\n"
    "\n"
    "Reads Rust source from FILE, or from standard input without FILE or with -\n"
    "(at a terminal, it says so on standard error: end the input with Ctrl-D, or\n"
    "Ctrl-Z and Enter on Windows).\n"
    "For every struct, enum or union whose #[derive(...)] names Error, runs the\n"
    "derive on the item as the compiler would hand it over and prints the generated\n"
    "code as Rust text, one blank line between items, in source order.\n"
    "\n"
    "What it sees:\n"
    "  - items at the top level, in inline modules (mod m { ... }) and in any block\n"
    "    or body: functions, impl and trait items, closures, const initialisers,\n"
    "    at any depth. The code for a nested item is printed with the rest; it\n"
    "    belongs where the item is.\n"
    "  - a derive path is matched by its last segment: Error, flubbox::Error and\n"
    "    any other path ending in Error count.\n"
    "  - the item is handed over without the #[derive] attributes that name Error\n"
    "    (other derives in those attributes go with them); other attributes stay.\n"
    "\n"
    "What it does not see:\n"
    "  - #[cfg] and #[cfg_attr] are not evaluated: items under a false #[cfg] are\n"
    "    expanded, and a derive inside #[cfg_attr] is not seen.\n"
    "  - macros are not expanded: items inside macro invocations, macro_rules!\n"
    "    definitions and include!, and items a macro would produce, are not seen.\n"
    "  - files named by mod m; (or #[path]) are not read.\n"
    "  - names are not resolved: a derive of a renamed import (use flubbox::Error\n"
    "    as Fail; #[derive(Fail)]) is not seen, and a derive named Error from\n"
    "    another crate is taken for this one.\n"
    "  - a derive naming Error on anything but a struct, enum or union is skipped.\n"
    "  - only the derive's own errors are reported; what the compiler would find in\n"
    "    the generated code (unknown names, types, trait bounds) is not.\n"
    "\n"
    "Errors go to standard error as rustc shows them:\n"
    "  error: MESSAGE\n"
    "   --> FILE:LINE:COL\n"
    "    |\n"
    "  LINE | the source line\n"
    "    |        ^^^^^^^^\n"
    "with carets under the span, or a bar from its first to its last line. An\n"
    "error the derive reports at its call site points at the derive's path.\n"
    "\n"
    "Exit status: 0 when every expansion succeeded, 1 when one was a compile error,\n"
    "2 when the input cannot be read or lexed (reported the same way).\n"
    "\n"
    "--records: instead of Rust text, hands each item to the engine through its C\n"
    "entry point and prints the output records exactly as the macro's bridge\n"
    "receives them, in a stable format (for comparing builds byte for byte):\n"
    "  item N FILE:LINE:COL: status S, R records, T text bytes, D derived\n"
    "    I kind=K flags=F delim=D len=L span=S open=O close=C origin=X text=START:LEN \"TEXT\"\n"
    "    derived I resolve=S at=S\n"
    "or the line  error \"MESSAGE\"  for an internal error. Span ids are the lexer's,\n"
    "dI for derived pair I, mixed for the macro's mixed site; origin - for none;\n"
    "text escapes \", \\ and bytes outside printable ASCII as \\xNN. Exit status 0,\n"
    "1 on an internal error, 2 as above.\n"
    "\n"
    "--core-error: expands as the macro does with the core-error feature of\n"
    "flubbox: the code names ::core::error::Error and ::core::error::Request, and\n"
    "the backtrace type as flubbox::__private::Backtrace.\n"
    "\n"
    "--fragment-groups: $(...) in the source stands for the invisible group in\n"
    "which the compiler hands a macro's fragment over ($t:ty, $lt:lifetime, ...),\n"
    "so that an item reads as a macro_rules! body writes it: struct S($(Option<E>));\n"
    "Invisible groups print as their contents.\n";

// A wrong command line: what is wrong, the usage line (the help's first)
// and where the rest is.
int usage_error(const std::string& what) {
  // A newline at index n gives a piece of n + 1 characters, so the newline is printed too and the
  // pointer to --help starts on its own line.
  std::string_view help = kHelp;
  std::cerr << "flubbox-expand: " << what << "\n"
            << help.substr(0, help.find('\n') + 1) << "flubbox-expand --help shows more.\n";
  return 2;
}

// All of `f` into `out`; on a read error (a directory, say) false, with
// errno as the error left it.
bool read_all(std::FILE* f, std::string& out) {
  // Input comes in pieces of up to 64 KiB, because standard input may be a pipe whose length is
  // not known beforehand.
  char buf[65536];
  size_t n;
  // Cleared so that a read that fails without setting errno is not reported with the reason of
  // some earlier call; cannot_read leaves the reason out when it finds 0.
  errno = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread gives 0 at the end of the input as well as on an error, and only ferror tells them
  // apart. Empty input therefore succeeds and leaves `out` as it was.
  return std::ferror(f) == 0;
}

// Reports the reason in errno, so a caller must not make another library call between the failure
// and this one, or must put errno back first. Returns the exit status for unreadable input.
int cannot_read(const std::string& path) {
  // Copied before anything is written, since the output calls below may change errno themselves.
  const int err = errno;
  std::cerr << "flubbox-expand: cannot read " << path;
  if (err != 0) std::cerr << ": " << std::strerror(err);
  std::cerr << "\n";
  return 2;
}

// Tells a person typing from a pipe or a redirected file; main prints its hint about ending the
// input only for the former.
bool stdin_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

}  // namespace

// Takes the arguments from left to right, reads the whole source into memory, then makes one call
// into the expansion and returns its status. --help and --version return as soon as they are
// reached, so arguments after them are not looked at, while a wrong option before them is still an
// error.
int main(int argc, char** argv) {
  std::string path;
  bool records = false, fragment_groups = false;
  // A set of FB_OPTION_ bits handed on unchanged; since flags are or-ed in, giving one twice is
  // the same as giving it once.
  uint32_t options = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (a == "--version" || a == "-V") {
      std::cout << "flubbox-expand " << FB_VERSION << "\n";
      return 0;
    }
    if (a == "--records") {
      records = true;
      continue;
    }
    if (a == "--core-error") {
      options |= FB_OPTION_CORE_ERROR;
      continue;
    }
    if (a == "--fragment-groups") {
      fragment_groups = true;
      continue;
    }
    // A lone `-` has size 1 and goes on as the name for standard input. A file whose name starts
    // with a dash has to be written with a directory, as in `./-x.rs`.
    if (a.size() > 1 && a[0] == '-') return usage_error("unknown option " + std::string(a));
    // `-` fills `path` like a name does, so `- a.rs` is refused just as two files are.
    if (!path.empty()) return usage_error("one FILE at most");
    path = a;
  }
  std::string src;
  if (path.empty() || path == "-") {
    // Without this line, a tool started without arguments would seem to
    // hang while it waits for input.
    if (stdin_is_terminal()) {
#ifdef _WIN32
      const char* end = "Ctrl-Z and Enter";
#else
      const char* end = "Ctrl-D";
#endif
      std::cerr << "flubbox-expand: reading Rust source from standard input (end it with " << end
                << "; --help shows the usage)\n";
    }
    // Replaced only after the tests on `path`, so that the expansion gets a readable name for the
    // source instead of an empty one or `-`.
    path = "<stdin>";
    if (!read_all(stdin, src)) return cannot_read("standard input");
  } else {
    // A directory opens on some systems and fails at the first read.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // Nothing may come between fopen and this call, as errno still holds the reason for the
    // failure.
    if (f == nullptr) return cannot_read(path);
    bool ok = read_all(f, src);
    if (!ok) {
      // fclose may overwrite errno, so the reason for the failed read is kept across it and put
      // back for cannot_read.
      const int err = errno;
      std::fclose(f);
      errno = err;
      return cannot_read(path);
    }
    std::fclose(f);
  }
  // Both functions take the same arguments and give the same result type, so the output and the
  // exit status below need not know which mode ran.
  fb::tool::Expansion e =
      records ? fb::tool::expand_records(path, src, options, fragment_groups)
              : fb::tool::expand_source(path, src, options, fragment_groups);
  // The text is printed whatever the status is, and apart from the diagnostics, so redirecting
  // standard output to a file keeps error messages out of it.
  std::cout << e.text;
  std::cerr << e.diagnostics;
  return e.status;
}
