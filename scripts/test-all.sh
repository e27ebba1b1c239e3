#!/usr/bin/env bash
# Runs every test of the repository:
#   1. the C++ engine and its unit tests, built with CMake (g++ or $CXX, with
#      the benchmarks compiled), run by ctest;
#      then the flubbox-expand tool over the golden fixtures of tests/golden
#      (its output must equal each NAME.expanded) and two quick checks;
#      a check that the engine's sources compile as one translation unit
#      (the bridge's build script compiles them so);
#   2. the same unit tests built with clang++ under AddressSanitizer and
#      UndefinedBehaviorSanitizer, when clang++ is installed;
#   3. the Rust workspace tests: the runtime crate's unit tests and doctests,
#      the end-to-end tests and the compile-fail cases of tests/ui;
#   4. the same tests of flubbox and the end-to-end crate with the unstable
#      error `provide` API enabled (RUSTC_BOOTSTRAP=1), which backtraces need;
#   5. clippy over the workspace with warnings denied, when it is installed.
# Build directories: $BUILD_DIR (default build) and $BUILD_DIR-asan; Cargo
# uses target/ and target/bootstrap/.
set -euo pipefail

cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 4)

step() { printf '\n==> %s\n' "$*"; }

step "C++: configure, build, test ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFB_TESTS=ON -DFB_BENCH=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

step "C++: the engine's sources also build as one translation unit"
# The bridge's build script compiles them all as one unit, so no two
# sources may define the same internal name.
unity="$build/engine_unity.cc"
find src -name '*.cc' | sort | sed "s|.*|#include \"$PWD/&\"|" > "$unity"
"${CXX:-c++}" -std=c++20 -Wall -Wextra -Werror -Isrc -fsyntax-only "$unity"

step "flubbox-expand: golden expansions, a clean file, a refused union"
for rs in tests/golden/*.rs; do
  diff -u "${rs%.rs}.expanded" <("$build/flubbox-expand" "$rs")
done
"$build/flubbox-expand" examples/demo/src/main.rs >/dev/null
status=0
"$build/flubbox-expand" tests/ui/union_refused.rs >/dev/null 2>&1 || status=$?
if [ "$status" -ne 1 ]; then
  echo "flubbox-expand tests/ui/union_refused.rs: exit status $status, expected 1" >&2
  exit 1
fi

if command -v clang++ >/dev/null 2>&1; then
  step "C++: clang++ with sanitizers ($build-asan)"
  CXX=clang++ cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DFB_TESTS=ON -DFB_SANITIZE=ON
  cmake --build "$build-asan" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build-asan" --output-on-failure -j "$jobs"
fi

step "Rust: workspace tests (unit, doc, end-to-end, compile-fail)"
cargo test --offline --workspace

step "Rust: with the unstable provide API (RUSTC_BOOTSTRAP=1)"
RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR=target/bootstrap cargo test --offline -p flubbox -p flubbox-e2e

if cargo clippy --version >/dev/null 2>&1; then
  step "Rust: clippy"
  cargo clippy --offline --workspace --all-targets -- -D warnings
fi

step "all tests passed"
