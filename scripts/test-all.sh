#!/usr/bin/env bash
# Runs every test of the repository:
#   1. the C++ engine and its unit tests, built with CMake in Release with
#      warnings as errors (g++ or $CXX, with the benchmarks compiled), run by
#      ctest, with each fuzz target's replay of its seeds and of its saved
#      findings in fuzz/regressions;
#      a check that the engine's sources compile as one translation unit
#      (the bridge's build script compiles them so);
#      then the flubbox-expand tool over the golden fixtures of tests/golden
#      (its output must equal each NAME.expanded) and two exit-status checks;
#   2. the same unit tests built with clang++ in Debug under AddressSanitizer
#      and UndefinedBehaviorSanitizer, when clang++ is installed; then
#      flubbox-expand --records of both builds over the fixtures, which must
#      print the same bytes, and the same from run to run;
#   3. a short fuzzing run, scripts/fuzz.sh --ci: every fuzz target built
#      with libFuzzer and the sanitizers ($BUILD_DIR-fuzz), all fuzzed side
#      by side for 20 s from their seeds with a fixed seed, when clang's
#      libFuzzer runtime is installed; any finding fails it;
#   4. the Rust workspace tests: the runtime crate's unit tests and doctests,
#      the end-to-end tests and the compile-fail cases of tests/ui;
#   5. the same tests of flubbox and the end-to-end crate with the unstable
#      error `provide` API enabled (RUSTC_BOOTSTRAP=1), which backtraces need;
#   6. the packages of both crates: each builds from its package alone, and
#      both carry their README and license files;
#   7. the derive in rust-analyzer's proc-macro server, for each toolchain
#      that ships one: its expansions must equal flubbox-expand's;
#   8. clippy over the workspace with warnings denied, when it is installed.
#
# Quiet by default: one line per step with its outcome, what it counted and
# its time; a failing step shows its log (all of it with -v or under CI, else
# its tail and the log's path). -v shows every step's output as it runs.
# A step whose tool is missing is skipped, and the end says how many steps
# were and which; with --require-all (as .ci/run runs it) a skipped step
# fails the run, once every other step has passed. Tests that their runner
# leaves out (cargo's ignored tests, ctest's skipped ones) are counted apart
# from the steps.
# Build directories: $BUILD_DIR (default build), $BUILD_DIR-asan and
# $BUILD_DIR-fuzz (FUZZ_JOBS caps the cores the fuzzing takes), logs in
# $BUILD_DIR/logs; Cargo uses target/ and target/bootstrap/.
set -euo pipefail

usage() {
  echo "usage: bash scripts/test-all.sh [-v] [--require-all]"
  echo "  -v, --verbose   show the output of every step as it runs"
  echo "  --require-all   fail when a step is skipped for a missing tool"
}

verbose=0
require_all=0
while [ "$#" -gt 0 ]; do
  case $1 in
    -v | --verbose) verbose=1 ;;
    --require-all) require_all=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 4)
logs=$build/logs
tail_lines=200

for tool in cmake ctest cargo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-all: $tool is not installed (.ci/run installs the C++ tools on Debian)" >&2
    exit 1
  fi
done
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.failures

# Seconds since the epoch, with a fraction where the shell has one.
now() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    printf '%s\n' "${EPOCHREALTIME/,/.}"
  else
    date +%s
  fi
}
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fs", b - a }'; }

