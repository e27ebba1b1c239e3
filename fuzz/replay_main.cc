// Runs a fuzz target's LLVMFuzzerTestOneInput once on each input given, with
// no libFuzzer: CMake links it with each fuzz/NAME_fuzz.cc as NAME_fuzz_replay,
// which ctest runs over the seeds and the saved findings of the target.
//
//   NAME_fuzz_replay [--prefix=none|0xNN] [--skip-empty] PATH...
//
// A PATH is a file or a directory, whose files are run in name order (names
// starting with '.' are left out). --prefix=0xNN puts that byte before each
// input's bytes, as the target's seeds are made (its "// seed prefix:"
// line). Each input's path is printed before it runs, so that a target's
// check failure (an abort) or a sanitizer's report follows the input that
// caused it; at the end, the count of inputs run. Running no input at all
// fails, as a replay that tests nothing; with --skip-empty (for a folder of
// findings that may not exist yet) a PATH that does not exist is taken for
// an empty one, and running nothing exits with kSkipped, which ctest
// reports as a skipped test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target may set itself up once, as under libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// CMake's SKIP_RETURN_CODE of the replay tests.
constexpr int kSkipped = 77;

int usage() {
  std::fprintf(stderr, "usage: replay [--prefix=none|0xNN] [--skip-empty] PATH...\n");
  return 2;
}

bool run_file(const fs::path& path, int prefix) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  if (prefix >= 0) bytes.push_back(static_cast<uint8_t>(prefix));
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::printf("run: %s (%zu bytes)\n", path.c_str(), bytes.size());
  std::fflush(stdout);
  // An allocation of the input's size alone, as libFuzzer gives: a read past
  // the end is then caught, and an empty input has a pointer too.
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int prefix = -1;
  bool skip_empty = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (arg == "--prefix=none") {
      prefix = -1;
    } else if (arg.substr(0, 11) == "--prefix=0x" && arg.size() == 13) {
      char* end = nullptr;
      std::string hex(arg.substr(11));
      prefix = static_cast<int>(std::strtol(hex.c_str(), &end, 16));
      if (*end != '\0') return usage();
    } else if (arg == "--skip-empty") {
      skip_empty = true;
    } else if (arg.substr(0, 2) == "--") {
      return usage();
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) return usage();
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  size_t count = 0;
  for (const std::string& p : paths) {
    std::error_code ec;
    const fs::path path(p);
    if (fs::is_directory(path, ec)) {
      std::vector<fs::path> files;
      for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name[0] != '.' && e.is_regular_file(ec)) files.push_back(e.path());
      }
      if (ec) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", p.c_str(), ec.message().c_str());
        return 1;
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) {
        if (!run_file(f, prefix)) return 1;
        ++count;
      }
    } else if (fs::exists(path, ec)) {
      if (!run_file(path, prefix)) return 1;
      ++count;
    } else if (!skip_empty) {
      std::fprintf(stderr, "replay: no such file or directory: %s\n", p.c_str());
      return 1;
    }
  }
  if (count == 0) {
    std::printf("replayed no inputs: %s\n", skip_empty ? "skipped" : "failed");
    return skip_empty ? kSkipped : 1;
  }
  std::printf("replayed %zu inputs\n", count);
  return 0;
}
