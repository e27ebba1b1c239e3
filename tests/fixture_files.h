// The Rust fixtures of the repository, for the tests that run the engine
// over every one of them. FB_SOURCE_DIR is the repository's root.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fb::fixtures {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every golden expansion and compile-fail case (tests/golden/*.rs,
// tests/ui/*.rs), in a fixed order.
inline std::vector<std::filesystem::path> all() {
  const std::filesystem::path root = FB_SOURCE_DIR;
  std::vector<std::filesystem::path> files;
  for (const char* dir : {"tests/golden", "tests/ui"})
    for (const auto& entry : std::filesystem::directory_iterator(root / dir))
      if (entry.path().extension() == ".rs") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace fb::fixtures