# Counters read a step's log and print "PASSED FAILED IGNORED WHAT".
count_none() { echo "0 0 0 "; }
count_ctest() {
  # "100% tests passed, 0 tests failed out of 430", where the passed count
  # takes in the skipped tests, which the list of those that did not run
  # names: "  455 - lex_fuzz.regressions (Skipped)".
  awk '/tests passed, [0-9]+ tests? failed out of [0-9]+/ {
         failed += $(NF - 5); total += $NF; seen = 1 }
       /^[ \t]*[0-9]+ - .* \((Skipped|Disabled)\)$/ { skipped++ }
       END { if (!seen) { print "0 0 0 "; exit }
             what = sprintf("%d tests", total - skipped)
             if (skipped) what = what sprintf(", %d skipped", skipped)
             printf "%d %d %d %s\n", total - failed - skipped, failed, skipped, what }' "$1"
}
count_cargo() {
  # "test result: ok. 4 passed; 0 failed; 1 ignored; 0 measured; ..."
  awk '/^test result: / {
         for (i = 1; i < NF; i++) {
           w = $(i + 1); sub(/;$/, "", w)
           if (w == "passed") p += $i
           else if (w == "failed") f += $i
           else if (w == "ignored") g += $i
         }
         seen = 1 }
       END { if (!seen) { print "0 0 0 "; exit }
             what = sprintf("%d tests", p + f)
             if (g) what = what sprintf(", %d ignored", g)
             printf "%d %d %d %s\n", p, f, g, what }' "$1"
}
# Lines "ok: ..." / "FAILED: ..." that a step prints for each check it makes.
count_checks() {
  awk -v what="$2" '/^ok: / { p++ } /^FAILED: / { f++ }
       END { printf "%d %d 0 %d %s\n", p, f, p + f, what }' "$1"
}
count_golden() {
  awk '/^ok: / { p++ } /^FAILED: / { f++ } /^(ok|FAILED): tests\/golden\// { g++ }
       END { printf "%d %d 0 %d golden, %d exits\n", p, f, g, p + f - g }' "$1"
}
count_packages() { count_checks "$1" "checks"; }
count_determinism() { count_checks "$1" "files"; }
count_fuzz() { count_checks "$1" "targets"; }
count_analyzer() { count_checks "$1" "checks"; }
count_unity() { awk '/^sources: / { n = $2 } END { printf "0 0 0 %d sources\n", n }' "$1"; }

total_passed=0
total_failed=0
total_ignored=0
skipped_steps=()
step_no=0
started=$(now)

line() { printf '%-6s %-56s %-20s %8s\n' "$@"; }

# run_step TITLE COUNTER FUNCTION [ARGS...]: runs FUNCTION in a subshell with
# errexit, its output in a log file (and on the terminal with -v), then
# prints the step's line; on failure shows the log and stops.
run_step() {
  local title=$1 counter=$2
  shift 2
  step_no=$((step_no + 1))
  local log
  log=$logs/$(printf '%02d' "$step_no")-$1.log
  if [ "$verbose" -eq 1 ]; then printf '\n==> %s\n' "$title"; fi
  local t0 rc
  t0=$(now)
  set +e
  if [ "$verbose" -eq 1 ]; then
    (set -e; "$@") 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
  else
    (set -e; "$@") >"$log" 2>&1 </dev/null
    rc=$?
  fi
  set -e
  local time passed failed ignored what
  time=$(seconds "$t0" "$(now)")
  read -r passed failed ignored what < <("$counter" "$log")
  if [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_ignored=$((total_ignored + ignored))
  if [ "$rc" -eq 0 ]; then
    line ok "$title" "$what" "$time"
    return 0
  fi
  line FAILED "$title" "$what" "$time"
  if [ "$verbose" -eq 0 ]; then show_log "$log" "$counter"; fi
  printf '\nfailed: %s (exit status %s; log: %s)\n' "$title" "$rc" "$log"
  printf 'summary: %d passed, %d failed\n' "$total_passed" "$total_failed"
  exit "$rc"
}

# skip TITLE REASON: a step that cannot run here.
skip() {
  line skip "$1" "$2" ""
  skipped_steps+=("$1 ($2)")
}

# show_log LOG COUNTER: a failed step's log, without ctest's lines for the
# tests that passed; all of it under CI, else its last $tail_lines lines.
show_log() {
  local log=$1 shown=$1 n
  if [ "$2" = count_ctest ]; then
    shown=$log.failures
    grep -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" >"$shown" || true
  fi
  n=$(wc -l <"$shown")
  if [ "${CI:-}" = true ] || [ "$n" -le $((tail_lines + 50)) ]; then
    printf '\n---- %s (%s lines) ----\n' "$shown" "$n"
    cat "$shown"
  else
    printf '\n---- last %s of %s lines of %s ----\n' "$tail_lines" "$n" "$shown"
    tail -n "$tail_lines" "$shown"
  fi
  printf -- '---- end of %s ----\n' "$shown"
}

# ---- the steps ----

cxx_build() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFB_WERROR=ON -DFB_TESTS=ON -DFB_BENCH=ON
  cmake --build "$build" -j "$jobs"
}

cxx_test() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs"
}

cxx_test_asan() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 cxx_test "$build-asan"
}

# The bridge's build script compiles the engine's sources in chunks, several
# sources to a unit, so no two sources may define the same internal name.
unity_check() {
  local unity=$build/engine_unity.cc
  find src -name '*.cc' | LC_ALL=C sort | sed "s|.*|#include \"$root/&\"|" >"$unity"
  echo "sources: $(wc -l <"$unity")"
  "${CXX:-c++}" -std=c++17 -Wall -Wextra -Werror -Isrc -fsyntax-only "$unity"
}

# Each golden file's expansion, then the tool's exit status on a clean file
# (0) and on a union, which the derive refuses (1).
expand_checks() {
  local tool=$build/flubbox-expand out=$build/golden.out
  local rs status bad=0
  for rs in tests/golden/*.rs; do
    status=0
    "$tool" "$rs" >"$out" || status=$?
    if [ "$status" -ne 0 ]; then
      echo "FAILED: $rs: flubbox-expand exited with status $status"
      bad=1
    elif diff -u "${rs%.rs}.expanded" "$out"; then
      echo "ok: $rs"
    else
      echo "FAILED: $rs: the expansion differs from ${rs%.rs}.expanded (above)"
      bad=1
    fi
  done
  status=0
  "$tool" examples/demo/src/main.rs >/dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    echo "ok: examples/demo/src/main.rs exits with status 0"
  else
    echo "FAILED: flubbox-expand examples/demo/src/main.rs: exit status $status, expected 0"
    bad=1
  fi
  status=0
  "$tool" tests/ui/union_refused.rs >/dev/null 2>&1 || status=$?
  if [ "$status" -eq 1 ]; then
    echo "ok: tests/ui/union_refused.rs exits with status 1"
  else
    echo "FAILED: flubbox-expand tests/ui/union_refused.rs: exit status $status, expected 1"
    bad=1
  fi
  return "$bad"
}

asan_build() {
  CXX=clang++ cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DFB_WERROR=ON -DFB_TESTS=ON -DFB_SANITIZE=ON
  cmake --build "$build-asan" -j "$jobs"
}

# flubbox-expand --records prints the output records of every derive in a
# file exactly as the macro's bridge receives them. They must be the same
# bytes from the g++ build and from the clang++ build (whose sanitizers lay
# out memory their own way), and from a second run of the g++ build with
# glibc filling allocated and freed memory with a pattern (MALLOC_PERTURB_)
# and a larger environment, which moves the stack. The sanitized build caps
# type nesting lower (src/parse/parse_detail.h), so a file that reaches
# the cap in either build is compared run to run only.
records() {
  local tool=$1 file=$2 status=0
  shift 2
  env "$@" "$tool" --records "$file" 2>&1 || status=$?
  echo "exit status $status"
}

determinism_checks() {
  local gcc=$build/flubbox-expand clang=$build-asan/flubbox-expand dir=$build/determinism
  local f out pad bad=0
  for f in "$gcc" "$clang"; do
    if [ ! -x "$f" ]; then
      echo "FAILED: $f is missing"
      return 1
    fi
  done
  rm -rf "$dir"
  mkdir -p "$dir"
  pad=$(printf '%4096s' '')
  for f in tests/golden/*.rs tests/ui/*.rs tests/e2e/tests/*.rs examples/demo/src/main.rs; do
    out=$dir/$(printf '%s' "$f" | tr / _)
    records "$gcc" "$f" >"$out.gcc"
    records "$gcc" "$f" MALLOC_PERTURB_=165 FB_ENV_PAD="$pad" >"$out.gcc-again"
    records "$clang" "$f" >"$out.clang"
    if ! cmp -s "$out.gcc" "$out.gcc-again"; then
      diff -u "$out.gcc" "$out.gcc-again" | head -n 60 || true
      echo "FAILED: $f: two runs of $gcc print different records (diff above)"
      bad=1
    elif grep -q '"\\"nesting too deep\\""' "$out.gcc" "$out.clang"; then
      echo "ok: $f: run to run (it reaches the nesting cap, which the sanitized build sets lower)"
    elif ! cmp -s "$out.gcc" "$out.clang"; then
      diff -u "$out.gcc" "$out.clang" | head -n 60 || true
      echo "FAILED: $f: $gcc and $clang print different records (diff above)"
      bad=1
    else
      echo "ok: $f: g++ and clang++ alike, run to run"
    fi
  done
  return "$bad"
}

fuzz_ci() {
  FUZZ_BUILD_DIR=$build-fuzz bash scripts/fuzz.sh --ci
}

rust_test() {
  cargo test --offline --workspace
}

rust_bootstrap_test() {
  RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR=target/bootstrap cargo test --offline -p flubbox -p flubbox-e2e
}

# A package holds only the files under its own folder: both crates must
# build from their packages alone (flubbox-derive with its C++ sources,
# flubbox against the packaged flubbox-derive, through Cargo's temporary
# local registry), and each package carries its README and both license
# files (flubbox/ keeps copies of the root's, which must not drift apart).
packages() {
  cargo package --offline --allow-dirty -p flubbox-derive -p flubbox
  local crate readme list f bad=0
  for crate in flubbox-derive:bridge/README.md flubbox:README.md; do
    readme=${crate#*:}
    crate=${crate%%:*}
    list=$(cargo package --list --offline --allow-dirty -p "$crate")
    for f in "$readme" LICENSE-MIT LICENSE-APACHE; do
      if printf '%s\n' "$list" | grep -qx "$f"; then
        echo "ok: $crate packages $f"
      else
        echo "FAILED: $crate does not package $f"
        bad=1
      fi
    done
  done
  for f in LICENSE-MIT LICENSE-APACHE; do
    if cmp "$f" "flubbox/$f"; then
      echo "ok: flubbox/$f equals $f"
    else
      echo "FAILED: flubbox/$f differs from $f"
      bad=1
    fi
  done
  return "$bad"
}

clippy() {
  cargo clippy --offline --workspace --all-targets -- -D warnings
}

# rust-analyzer does not expand through rustc: it loads the derive into its
# own proc-macro server, rust-analyzer-proc-macro-srv, which every toolchain
# ships in its sysroot's libexec/ and which implements the proc-macro
# interface (spans, literals) itself. A derive library only loads into the
# server of the toolchain that built it, so each toolchain whose server is
# there builds its own (target/analyzer/TOOLCHAIN), and flubbox-analyzer
# hands the top-level derives of tests/analyzer/items.rs, of the golden
# fixtures and of the demo to that server, comparing every expansion with
# flubbox-expand's.
# "TOOLCHAIN SERVER" for each server found: rustup's toolchains, else the
# rustc on PATH.
analyzer_servers() {
  local tc sysroot srv
  if command -v rustup >/dev/null 2>&1; then
    rustup toolchain list 2>/dev/null | awk '{ print $1 }' | while read -r tc; do
      sysroot=$(rustup run "$tc" rustc --print sysroot 2>/dev/null) || continue
      srv=$sysroot/libexec/rust-analyzer-proc-macro-srv
      if [ -x "$srv" ]; then echo "$tc $srv"; fi
    done
  else
    sysroot=$(rustc --print sysroot 2>/dev/null) || return 0
    srv=$sysroot/libexec/rust-analyzer-proc-macro-srv
    if [ -x "$srv" ]; then echo "rustc $srv"; fi
  fi
}

analyzer_checks() {
  local tc srv dir lib f bad=0
  cargo build --offline -p flubbox-analyzer
  while read -r tc srv; do
    echo "toolchain $tc: $srv"
    dir=target/analyzer/$tc
    if [ "$tc" = rustc ]; then
      cargo build --offline -p flubbox-derive --target-dir "$dir"
    else
      rustup run "$tc" cargo build --offline -p flubbox-derive --target-dir "$dir"
    fi
    lib=
    for f in "$dir"/debug/libflubbox_derive.so "$dir"/debug/libflubbox_derive.dylib "$dir"/debug/flubbox_derive.dll; do
      if [ -e "$f" ]; then lib=$f; fi
    done
    if [ -z "$lib" ]; then
      echo "FAILED: $tc: no flubbox-derive library in $dir/debug"
      bad=1
      continue
    fi
    target/debug/flubbox-analyzer "$srv" "$lib" "$build/flubbox-expand" \
      tests/analyzer/items.rs tests/golden/*.rs examples/demo/src/main.rs || bad=1
  done < <(analyzer_servers)
  return "$bad"
}

echo "flubbox: every test (logs in $logs; -v shows all output)"
run_step "C++: configure and build, Release ($build)" count_none cxx_build
run_step "C++: unit tests ($build)" count_ctest cxx_test "$build"
run_step "C++: the engine's sources as one translation unit" count_unity unity_check
run_step "flubbox-expand: golden expansions, exit statuses" count_golden expand_checks
if command -v clang++ >/dev/null 2>&1; then
  run_step "C++: clang++ Debug with sanitizers ($build-asan)" count_none asan_build
  run_step "C++: unit tests under sanitizers ($build-asan)" count_ctest cxx_test_asan
  run_step "flubbox-expand: same records, g++/clang++, run to run" count_determinism determinism_checks
else
  skip "C++: clang++ with sanitizers" "clang++ not found"
  skip "flubbox-expand: same records, g++/clang++" "clang++ not found"
fi
if command -v clang++ >/dev/null 2>&1 && [ -e "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ]; then
  run_step "Fuzz: every target for 20 s from its seeds ($build-fuzz)" count_fuzz fuzz_ci
else
  skip "Fuzz: every target from its seeds" "no libFuzzer runtime"
fi
run_step "Rust: workspace tests (unit, doc, e2e, compile-fail)" count_cargo rust_test
run_step "Rust: with the unstable provide API (RUSTC_BOOTSTRAP=1)" count_cargo rust_bootstrap_test
run_step "Rust: packages are self-contained" count_packages packages
if [ -n "$(analyzer_servers)" ]; then
  run_step "rust-analyzer: the derive in its proc-macro server" count_analyzer analyzer_checks
else
  skip "rust-analyzer: the derive in its proc-macro server" "no rust-analyzer-proc-macro-srv"
fi
if cargo clippy --version >/dev/null 2>&1; then
  run_step "Rust: clippy, warnings denied" count_none clippy
else
  skip "Rust: clippy" "clippy not installed"
fi

ignored=
if [ "$total_ignored" -gt 0 ]; then ignored=$(printf ', %d ignored or skipped by their runner' "$total_ignored"); fi
n_skipped=${#skipped_steps[@]}
if [ "$n_skipped" -eq 0 ]; then
  echo "all tests passed in $(seconds "$started" "$(now)")"
  printf 'summary: %d passed, 0 failed%s\n' "$total_passed" "$ignored"
  exit 0
fi
echo "the steps that ran passed in $(seconds "$started" "$(now)")"
if [ "$n_skipped" -eq 1 ]; then steps="1 step"; else steps="$n_skipped steps"; fi
printf 'summary: %d passed, 0 failed%s; %s skipped:\n' "$total_passed" "$ignored" "$steps"
printf '  %s\n' "${skipped_steps[@]}"
if [ "$require_all" -eq 1 ]; then
  echo "failed: $steps skipped (--require-all)"
  exit 1
fi
