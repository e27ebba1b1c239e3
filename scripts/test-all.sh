#!/usr/bin/env bash
# Runs every test of the repository:
#   1. the C++ engine and its unit tests, built with CMake in Release with
#      warnings as errors (g++ or $CXX, with the benchmarks compiled), run by
#      ctest, with each fuzz target's replay of its seeds and of its saved
#      findings in fuzz/regressions;
#      a check that the engine's sources compile as one translation unit
#      (the bridge's build script compiles them so); that no layer of src/
#      includes one above it and that bridge/engine.cc's part list holds
#      every source (scripts/check-layers.sh);
#      then the flubbox-expand tool over the golden fixtures of tests/golden
#      (its output must equal each NAME.expanded) and its exit statuses (a
#      clean file, a refused item, what it cannot read, a wrong option);
#      then the parser over every struct, enum and union of a handful of
#      Debian's packaged crates (scripts/registry-parse.sh --small), when
#      they are installed;
#   2. the same unit tests built with clang++ in Debug under AddressSanitizer
#      and UndefinedBehaviorSanitizer, when clang++ is installed; then
#      flubbox-expand --records of both builds over the fixtures, which must
#      print the same bytes, and the same from run to run; the unit tests
#      once more as a 32-bit program, g++ -m32 with GoogleTest built for it
#      from /usr/src/googletest ($BUILD_DIR-m32), when g++-multilib is
#      installed;
#   3. a short fuzzing run, scripts/fuzz.sh --ci: every fuzz target built
#      with libFuzzer and the sanitizers ($BUILD_DIR-fuzz), all fuzzed side
#      by side for 20 s from their seeds with a fixed seed, when clang's
#      libFuzzer runtime is installed; any finding fails it;
#   4. the Rust workspace tests: the runtime crate's unit tests and doctests,
#      the end-to-end tests and the compile-fail cases of tests/ui; then
#      tests/nostd: a #![no_std] library built with flubbox's core-error
#      feature and without std, and its tests from a std crate;
#   5. the same tests of flubbox, the end-to-end crate and tests/nostd with
#      the unstable error `provide` API enabled (RUSTC_BOOTSTRAP=1), which
#      backtraces need;
#   6. the packages of the three crates: each builds from its package alone,
#      and each carries its README and license files;
#   7. the derive in rust-analyzer's proc-macro server, for each toolchain
#      that ships one: its expansions must equal flubbox-expand's; then
#      rust-analyzer itself as an editor runs it, over LSP, on the crate of
#      tests/editor (tests/editor/lsp_check.py), which rustc builds first:
#      its expansions, diagnostics, a hover and definitions, and the same
#      run with proc macros off,
#      whose checks must fail, when a rust-analyzer, the standard library's
#      sources (/usr/src/rustc-*/library) and python3 are installed;
#   8. clippy over the workspace with warnings denied, when it is installed;
#   9. portability of the macro's build: g++ and clang++ in C++17; no
#      system header in what the macro compiles, every source and unit
#      under g++ and clang++ -nostdinc; MSVC's dialect under clang-cl-14
#      /Zs /X, and the build script's MSVC target
#      build (clang-cl, llvm-lib, lld-link), when LLVM 14's tools are
#      installed; a cross build with HOST_CXX and CXX_<host>; a launcher;
#      the default compiler and its fallback; the build script's reruns
#      after edits; the end-to-end tests with CXX=clang-cl-14
#      ($BUILD_DIR/portability); CRATE_CC_NO_DEFAULTS=1; the build script
#      run as Cargo runs it: MSVC found in made-up Visual Studio
#      installations of every layout (and the messages without one, an
#      object of /GL), each host's objects and undefined symbols (clang,
#      clang-cl, MinGW g++; illumos with g++ alone; an Apple host with an
#      iPhoneOS SDKROOT or IPHONEOS_DEPLOYMENT_TARGET), a loud compiler and
#      one that cannot start; packagers' LTO flags and target flags in
#      CXXFLAGS.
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
count_registry() {
  # "registry-parse: 7 crates (0 not installed), 352 files, 890 items (...), 0 refused, 0 internal errors, 0 not lexed"
  awk '/^registry-parse: / { n = $9; r = $(NF - 7); i = $(NF - 5); l = $(NF - 2); seen = 1 }
       END { if (!seen) { print "0 0 0 "; exit }
             printf "%d %d 0 %d items, %d refused\n", n - r - i, r + i + l, n, r }' "$1"
}
count_layers() { count_checks "$1" "checks"; }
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

# No layer of src/ includes one above or beside it, and bridge/engine.cc's
# part list holds every source (scripts/check-layers.sh).
layer_checks() {
  bash scripts/check-layers.sh
}

# expand_fails WHAT PATTERN ARGS...: flubbox-expand ARGS exits with status
# 2, prints nothing on standard output, and its whole standard error
# matches the extended regular expression PATTERN, anchored at both ends.
expand_fails() {
  local what=$1 pattern=$2 status=0 err
  shift 2
  err=$("$build/flubbox-expand" "$@" 2>&1 >"$build/expand.out") || status=$?
  if [ "$status" -eq 2 ] && [ ! -s "$build/expand.out" ] && [[ $err =~ ^${pattern}$ ]]; then
    echo "ok: flubbox-expand on $what exits with status 2"
    return 0
  fi
  echo "FAILED: flubbox-expand on $what: exit status $status (expected 2), standard error:"
  printf '%s\n' "$err"
  return 1
}

# Each golden file's expansion (those in tests/golden/core_error with the
# option of the core-error feature, those in tests/golden/no_provide as for
# a compiler without the provide API, those in tests/golden/fragments with
# `$(...)` read as a macro fragment's invisible group), then the tool's exit status on a clean
# file (0), on a union, which the derive refuses (1), and on what it cannot read
# or a wrong command line (2, with a message and nothing on standard
# output; for a wrong option the usage line and a pointer to --help, not
# the whole help).
expand_checks() {
  local tool=$build/flubbox-expand out=$build/golden.out
  local rs status bad=0 option
  for rs in tests/golden/*.rs tests/golden/core_error/*.rs tests/golden/no_provide/*.rs tests/golden/fragments/*.rs; do
    option=
    case $rs in
      tests/golden/core_error/*) option=--core-error ;;
      tests/golden/no_provide/*) option=--no-provide ;;
      tests/golden/fragments/*) option=--fragment-groups ;;
    esac
    status=0
    "$tool" $option "$rs" >"$out" || status=$?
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
  # A line of any text; the usage line and the pointer to --help.
  local nl=$'\n' line usage
  line="[^$nl]*"
  usage="${nl}usage: flubbox-expand $line${nl}$line--help$line"
  expand_fails "a directory" "flubbox-expand: cannot read tests: $line" tests || bad=1
  expand_fails "a missing file" "flubbox-expand: cannot read tests/none.rs: $line" tests/none.rs || bad=1
  expand_fails "a directory as standard input" "flubbox-expand: cannot read standard input: $line" - <tests || bad=1
  expand_fails "an unknown option" "flubbox-expand: unknown option --recrods$usage" \
    --recrods tests/golden/enum_source.rs || bad=1
  expand_fails "two files" "flubbox-expand: one FILE at most$usage" \
    tests/golden/enum_source.rs tests/golden/enum_source.rs || bad=1
  return "$bad"
}

# The parser over every struct, enum and union of a handful of Debian's
# packaged crates (scripts/registry-parse.sh --small); the whole list is a
# run of its own.
registry_parse() {
  BUILD_DIR=$build bash scripts/registry-parse.sh --small
}
# Items as a macro writes them from fragments (each type, lifetime, path,
# literal and expression in an invisible group) expand as the items written
# out: over the golden and end-to-end inputs, and over the crates of
# scripts/registry-crates-small.txt when they are installed.
fragment_checks() {
  local tool=$build/flubbox-parse-items out bad=0 what
  # run_fragments WHAT COMMAND...: COMMAND passes and ends with its
  # fragments line.
  run_fragments() {
    what=$1
    shift
    if out=$("$@" 2>&1); then
      echo "ok: $what: $(printf '%s\n' "$out" | sed -n 's/^\(registry-parse: \)\{0,1\}fragments: //p')"
    else
      printf '%s\n' "$out"
      echo "FAILED: $what"
      bad=1
    fi
  }
  run_fragments "golden inputs" "$tool" --fragments tests/golden/*.rs tests/golden/core_error/*.rs
  run_fragments "end-to-end inputs" "$tool" --fragments tests/e2e/src/*.rs tests/e2e/tests/*.rs tests/nostd/*/src/*.rs \
    examples/demo/src/*.rs
  run_fragments "end-to-end inputs of the 2015 edition" "$tool" --fragments --edition 2015 tests/edition2015/src/*.rs \
    tests/edition2015/tests/*.rs
  if command -v dpkg-query >/dev/null 2>&1 && registry_installed; then
    run_fragments "Debian's crates (a few)" env BUILD_DIR="$build" bash scripts/registry-parse.sh --small --fragments
  fi
  return "$bad"
}
count_fragments() {
  awk '/^ok: / { p++ } /^FAILED: / { f++ } /^ok: / { for (i = 1; i < NF; i++) if ($(i + 1) ~ /^items,?$/) n += $i }
       END { printf "%d %d 0 %d items\n", p, f, n }' "$1"
}

# Whether the crates of the small list are installed.
registry_installed() {
  local pkg
  for pkg in $(sed 's/#.*//' scripts/registry-crates-small.txt); do
    dpkg-query -W -f '${db:Status-Status}' "$pkg" 2>/dev/null | grep -q '^installed$' || return 1
  done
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
  RUSTC_BOOTSTRAP=1 cargo test --offline --manifest-path tests/nostd/Cargo.toml --target-dir target/bootstrap-nostd \
    --features flubbox-nostd-check/provide
}

# tests/nostd, a workspace of its own so that its features stay out of the
# main one: the #![no_std] library alone, which builds flubbox with
# core-error and without std (so neither needs std or alloc), then its tests
# from a std crate that also depends on flubbox with the default features,
# in one build.
nostd_test() {
  cargo build --offline --manifest-path tests/nostd/Cargo.toml --target-dir target/nostd -p flubbox-nostd
  cargo test --offline --manifest-path tests/nostd/Cargo.toml --target-dir target/nostd
}

# A package holds only the files under its own folder: the three crates
# must build from their packages alone (flubbox-codec; flubbox-derive with
# its C++ sources, against the packaged flubbox-codec; flubbox against the
# packaged flubbox-derive, with its default features and with core-error
# alone). Packaged together, they verify through Cargo's
# temporary local registry, which needs no registry index: a fresh
# CARGO_HOME shows it. Each package carries its README and both license
# files (flubbox/ and bridge/codec/ keep copies of the root's, which must not
# drift apart).
packages() {
  local home
  home=$(mktemp -d)
  CARGO_HOME=$home cargo package --offline --allow-dirty -p flubbox-codec -p flubbox-derive -p flubbox ||
    { rm -rf "$home"; return 1; }
  # Again with flubbox as a crate without std builds it: core-error alone.
  CARGO_HOME=$home cargo package --offline --allow-dirty -p flubbox-codec -p flubbox-derive -p flubbox \
    --no-default-features --features flubbox/core-error || { rm -rf "$home"; return 1; }
  rm -rf "$home"
  local crate readme list f dir bad=0
  for crate in flubbox-codec:README.md flubbox-derive:bridge/README.md flubbox:README.md; do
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
  for dir in flubbox bridge/codec; do
    for f in LICENSE-MIT LICENSE-APACHE; do
      if cmp "$f" "$dir/$f"; then
        echo "ok: $dir/$f equals $f"
      else
        echo "FAILED: $dir/$f differs from $f"
        bad=1
      fi
    done
  done
  # The probe of the provide API, in both build scripts' packages: the
  # same module, and the derive's probe holding the runtime's whole.
  if cmp bridge/provide_probe.rs flubbox/provide_probe.rs; then
    echo "ok: flubbox/provide_probe.rs equals bridge/provide_probe.rs"
  else
    echo "FAILED: flubbox/provide_probe.rs differs from bridge/provide_probe.rs"
    bad=1
  fi
  case "$(cat bridge/probe.rs)" in
    *"$(cat flubbox/probe.rs)"*) echo "ok: bridge/probe.rs holds flubbox/probe.rs" ;;
    *)
      echo "FAILED: bridge/probe.rs does not hold flubbox/probe.rs whole"
      bad=1
      ;;
  esac
  return "$bad"
}

clippy() {
  cargo clippy --offline --workspace --all-targets -- -D warnings
  cargo clippy --offline --manifest-path tests/nostd/Cargo.toml --target-dir target/nostd --workspace --all-targets \
    -- -D warnings
}

# ---- portability: the engine as users' builds compile it ----
# The checks build a small user crate ($port/user: one derive, run to print
# its message) against this tree, each in its own target directory under
# $port, with the compiler variables of the C++ build cleared but for those
# a check sets. $port/bin holds the stand-in tools.
port=$build/portability

host_triple() { rustc -vV | sed -n 's/^host: //p'; }

# no_cxx_env [NAME=VALUE...] CMD...: CMD (a command or a function) in a
# subshell without CXX, CXXFLAGS, AR or CXXSTDLIB in any of their forms
# (HOST_CXX, CXX_<target>, ...), with the NAME=VALUE given set.
no_cxx_env() {
  (
    for name in $(compgen -e | grep -E '^((HOST|TARGET)_)?(CXX|CXXFLAGS|AR|CXXSTDLIB)(_[A-Za-z0-9_]+)?$'); do
      unset "$name"
    done
    while [ "$#" -gt 0 ] && [[ $1 == [A-Za-z_]*=* ]]; do
      export "${1?}"
      shift
    done
    "$@"
  )
}

# user_build NAME CARGO-ARGS...: builds the user crate in $port/target-NAME,
# its output in $port/NAME.log.
user_build() {
  local name=$1
  shift
  CARGO_TARGET_DIR=$port/target-$name cargo build --offline \
    --manifest-path "$port/user/Cargo.toml" "$@" >"$port/$name.log" 2>&1
}

# user_runs NAME BINARY: the built user binary prints the derived message.
user_runs() {
  local got
  got=$("$2" 2>&1) || true
  if [ "$got" = "built by the derive" ]; then
    echo "ok: $1: the user crate builds and runs"
  else
    echo "FAILED: $1: the user binary printed '$got'"
    return 1
  fi
}

# The engine's objects in a target directory.
engine_objects() { ls "$1"/debug/build/flubbox-derive-*/out/flubbox_engine_*.o* 2>/dev/null; }

port_setup() {
  rm -rf "$port"
  mkdir -p "$port/user/src" "$port/bin"
  cat >"$port/user/Cargo.toml" <<TOML
[package]
name = "portability-user"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
flubbox = { path = "$root/flubbox" }

[workspace]
TOML
  cat >"$port/user/src/main.rs" <<'RS'
#[derive(Debug, flubbox::Error)]
#[error("built by the {what}")]
struct Built {
    what: &'static str,
}

fn main() {
    println!("{}", Built { what: "derive" });
}
RS
  # A compiler for another machine, as a cross build's CXX names it: it
  # records each call and fails.
  cat >"$port/bin/target-c++" <<'SH'
#!/bin/sh
echo "$*" >>"$(dirname "$0")/target-c++.calls"
echo "target-c++: compiles for the target only" >&2
exit 1
SH
  # A launcher that records each call and runs the rest of its words.
  cat >"$port/bin/ccache" <<'SH'
#!/bin/sh
echo "$*" >>"$(dirname "$0")/ccache.calls"
exec "$@"
SH
  # A clang++ that cannot build the engine (no C++ library headers).
  mkdir -p "$port/broken"
  cat >"$port/broken/clang++" <<'SH'
#!/bin/sh
echo "$*" >>"$(dirname "$0")/clang++.calls"
echo "fatal error: 'cstdint' file not found" >&2
exit 1
SH
  chmod +x "$port/bin/target-c++" "$port/bin/ccache" "$port/broken/clang++"
}

# A cross build compiles the macro with the host's compiler: CXX names a
# compiler that fails, HOST_CXX (then CXX_<host triple>) the real one.
# Without either, the same build fails, through CXX.
cross_checks() {
  port_setup
  local host fail=$port/bin/target-c++ calls=$port/bin/target-c++.calls bad=0
  host=$(host_triple)
  if no_cxx_env CXX="$fail" user_build cross-cxx --target "$host"; then
    echo "FAILED: with CXX=$fail alone the build succeeded"
    bad=1
  elif [ -s "$calls" ] && grep -q 'target-c++: compiles for the target only' "$port/cross-cxx.log"; then
    echo "ok: with CXX alone the build runs the target's compiler, and fails"
  else
    echo "FAILED: with CXX=$fail alone the build failed otherwise (see $port/cross-cxx.log)"
    bad=1
  fi
  local var
  for var in HOST_CXX "CXX_${host//-/_}"; do
    rm -f "$calls"
    if ! no_cxx_env CXX="$fail" "$var=c++" user_build "cross-$var" --target "$host"; then
      cat "$port/cross-$var.log"
      echo "FAILED: CXX=$fail $var=c++: the build failed (log above)"
      bad=1
    elif [ -s "$calls" ]; then
      echo "FAILED: CXX=$fail $var=c++: the target's compiler was run"
      bad=1
    else
      user_runs "CXX=target-c++ $var=c++ --target $host" \
        "$port/target-cross-$var/$host/debug/portability-user" || bad=1
    fi
  done
  return "$bad"
}

# CXX may start with a launcher: the engine is compiled through it.
launcher_checks() {
  port_setup
  local calls=$port/bin/ccache.calls
  no_cxx_env CXX="$port/bin/ccache c++" user_build launcher || { cat "$port/launcher.log"; return 1; }
  user_runs "CXX='ccache c++'" "$port/target-launcher/debug/portability-user"
  if grep -q '^c++ .*-c bridge/engine.cc' "$calls" 2>/dev/null; then
    echo "ok: the launcher ran c++ on the engine $(wc -l <"$calls") times"
  else
    echo "FAILED: the launcher's record shows no compile of the engine: $(cat "$calls" 2>/dev/null)"
    return 1
  fi
}

# CRATE_CC_NO_DEFAULTS=1: only the flags the engine needs, -fPIC among them,
# so that the macro still links (the user crate builds and runs); "0" counts
# as unset (the build script run as Cargo runs it keeps -O0).
no_defaults_checks() {
  port_setup
  local calls=$port/bin/ccache.calls script out=$port/no-defaults-0 bad=0
  no_cxx_env CRATE_CC_NO_DEFAULTS=1 CXX="$port/bin/ccache c++" user_build no-defaults ||
    { cat "$port/no-defaults.log"; return 1; }
  user_runs "CRATE_CC_NO_DEFAULTS=1" "$port/target-no-defaults/debug/portability-user" || bad=1
  if grep -q -- '-c bridge/engine.cc' "$calls" && ! grep -q -- ' -O0 ' "$calls" && grep -q -- ' -fPIC ' "$calls"; then
    echo "ok: CRATE_CC_NO_DEFAULTS=1: -fPIC and no optimisation level"
  else
    echo "FAILED: CRATE_CC_NO_DEFAULTS=1: the command lines were: $(cat "$calls")"
    bad=1
  fi
  script=$(build_script)
  : >"$calls"
  if ! run_script "$script" "$out" "$(host_triple)" CRATE_CC_NO_DEFAULTS=0 CXX="$port/bin/ccache c++"; then
    cat "$out.err"
    echo "FAILED: CRATE_CC_NO_DEFAULTS=0: the build script failed (above)"
    bad=1
  elif grep -q -- ' -fPIC -O0 ' "$calls"; then
    echo "ok: CRATE_CC_NO_DEFAULTS=0 counts as unset"
  else
    echo "FAILED: CRATE_CC_NO_DEFAULTS=0: the defaults were left out: $(cat "$calls")"
    bad=1
  fi
  return "$bad"
}

# With no compiler set: clang++ when it builds the engine, else c++ with
# one warning (a clang++ that fails stands first on the PATH).
default_compiler_checks() {
  port_setup
  local bad=0 comment
  if command -v clang++ >/dev/null 2>&1; then
    no_cxx_env user_build default || { cat "$port/default.log"; return 1; }
    user_runs "no CXX" "$port/target-default/debug/portability-user" || bad=1
    comment=$(engine_objects "$port/target-default" | xargs -n1 readelf -p .comment 2>/dev/null)
    if grep -q clang <<<"$comment"; then
      echo "ok: with no CXX, clang++ built the engine"
    else
      echo "FAILED: with no CXX the engine was not built by clang++: $comment"
      bad=1
    fi
  fi
  PATH=$port/broken:$PATH no_cxx_env user_build fallback || { cat "$port/fallback.log"; return 1; }
  user_runs "a clang++ that fails" "$port/target-fallback/debug/portability-user" || bad=1
  local warnings
  warnings=$(grep -c 'clang++ cannot build the engine' "$port/fallback.log" || true)
  comment=$(engine_objects "$port/target-fallback" | xargs -n1 readelf -p .comment 2>/dev/null)
  if [ ! -s "$port/broken/clang++.calls" ]; then
    echo "FAILED: the failing clang++ was not tried"
    bad=1
  elif [ "$warnings" -ne 1 ] || grep -q clang <<<"$comment"; then
    cat "$port/fallback.log"
    echo "FAILED: a clang++ that fails: $warnings fallback warnings (one expected), objects: $comment"
    bad=1
  else
    echo "ok: a clang++ that fails: c++ built the engine, with one warning"
  fi
  return "$bad"
}

# The build script runs again when a source of the engine changes, and only
# then: the packaged crate, built on its own (with the packaged
# flubbox-codec beside it), after each edit. Packaged and built with a
# CARGO_HOME of its own, as `packages` does: a user's may replace crates-io
# with a directory (vendored and offline setups), which `cargo package`
# refuses.
rerun_checks() {
  rm -rf "$port/package" "$port/target-package/package" "$port/cargo-home"
  mkdir -p "$port/package" "$port/cargo-home"
  local home
  home=$(cd "$port/cargo-home" && pwd)
  CARGO_HOME=$home CARGO_TARGET_DIR=$port/target-package cargo package --offline --allow-dirty --no-verify \
    -p flubbox-codec -p flubbox-derive
  local crate
  for crate in "$port"/target-package/package/*.crate; do tar -xzf "$crate" -C "$port/package"; done
  local pkg codec
  pkg=$(echo "$port"/package/flubbox-derive-*)
  codec=$(echo "$port"/package/flubbox-codec-*)
  printf '[workspace]\n\n[patch.crates-io]\nflubbox-codec = { path = "../%s" }\n' "${codec##*/}" >>"$pkg/Cargo.toml"
  local log=$port/rerun.log edit bad=0
  build_pkg() { CARGO_HOME=$home CARGO_TARGET_DIR=$port/target-rerun no_cxx_env cargo build --offline -v --manifest-path "$pkg/Cargo.toml" >"$log" 2>&1; }
  build_pkg || { cat "$log"; return 1; }
  # EDIT:EXPECTED, EXPECTED being rerun or fresh.
  for edit in -:fresh src/parse/cursor.cc:rerun src/base/vec.h:rerun bridge/engine.cc:rerun README.md:fresh; do
    local file=${edit%:*} want=${edit##*:} got=fresh
    if [ "$file" != - ]; then printf '\n// edited\n' >>"$pkg/$file"; fi
    build_pkg || { cat "$log"; return 1; }
    if grep -q 'build-script-build`' "$log"; then got=rerun; fi
    local what="after an edit of $file"
    if [ "$file" = - ]; then what="with nothing changed"; fi
    if [ "$got" = "$want" ]; then
      echo "ok: $what the build script is $want"
    else
      echo "FAILED: $what the build script is $got, expected $want"
      bad=1
    fi
  done
  return "$bad"
}

# The cl.exe spelling end to end: clang-cl for the host's target (ELF
# objects, archived with ar) builds the macro, and the end-to-end tests
# pass with it.
clang_cl_e2e() {
  local host target=$port/target-clang-cl
  host=$(host_triple)
  CARGO_TARGET_DIR=$target no_cxx_env CXX=clang-cl-14 CXXFLAGS="--target=$host" \
    cargo test --offline -p flubbox-e2e
  local f
  for f in $(engine_objects "$target"); do
    case $f in *.obj) ;; *) echo "FAILED: $f: not named as cl.exe's objects"; return 1 ;; esac
    if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" != '177ELF' ]; then
      echo "FAILED: $f is not an ELF object"
      return 1
    fi
  done
}

# MSVC's dialect as far as clang can check it: every source of the engine
# under clang-cl /Zs /X (no include directory but src/) on its default
# Windows target, as clang-cl and with __clang__ undefined (MSVC's branches
# of src/base/sys.h and src/base/util.h), warnings as errors.
msvc_dialect() {
  local out=$port/clang-cl.out f mode bad=0
  mkdir -p "$port"
  for f in $(find src -name '*.cc' | LC_ALL=C sort); do
    for mode in clang-cl /U__clang__; do
      local extra=()
      if [ "$mode" != clang-cl ]; then extra=("$mode"); fi
      if clang-cl-14 /nologo /X /std:c++17 /Zs /TP /W4 /WX "${extra[@]}" /Isrc -- "$f" >"$out" 2>&1; then
        echo "ok: $f ($mode)"
      else
        cat "$out"
        echo "FAILED: $f ($mode): errors or warnings under clang-cl /X (above)"
        bad=1
      fi
    done
  done
  # What clang-cl accepts but MSVC does not: GNU attributes, builtins and
  # extensions, which belong behind the macros of src/base/util.h.
  if grep -rnE '__attribute__|__builtin_|__extension__|__typeof__|__PRETTY_FUNCTION__|#pragma GCC|__int128|__asm|\[\[gnu::' \
    --include='*.h' --include='*.cc' src | grep -v '^src/base/util\.h:'; then
    echo "FAILED: GNU-only syntax outside src/base/util.h (above)"
    bad=1
  else
    echo "ok: no GNU-only syntax outside src/base/util.h"
  fi
  return "$bad"
}

# The MSVC target's build: the build script (with every host's paths, as
# below), run as Cargo runs it for x86_64-pc-windows-msvc with clang-cl (no
# Windows SDK, no INCLUDE: the engine reads no header) and llvm-lib, makes
# COFF objects with MSVC's flags and a flubbox_engine.lib; linked into a
# DLL with lld-link, the library defines the entry points and needs nothing
# but C functions (no C++ library).
msvc_target() {
  local target=$port/target-msvc out=$port/msvc-out
  RUSTFLAGS=$every_host_rustflags CARGO_TARGET_DIR=$target cargo build --offline -p flubbox-derive
  local script
  script=$(ls "$target"/debug/build/flubbox-derive-*/build-script-build | head -n 1)
  rm -rf "$out"
  mkdir -p "$out"
  env -i PATH="$PATH" CARGO_MANIFEST_DIR="$root" OUT_DIR="$out" \
    TARGET=x86_64-pc-windows-msvc HOST=x86_64-pc-windows-msvc \
    CARGO_CFG_TARGET_ENV=msvc CARGO_CFG_TARGET_OS=windows CARGO_CFG_TARGET_FEATURE=fxsr,sse,sse2 \
    OPT_LEVEL=0 NUM_JOBS=2 CXX=clang-cl-14 CXXFLAGS="--target=x86_64-pc-windows-msvc" AR=llvm-lib-14 "$script" >"$out/script.out"
  echo "ok: the build script ran for x86_64-pc-windows-msvc"
  local f
  for f in "$out"/flubbox_engine_0.obj "$out"/flubbox_engine_1.obj; do
    if [ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = 6486 ]; then
      echo "ok: $(basename "$f") is an x86-64 COFF object"
    else
      echo "FAILED: $f is not an x86-64 COFF object"
      return 1
    fi
  done
  lld-link-14 /dll /noentry /nodefaultlib /force:unresolved /out:"$out/engine.dll" \
    /export:fb_abi_version /export:fb_derive_error /export:fb_derive_error_with /export:fb_output_free \
    "$out/flubbox_engine.lib" >"$out/link.out" 2>&1 || { cat "$out/link.out"; return 1; }
  local missing
  missing=$(sed -n 's/.*undefined symbol: \(__declspec(dllimport) \)\{0,1\}\([^ ]*\).*/\2/p' "$out/link.out" | sort -u)
  echo "undefined, for the C runtime:" $missing
  if grep -E '^(\?|fb_)' <<<"$missing"; then
    echo "FAILED: the DLL lacks the symbols above (C++ or the engine's)"
    return 1
  fi
  echo "ok: lld-link links flubbox_engine.lib into a DLL that exports the entry points"
}

# ---- the build script run as Cargo runs it, for any host ----
# A build script only looks for MSVC and reads the object format of the
# host it was built for; `--cfg flubbox_every_host` compiles in what every
# host needs, each chosen by HOST at run time as on that host, so that one
# machine runs the build script as every host does.
every_host_rustflags="${RUSTFLAGS:-} --cfg flubbox_every_host"
# The compiled build script of flubbox-derive, so (built in $build/script,
# which the checks' `port_setup` leaves alone).
script_dir=$build/script
build_script() {
  RUSTFLAGS=$every_host_rustflags CARGO_TARGET_DIR=$script_dir cargo build --offline -q -p flubbox-derive >&2
  local f
  f=$(ls -t "$script_dir"/debug/build/flubbox-derive-*/build-script-build | head -n 1)
  echo "$(cd "$(dirname "$f")" && pwd)/build-script-build"
}

# run_script SCRIPT OUT HOST [NAME=VALUE...]: runs the build script for a
# proc macro on HOST, as Cargo would (HOST and TARGET alike, the target's
# cfg values, OUT_DIR=OUT, emptied first unless KEEP_OUT is set), with
# nothing else of this
# shell's environment but PATH and the NAME=VALUE given (which may set
# PATH for the script); its stdout in
# OUT.out, its stderr in OUT.err.
run_script() {
  local script=$1 out=$2 host=$3
  shift 3
  local os env=
  case $host in
    *-windows-msvc) os=windows env=msvc ;;
    *-windows-gnu) os=windows env=gnu ;;
    *-apple-darwin) os=macos ;;
    *-freebsd) os=freebsd ;;
    *-illumos) os=illumos ;;
    *-linux-gnu) os=linux env=gnu ;;
    *-linux-musl) os=linux env=musl ;;
    *) os=linux ;;
  esac
  if [ -z "${KEEP_OUT:-}" ]; then rm -rf "$out"; fi
  mkdir -p "$out"
  env -i PATH="$PATH" CARGO_MANIFEST_DIR="$root" OUT_DIR="$out" HOST="$host" TARGET="$host" \
    CARGO_CFG_TARGET_OS=$os CARGO_CFG_TARGET_ENV=$env CARGO_CFG_TARGET_FEATURE=fxsr,sse,sse2 \
    OPT_LEVEL=0 "$@" "$script" >"$out.out" 2>"$out.err"
}

# expect_failure WHAT LOG PATTERN...: the build failed, and LOG holds each
# PATTERN (fixed strings).
expect_failure() {
  local what=$1 log=$2 p
  shift 2
  for p in "$@"; do
    if ! grep -qF -- "$p" "$log"; then
      cat "$log"
      echo "FAILED: $what: the message (above) does not say '$p'"
      return 1
    fi
  done
  echo "ok: $what: the build fails with the message"
}

# The first bytes of FILE in hex.
magic() { head -c "$2" "$1" | od -An -tx1 | tr -d ' \n'; }

# Made-up Visual Studio installations, in every layout the build script
# looks through, each under a root of its own (for %ProgramFiles(x86)%)
# below $fake: a vswhere.exe that prints the lines of its vswhere.list (a
# line "preview:PATH" only with -prerelease), in UTF-8 with -utf8 and else
# in CP1252 as a console does; cl.exe and lib.exe that forward to
# clang-cl-14 /X for their folder's architecture and to llvm-lib-14, each
# call recorded in $fake/cl.calls with the program and its PATH.

# fake_tools BIN: cl.exe and lib.exe in BIN (a folder named x64, x86 or
# arm64).
fake_tools() {
  local bin=$1 target
  case ${bin##*/} in x64) target=x86_64 ;; x86) target=i686 ;; arm64) target=aarch64 ;; esac
  mkdir -p "$bin"
  cat >"$bin/cl.exe" <<SH
#!/bin/sh
echo "\$0 PATH=\$PATH \$*" >>"$fake/cl.calls"
exec $(command -v clang-cl-14) --target=$target-pc-windows-msvc /X "\$@"
SH
  cat >"$bin/lib.exe" <<SH
#!/bin/sh
exec $(command -v llvm-lib-14) "\$@"
SH
  chmod +x "$bin/cl.exe" "$bin/lib.exe"
}

# fake_vs DIR VERSION FILE FOLDER...: an installation at DIR whose tools'
# version VERSION is in VC/Auxiliary/Build/Microsoft.VCToolsVersion.FILE.txt
# (FILE being "default" or, say, "v142.default"), with the tools in each
# FOLDER (Hostx64/x64, ...) of VC/Tools/MSVC/VERSION/bin.
fake_vs() {
  local dir=$1 version=$2 file=$3 folder
  shift 3
  mkdir -p "$dir/VC/Auxiliary/Build"
  printf '%s\r\n' "$version" >"$dir/VC/Auxiliary/Build/Microsoft.VCToolsVersion.$file.txt"
  for folder in "$@"; do fake_tools "$dir/VC/Tools/MSVC/$version/bin/$folder"; done
}

# fake_vswhere ROOT LINE...: ROOT's vswhere.exe, listing the LINEs.
fake_vswhere() {
  local root=$1 installer="$1/Microsoft Visual Studio/Installer"
  shift
  mkdir -p "$installer"
  printf '%s\n' "$@" >"$installer/vswhere.list"
  # The build script runs it with PATH=$empty: every program by its path.
  cat >"$installer/vswhere.exe" <<SH
#!/bin/sh
echo "\$*" >>"$installer/vswhere.calls"
case " \$* " in *" -prerelease "*) pre=1 ;; *) pre= ;; esac
case " \$* " in *" -utf8 "*) code=UTF-8 ;; *) code=CP1252 ;; esac
while IFS= read -r line; do
  case \$line in
    preview:*) if [ -n "\$pre" ]; then printf '%s\\r\\n' "\${line#preview:}"; fi ;;
    *) printf '%s\\r\\n' "\$line" ;;
  esac
done <"$installer/vswhere.list" | $(command -v iconv) -f UTF-8 -t "\$code"
SH
  chmod +x "$installer/vswhere.exe"
}

# lookup_case WHAT HOST BIN PATH MAGIC NAME=VALUE...: the build script, run
# for HOST with no CXX, an empty INCLUDE and the NAME=VALUEs (PATH=$empty
# unless they set it), compiles the engine with BIN/cl.exe, whose PATH is
# PATH ("BIN;$empty" when PATH is -), into objects whose first two bytes are
# MAGIC.
lookup_case() {
  local what=$1 host=$2 cl=$3/cl.exe path=$4 want=$5
  if [ "$path" = - ]; then path="$3;$empty"; fi
  shift 5
  : >"$fake/cl.calls"
  if ! run_script "$script" "$out" "$host" PATH="$empty" NUM_JOBS=2 INCLUDE= "$@"; then
    cat "$out.err"
    echo "FAILED: $what: the build script failed (above)"
    return 1
  fi
  if ! grep -qF "$cl PATH=$path " "$fake/cl.calls" || grep -vqF "$cl PATH=$path " "$fake/cl.calls"; then
    echo "FAILED: $what: not every compile ran $cl with PATH=$path: $(cat "$fake/cl.calls")"
    return 1
  fi
  local f
  for f in "$out"/flubbox_engine_0.obj "$out"/flubbox_engine_1.obj; do
    if [ "$(magic "$f" 2)" != "$want" ]; then
      echo "FAILED: $what: $f does not start with $want"
      return 1
    fi
  done
  echo "ok: $what: $cl built the engine"
}

# MSVC outside a Developer prompt: no CXX, an empty INCLUDE, no compiler on
# PATH, %ProgramFiles(x86)% pointing at made-up installations (above). The
# build script finds the tools in each layout and builds with them; in the
# common one, lld-link links the archive into a DLL that exports the entry
# points. Then the failures: no installation, a Developer prompt for
# another architecture, each with its message, and an object of cl.exe's
# /GL, which is not machine code.
msvc_lookup_checks() {
  local script fake out empty
  script=$(build_script)
  rm -rf "$build/fake-msvc"
  mkdir -p "$build/fake-msvc/empty"
  fake=$(cd "$build/fake-msvc" && pwd)
  out=$fake/out
  empty=$fake/empty
  local x64=x86_64-pc-windows-msvc arm64=aarch64-pc-windows-msvc
  local vs22="Microsoft Visual Studio/2022/BuildTools" vs19="Microsoft Visual Studio/2019/Community"
  local bin22=VC/Tools/MSVC/14.38.33130/bin bin19=VC/Tools/MSVC/14.29.30133/bin

  # The common layout: vswhere.exe's latest, VS 2022 with the x64 tools.
  local r=$fake/common
  fake_vs "$r/$vs22" 14.38.33130 default Hostx64/x64
  fake_vswhere "$r" "$r/$vs22"
  lookup_case "VS 2022, x64" $x64 "$r/$vs22/$bin22/Hostx64/x64" - 6486 "ProgramFiles(x86)=$r"
  lld-link-14 /dll /noentry /nodefaultlib /force:unresolved /out:"$out/engine.dll" \
    /export:fb_abi_version /export:fb_derive_error /export:fb_output_free \
    "$out/flubbox_engine.lib" >"$out/link.out" 2>&1 || { cat "$out/link.out"; return 1; }
  if grep -E 'undefined symbol: (\?|fb_)' "$out/link.out"; then
    echo "FAILED: the DLL lacks the symbols above"
    return 1
  fi
  echo "ok: lld-link links the installation's archive into a DLL that exports the entry points"
  # Stale prompt variables (no cl.exe on PATH): the lookup goes on.
  lookup_case "stale Developer prompt variables" $x64 "$r/$vs22/$bin22/Hostx64/x64" - 6486 "ProgramFiles(x86)=$r" \
    'VCINSTALLDIR=C:\VS\VC\' VSCMD_ARG_TGT_ARCH=x64

  # An arm64 host with VS 2019: only the x64 and x86 compilers for arm64;
  # the x64 one runs, with its own host's folder on PATH.
  r=$fake/arm64
  fake_vs "$r/$vs19" 14.29.30133 default Hostx86/arm64 Hostx64/arm64
  fake_vswhere "$r" "$r/$vs19"
  lookup_case "arm64 host, VS 2019" $arm64 "$r/$vs19/$bin19/Hostx64/arm64" \
    "$r/$vs19/$bin19/Hostx64/arm64;$r/$vs19/$bin19/Hostx64/x64;$empty" 64aa "ProgramFiles(x86)=$r"

  # An x86 prompt of VS 2019 while vswhere's latest is VS 2022: the
  # prompt's installation, with its tools' version.
  r=$fake/prompt
  fake_vs "$r/$vs22" 14.38.33130 default Hostx64/x64
  fake_vs "$r/$vs19" 14.29.30133 default Hostx64/x64 Hostx86/x86
  fake_vswhere "$r" "$r/$vs22" "$r/$vs19"
  lookup_case "an x86 prompt of VS 2019, VS 2022 installed" $x64 "$r/$vs19/$bin19/Hostx64/x64" - 6486 \
    "ProgramFiles(x86)=$r" 'VCINSTALLDIR=C:\VS19\VC\' VSCMD_ARG_TGT_ARCH=x86 "VSINSTALLDIR=$r/$vs19/" \
    VCToolsVersion=14.29.30133

  # The latest installation partial (no cl.exe), an older one complete.
  r=$fake/partial
  fake_vs "$r/$vs22" 14.38.33130 default
  fake_vs "$r/$vs19" 14.29.30133 default Hostx64/x64
  fake_vswhere "$r" "$r/$vs22" "$r/$vs19"
  lookup_case "the latest installation partial" $x64 "$r/$vs19/$bin19/Hostx64/x64" - 6486 "ProgramFiles(x86)=$r"

  # A Preview alone, which vswhere.exe lists only with -prerelease.
  r=$fake/preview
  local pre="Microsoft Visual Studio/2022/Preview"
  fake_vs "$r/$pre" 14.40.33521 default Hostx64/x64
  fake_vswhere "$r" "preview:$r/$pre"
  lookup_case "a Preview alone" $x64 "$r/$pre/VC/Tools/MSVC/14.40.33521/bin/Hostx64/x64" - 6486 \
    "ProgramFiles(x86)=$r"

  # VS 2022 with the v142 toolset alone.
  r=$fake/v142
  fake_vs "$r/$vs22" 14.29.30133 v142.default Hostx64/x64
  fake_vswhere "$r" "$r/$vs22"
  lookup_case "VS 2022 with the v142 toolset alone" $x64 "$r/$vs22/$bin19/Hostx64/x64" - 6486 "ProgramFiles(x86)=$r"

  # An installation under a path that is not ASCII.
  r=$fake/unicode
  local home="Users/Jürgen/VS 2022"
  fake_vs "$r/$home" 14.38.33130 default Hostx64/x64
  fake_vswhere "$r" "$r/$home"
  lookup_case "a path that is not ASCII" $x64 "$r/$home/$bin22/Hostx64/x64" - 6486 "ProgramFiles(x86)=$r"

  # No vswhere.exe: the installer's records of its instances, the newest
  # first (one of them without its tools), escapes in their JSON.
  r=$fake/records
  local instances=$r/data/Microsoft/VisualStudio/Packages/_Instances
  fake_vs "$r/$vs22" 14.38.33130 default
  fake_vs "$r/$vs19" 14.29.30133 default Hostx64/x64
  mkdir -p "$instances/0a1b2c3d" "$instances/9f8e7d6c" "$r/pf"
  printf '{\n  "installationPath": "%s",\n  "installationVersion": "17.9.34607.119",\n  "selectedPackages": [{"id": "Microsoft.VisualStudio.Workload.VCTools"}]\n}\n' \
    "$(sed 's|/|\\/|g' <<<"$r/$vs22")" >"$instances/0a1b2c3d/state.json"
  printf '{"installationVersion": "16.11.34601.136", "installationPath" : "%s"}' "$r/$vs19" >"$instances/9f8e7d6c/state.json"
  lookup_case "no vswhere.exe, the instances' records" $x64 "$r/$vs19/$bin19/Hostx64/x64" - 6486 \
    "ProgramFiles(x86)=$r/pf" "ProgramData=$r/data"

  # A Developer prompt for the host: the cl.exe of its PATH, a list of
  # Windows, with `;`.
  local bin=$fake/common/$vs22/$bin22/Hostx64/x64
  lookup_case "a Developer prompt for x64, PATH with ;" $x64 "$bin" "$empty;$bin" 6486 PATH="$empty;$bin" \
    'VCINSTALLDIR=C:\VS\VC\' VSCMD_ARG_TGT_ARCH=x64 "ProgramFiles(x86)=$empty"

  # No installation: every place looked at, what to install, and the
  # alternative.
  local msg=('"Desktop development with C++"' 'Visual Studio Build Tools' 'CXX=clang-cl and AR=llvm-lib')
  if run_script "$script" "$out" $x64 PATH="$empty" "ProgramFiles(x86)=$empty" "ProgramData=$empty"; then
    echo "FAILED: with no installation the build script succeeded"
    return 1
  fi
  expect_failure "no Visual Studio installation" "$out.err" "${msg[@]}" "no Visual Studio installer (no $empty/" \
    "no record of an installation in $empty/Microsoft/VisualStudio/Packages/_Instances" "no cl.exe on PATH"
  # A Developer prompt for x86 on this x64 host, its cl.exe on PATH, the
  # latest installation without the x64 tools.
  r=$fake/x86
  fake_vs "$r/$vs22" 14.38.33130 default Hostx86/x86
  fake_vswhere "$r" "$r/$vs22"
  if run_script "$script" "$out" $x64 PATH="$r/$vs22/$bin22/Hostx86/x86" 'VCINSTALLDIR=C:\VS\VC\' VSCMD_ARG_TGT_ARCH=x86 \
    "ProgramFiles(x86)=$r"; then
    echo "FAILED: in a Developer prompt for x86 the build script succeeded"
    return 1
  fi
  expect_failure "a Developer prompt for x86" "$out.err" "${msg[@]}" "Developer prompt for x86" "open the prompt for x64" \
    "the installation $r/$vs22: the C++ tools 14.38.33130 have no $r/$vs22/$bin22/Hostx64/x64/cl.exe"
  # cl.exe's /GL makes objects of its linker's own, not machine code.
  r=$fake/gl
  fake_vs "$r/$vs22" 14.38.33130 default Hostx64/x64
  fake_vswhere "$r" "$r/$vs22"
  cat >"$r/$vs22/$bin22/Hostx64/x64/cl.exe" <<SH
#!/bin/sh
for a; do case \$a in /Fo*) obj=\${a#/Fo} ;; esac; done
# An anonymous object's header: 0, 0xffff, version 1, x86-64, then no
# big-object class id.
printf '\\000\\000\\377\\377\\001\\000\\144\\206' >"\$obj"
$(command -v head) -c 56 /dev/zero >>"\$obj"
SH
  if run_script "$script" "$out" $x64 PATH="$empty" "ProgramFiles(x86)=$r"; then
    echo "FAILED: objects of /GL: the build script succeeded"
    return 1
  fi
  expect_failure "objects of /GL" "$out.err" "flubbox_engine_0.obj is an object of cl.exe's whole-program optimisation (as /GL makes), not machine code" \
    "$r/$vs22/$bin22/Hostx64/x64/cl.exe\` (the default)" "Set HOST_CXX and HOST_CXXFLAGS"
}

# Packagers' flags: the LTO flags of dpkg-buildflags, with the default
# compiler, the user crate linked by rust-lld and by the system linker;
# CXX=g++ with plain -flto. The objects are native code all the same.
packager_checks() {
  port_setup
  local lto bad=0
  lto=$(DEB_BUILD_MAINT_OPTIONS=optimize=+lto dpkg-buildflags --get CXXFLAGS)
  echo "dpkg-buildflags: $lto"
  case $lto in *-flto*) ;; *) echo "FAILED: dpkg-buildflags gives no LTO flag"; return 1 ;; esac
  local name linker
  for linker in rust-lld system; do
    local rustflags=
    if [ "$linker" = system ]; then rustflags=-Clinker-features=-lld; fi
    name=lto-$linker
    if no_cxx_env CXXFLAGS="$lto" RUSTFLAGS="$rustflags" user_build "$name"; then
      user_runs "dpkg-buildflags' LTO flags, $linker" "$port/target-$name/debug/portability-user" || bad=1
    else
      cat "$port/$name.log"
      echo "FAILED: dpkg-buildflags' LTO flags, linked by $linker (log above)"
      bad=1
    fi
  done
  if no_cxx_env CXX=g++ CXXFLAGS=-flto user_build gcc-lto; then
    user_runs "CXX=g++ CXXFLAGS=-flto" "$port/target-gcc-lto/debug/portability-user" || bad=1
  else
    cat "$port/gcc-lto.log"
    echo "FAILED: CXX=g++ CXXFLAGS=-flto (log above)"
    bad=1
  fi
  return "$bad"
}

# A compiler that writes 1 MB to stderr before it compiles, with NUM_JOBS=8:
# the build ends, with its warnings; and when a later unit cannot be
# started, it ends too, with that reason, the earlier compiler ended.
loud_compiler_checks() {
  local script out=$build/loud host status
  script=$(build_script)
  host=$(host_triple)
  mkdir -p "$build/loud-bin"
  cat >"$build/loud-bin/loud-c++" <<'SH'
#!/bin/sh
yes 'loud-c++: warning: a line of noise' | head -c 1048576 >&2
exec c++ "$@"
SH
  chmod +x "$build/loud-bin/loud-c++"
  status=0
  timeout 600 bash -c "$(declare -f run_script); root=\$1; run_script \"\$2\" \"\$3\" \"\$4\" NUM_JOBS=8 CXX=\"\$5\"" _ \
    "$root" "$script" "$out" "$host" "$build/loud-bin/loud-c++" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$out.err"
    echo "FAILED: a loud compiler: the build script exited with status $status"
    return 1
  fi
  local n
  n=$(grep -c '^cargo:warning=loud-c++: warning' "$out.out" || true)
  if [ "$(ls "$out"/flubbox_engine_*.o | wc -l)" -eq 8 ] && [ "$n" -gt 100000 ]; then
    echo "ok: a loud compiler in 8 units: the build ends, with its $n lines of warnings"
  else
    echo "FAILED: a loud compiler: $n warnings, objects: $(ls "$out")"
    return 1
  fi
  # A later unit that cannot start: the build script run as user nobody
  # with a limit of processes (those nobody has, its shell, the script and
  # one more), so that the first compiler starts (and keeps running) and
  # the second cannot. The build ends at once, with the reason (not
  # "missing"). The probe of the provide API, started before the units,
  # gets a RUSTC that does not exist, so that it holds no process.
  cp "$build/loud-bin/loud-c++" "$build/loud-bin/slow-c++"
  sed -i 's/^exec c++/sleep 30; exec c++/' "$build/loud-bin/slow-c++"
  chmod 755 "$build/loud-bin" "$build/loud-bin/slow-c++"
  local limit t0 took
  limit=$(($(stat -c %U /proc/[0-9]* 2>/dev/null | grep -cx nobody || true) + 3))
  rm -rf "$build/loud-nobody"
  mkdir -p "$build/loud-nobody/out"
  chmod 777 "$build/loud-nobody" "$build/loud-nobody/out"
  out=$build/loud-nobody/out
  t0=$(date +%s)
  status=0
  timeout 300 setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c \
    "ulimit -u $limit; $(declare -f run_script); root=\$1; KEEP_OUT=1 run_script \"\$2\" \"\$3\" \"\$4\" NUM_JOBS=2 CXX=\"\$5\" RUSTC=/nonexistent/rustc" _ \
    "$root" "$script" "$out" "$host" "$(cd "$build/loud-bin" && pwd)/slow-c++" || status=$?
  took=$(($(date +%s) - t0))
  if [ "$status" -eq 124 ] || [ "$took" -ge 25 ]; then
    echo "FAILED: a unit that cannot start: the build script waited for the running compiler (${took}s)"
    return 1
  fi
  expect_failure "a second unit that cannot start" "$out.err" "for unit 2 of 2 of the engine: Resource temporarily unavailable"
  if grep -q 'install a C++17 compiler' "$out.err"; then
    echo "FAILED: a compiler that cannot start for the process limit is taken for a missing one"
    return 1
  fi
  echo "ok: a unit that cannot start: the running compiler ended, the build script too, in ${took}s"
}

# Target flags in plain CXXFLAGS: the build fails at once (no fallback to
# c++), and the message names CXXFLAGS and the remedy.
wrong_machine_checks() {
  port_setup
  if no_cxx_env CXXFLAGS=--target=aarch64-linux-gnu user_build wrong-machine; then
    echo "FAILED: CXXFLAGS=--target=aarch64-linux-gnu: the build succeeded"
    return 1
  fi
  expect_failure "CXXFLAGS=--target=aarch64-linux-gnu" "$port/wrong-machine.log" \
    "is an ELF object for aarch64, not for this x86_64 host" "(the default) with the flags of CXXFLAGS (\`--target=aarch64-linux-gnu\`)" \
    "Set HOST_CXX and HOST_CXXFLAGS"
  if grep -q 'c++ builds it instead' "$port/wrong-machine.log"; then
    echo "FAILED: objects for another machine were taken for a failed clang++"
    return 1
  fi
}

# Every host the build script knows, on this machine: the build script run
# as Cargo runs it for each host, with a compiler that makes that host's
# objects (clang++ or clang-cl with --target, Debian's MinGW g++), warnings
# as errors, and the host's archiver. The engine needs no header, so no
# SDK or sysroot is needed. llvm-readobj tells each object's format and
# machine (the build script checks them too), and the archive's undefined
# symbols must all be C functions the engine calls or the compiler's own
# helpers (host_undefined): stack probes and cookies, 64-bit division on
# 32-bit x86, thread-local storage. Real Apple clang uses libc++, which
# clang here is told (-stdlib=libc++), though no C++ header is included.
host_undefined='^((__imp_|_imp__)?_?write|malloc|realloc|free|abort|memcpy|memmove|memcmp|memset|strlen|__chkstk|__chkstk_ms|___chkstk_ms|@?__security_check_cookie(@4)?|__security_cookie|_fltused|__stack_chk_fail|__stack_chk_guard|__udivdi3|__umoddi3|__divdi3|__moddi3|_alldiv|_aulldiv|_allrem|_aullrem|_allmul|_allshl|_allshr|_aullshr|__tls_get_addr|_tls_index|_tls_array|__emutls_get_address|_?_tlv_bootstrap)$'

every_host_checks() {
  local script dir bad=0
  script=$(build_script)
  rm -rf "$build/hosts"
  mkdir -p "$build/hosts"
  dir=$(cd "$build/hosts" && pwd)
  local spec
  # HOST|CXX|AR|FORMAT (as llvm-readobj names it)
  for spec in \
    "x86_64-unknown-linux-gnu|clang++ --target=x86_64-unknown-linux-gnu|llvm-ar-14|elf64-x86-64" \
    "aarch64-unknown-linux-gnu|clang++ --target=aarch64-unknown-linux-gnu|llvm-ar-14|elf64-littleaarch64" \
    "x86_64-unknown-linux-musl|clang++ --target=x86_64-unknown-linux-musl|llvm-ar-14|elf64-x86-64" \
    "x86_64-apple-darwin|clang++ --target=x86_64-apple-darwin -stdlib=libc++|llvm-ar-14|Mach-O 64-bit x86-64" \
    "aarch64-apple-darwin|clang++ --target=arm64-apple-darwin -stdlib=libc++|llvm-ar-14|Mach-O arm64" \
    "x86_64-pc-windows-msvc|clang-cl-14 --target=x86_64-pc-windows-msvc|llvm-lib-14|COFF-x86-64" \
    "i686-pc-windows-msvc|clang-cl-14 --target=i686-pc-windows-msvc|llvm-lib-14|COFF-i386" \
    "aarch64-pc-windows-msvc|clang-cl-14 --target=aarch64-pc-windows-msvc|llvm-lib-14|COFF-ARM64" \
    "x86_64-pc-windows-gnu|clang++ --target=x86_64-pc-windows-gnu|llvm-ar-14|COFF-x86-64" \
    "x86_64-pc-windows-gnu|x86_64-w64-mingw32-g++|llvm-ar-14|COFF-x86-64" \
    "x86_64-unknown-freebsd|clang++ --target=x86_64-unknown-freebsd|llvm-ar-14|elf64-x86-64"; do
    local host cxx ar format flags=-Werror name out
    IFS='|' read -r host cxx ar format <<<"$spec"
    case $cxx in clang-cl*) flags=/WX ;; esac
    name=$host-${cxx%% *}
    out=$dir/$name
    if ! run_script "$script" "$out" "$host" NUM_JOBS=4 CXX="$cxx" CXXFLAGS="$flags" AR="$ar"; then
      cat "$out.err"
      echo "FAILED: $host with $cxx $flags (above)"
      bad=1
      continue
    fi
    local f got formats=
    for f in "$out"/flubbox_engine_*.o*; do
      got=$(llvm-readobj-14 --file-headers "$f" | sed -n 's/^Format: //p')
      if [ "$got" != "$format" ]; then formats="$formats $(basename "$f"): $got"; fi
    done
    local archive undefined unknown
    archive=$(ls "$out"/*flubbox_engine.*)
    # What the archive needs from outside: undefined in a member and defined
    # in none. Mach-O and 32-bit Windows names start with an underscore.
    llvm-nm-14 --defined-only --format=just-symbols "$archive" 2>/dev/null | grep -v ':$' | sort -u >"$out.defined"
    undefined=$(llvm-nm-14 -u --format=just-symbols "$archive" 2>/dev/null | grep -v ':$' | grep -v '^$' | sort -u |
      comm -23 - "$out.defined" | case $host in *-apple-*|i686-pc-windows-*) sed 's/^_//' ;; *) cat ;; esac)
    unknown=$(grep -vE "$host_undefined" <<<"$undefined" || true)
    if [ -n "$formats" ]; then
      echo "FAILED: $host with $cxx: objects not $format:$formats"
      bad=1
    elif [ -n "$unknown" ]; then
      echo "FAILED: $host with $cxx: undefined symbols outside the allowed ones:" $unknown
      bad=1
    else
      echo "ok: $host with ${cxx%% *} $flags: $(ls "$out"/flubbox_engine_*.o* | wc -l) $format objects; undefined:" $undefined
    fi
  done
  # illumos with no CXX and only g++ on PATH (no clang++, no c++): g++.
  local only=$dir/gxx-only
  mkdir -p "$only"
  cat >"$only/g++" <<SH
#!/bin/sh
echo "\$*" >>"$only/g++.calls"
PATH=$PATH exec $(command -v g++) "\$@"
SH
  chmod +x "$only/g++"
  ln -s "$(command -v ar)" "$only/ar"
  if ! run_script "$script" "$dir/illumos" x86_64-unknown-illumos PATH="$only" NUM_JOBS=2 CXXFLAGS=-Werror; then
    cat "$dir/illumos.err"
    echo "FAILED: illumos with only g++ (above)"
    bad=1
  elif [ "$(grep -c -- '-c bridge/engine.cc' "$only/g++.calls")" -eq 2 ]; then
    echo "ok: x86_64-unknown-illumos, no CXX, only g++ on PATH: g++ built the engine"
  else
    echo "FAILED: illumos with only g++: g++ did not build the 2 units: $(cat "$only/g++.calls")"
    bad=1
  fi
  # An Apple host in an Xcode build for iOS: its SDKROOT (an iPhoneOS SDK,
  # which clang warns about when it builds for macOS) is kept from the
  # compiler. With CRATE_CC_NO_DEFAULTS, IPHONEOS_DEPLOYMENT_TARGET makes
  # clang build for the iOS Simulator: the object check refuses it, naming
  # the variable.
  local mac=x86_64-apple-darwin sdk=$dir/sdk/iPhoneOS17.0.sdk clang="clang++ --target=x86_64-apple-darwin -stdlib=libc++"
  mkdir -p "$sdk"
  echo '{"CanonicalName": "iphoneos17.0", "Version": "17.0"}' >"$sdk/SDKSettings.json"
  if run_script "$script" "$dir/ios-sdk" $mac NUM_JOBS=2 CXX="$clang" CXXFLAGS=-Werror AR=llvm-ar-14 SDKROOT="$sdk"; then
    echo "ok: $mac with SDKROOT=.../iPhoneOS17.0.sdk: built for macOS, the SDK kept from clang"
  else
    cat "$dir/ios-sdk.err"
    echo "FAILED: $mac with an iPhoneOS SDKROOT (above)"
    bad=1
  fi
  if run_script "$script" "$dir/ios-target" $mac NUM_JOBS=2 CXX="$clang" AR=llvm-ar-14 CRATE_CC_NO_DEFAULTS=1 \
    IPHONEOS_DEPLOYMENT_TARGET=14.0; then
    echo "FAILED: $mac with CRATE_CC_NO_DEFAULTS and IPHONEOS_DEPLOYMENT_TARGET: the build script succeeded"
    bad=1
  else
    expect_failure "$mac, CRATE_CC_NO_DEFAULTS=1 IPHONEOS_DEPLOYMENT_TARGET=14.0" "$dir/ios-target.err" \
      "is a Mach-O object for the iOS Simulator, not for macOS" "from IPHONEOS_DEPLOYMENT_TARGET (\`14.0\`)" || bad=1
  fi
  return "$bad"
}

count_portability() { count_checks "$1" "checks"; }

# What the macro compiles reads no system header: no `#include <` under src/
# or in bridge/engine.cc, and with -nostdinc (no include directory but
# src/), warnings as errors, g++ and clang++ compile every source of src/
# on its own, every part of bridge/engine.cc with the build script's flags,
# and abi/engine_abi.h as C.
header_free_checks() {
  local dir=$build/header-free bad=0
  rm -rf "$dir"
  mkdir -p "$dir"
  if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' src bridge/engine.cc; then
    echo "FAILED: system headers included (above)"
    bad=1
  else
    echo "ok: no #include <...> under src/ or in bridge/engine.cc"
  fi
  local warn=(-Wall -Wextra -Werror -pedantic-errors)
  local unit=(-std=c++17 -fno-exceptions -fno-rtti -DFB_CALLER_CHECKS_OUTPUT -fvisibility=hidden -fPIC -O0)
  local cxx cc f parts n=0 i
  for cxx in g++ clang++; do
    if ! command -v "$cxx" >/dev/null 2>&1; then
      echo "note: $cxx is not installed"
      continue
    fi
    for f in $(find src -name '*.cc' | LC_ALL=C sort); do
      header_free_unit "$dir/$n" "$cxx -nostdinc: $f" "$cxx" -nostdinc -std=c++17 "${warn[@]}" -Isrc -fsyntax-only "$f" &
      n=$((n + 1))
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
    for parts in 1 2 4 8 16 32 64 128; do
      header_free_unit "$dir/$n" "$cxx -nostdinc: bridge/engine.cc, FB_PARTS=$parts" "$cxx" -nostdinc "${unit[@]}" \
        "${warn[@]}" -Isrc "-DFB_PARTS=$parts" -c bridge/engine.cc -o "$dir/$n.o" &
      n=$((n + 1))
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
    cc=gcc
    if [ "$cxx" = clang++ ]; then cc=clang; fi
    header_free_unit "$dir/$n" "$cc -nostdinc: abi/engine_abi.h as C" "$cc" -nostdinc -std=c11 "${warn[@]}" -Isrc \
      -fsyntax-only -xc src/abi/engine_abi.h &
    n=$((n + 1))
  done
  wait
  for ((i = 0; i < n; i++)); do
    cat "$dir/$i"
    if grep -q '^FAILED: ' "$dir/$i"; then bad=1; fi
  done
  return "$bad"
}

# header_free_unit OUT WHAT COMMAND...: runs COMMAND, its output and an
# ok/FAILED line naming WHAT in OUT.
header_free_unit() {
  local out=$1 what=$2
  shift 2
  if "$@" >"$out" 2>&1; then
    echo "ok: $what" >>"$out"
  else
    echo "FAILED: $what (above)" >>"$out"
  fi
}

# The engine is C++17: g++ and clang++ compile it in that mode, pedantic.
cxx17_checks() {
  local cxx bad=0
  for cxx in g++ clang++; do
    if ! command -v "$cxx" >/dev/null 2>&1; then
      echo "note: $cxx is not installed"
      continue
    fi
    if printf '#include "bridge/engine.cc"\n#include "tokens/lexer.cc"\n' |
      "$cxx" -std=c++17 -Wall -Wextra -Werror -pedantic-errors -fsyntax-only -Isrc -I. -xc++ -; then
      echo "ok: $cxx -std=c++17 -pedantic-errors"
    else
      echo "FAILED: $cxx -std=c++17 (above)"
      bad=1
    fi
  done
  return "$bad"
}

# The unit tests as a 32-bit program (g++ -m32): 32-bit size_t and
# pointers, as on an i686 host, where size assumptions would show. With
# GoogleTest built for it from Debian's sources, the installed library
# being for the 64-bit machine only.
m32_usable() {
  [ -e /usr/src/googletest/CMakeLists.txt ] &&
    printf 'int main() { return 0; }\n' | g++ -m32 -xc++ - -o "$logs/m32-probe" >/dev/null 2>&1
}
m32_build() {
  local dir=$build-m32 gtest
  gtest=$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")/gtest
  cmake -S /usr/src/googletest -B "$dir/gtest-build" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_INSTALL_PREFIX="$gtest"
  cmake --build "$dir/gtest-build" -j "$jobs" --target install
  CXX=g++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_PREFIX_PATH="$gtest" \
    -DFB_WERROR=ON -DFB_TESTS=ON -DFB_BENCH=OFF
  cmake --build "$dir" -j "$jobs"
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
  local tc srv dir lib f option bad=0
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
    # Built where no crate can have the provide API, the derive leaves it out.
    option=
    if grep -qx 'cargo:rustc-cfg=flubbox_no_provide' \
      "$(ls -t "$dir"/debug/build/flubbox-derive-*/output | head -n 1)"; then
      option=--no-provide
    fi
    target/debug/flubbox-analyzer "$srv" "$lib" "$build/flubbox-expand" $option \
      tests/analyzer/items.rs tests/golden/*.rs examples/demo/src/main.rs || bad=1
  done < <(analyzer_servers)
  return "$bad"
}

# rust-analyzer as an editor runs it: tests/editor/lsp_check.py opens the
# crate of tests/editor over LSP with the default toolchain's sysroot and a
# copy of the standard library's sources that resolves offline
# (target/editor/sysroot), and checks its expansions, diagnostics (the
# errors of refused derives among them), a hover and definitions; rustc
# checks the crate first. With proc macros off the same checks must fail, every
# kind of them, once the workspace has loaded: they hold because of the
# derive. That run's lines are shown indented.
# The first rust-analyzer that runs: $RUST_ANALYZER, else those on PATH
# (rustup's proxy fails where its toolchain has none), else Debian's.
editor_analyzer() {
  local ra
  for ra in ${RUST_ANALYZER:-} $(type -ap rust-analyzer) /usr/bin/rust-analyzer; do
    if "$ra" --version >/dev/null 2>&1; then
      echo "$ra"
      return 0
    fi
  done
  return 1
}
# The standard library's sources: $RUST_LIBRARY_SRC, else the newest of
# Debian's rust-*-src packages.
editor_library() {
  if [ -n "${RUST_LIBRARY_SRC:-}" ]; then
    echo "$RUST_LIBRARY_SRC"
    return 0
  fi
  local lib
  lib=$(printf '%s\n' /usr/src/rustc-*/library | sort -V | tail -n 1)
  [ -e "$lib/Cargo.toml" ] && echo "$lib"
}
editor_usable() {
  python3 -c 'import tomllib' >/dev/null 2>&1 && editor_analyzer >/dev/null && editor_library >/dev/null &&
    [ -x "$(rustc --print sysroot 2>/dev/null)/libexec/rust-analyzer-proc-macro-srv" ]
}

editor_checks() {
  local ra lib work=target/editor status=0 off=target/editor/proc-macros-off.out kind bad=0
  ra=$(editor_analyzer)
  lib=$(editor_library)
  "$ra" --version
  # What rust-analyzer finds no error in, rustc accepts too.
  if RUSTC_BOOTSTRAP=1 cargo check --offline --manifest-path tests/editor/Cargo.toml --target-dir "$work/target"; then
    echo "ok: tests/editor builds under rustc, warnings denied"
  else
    echo "FAILED: tests/editor does not build under rustc (above)"
    bad=1
  fi
  python3 tests/editor/lsp_check.py "$ra" "$build/flubbox-expand" "$lib" "$work" || bad=1
  python3 tests/editor/lsp_check.py --proc-macros off "$ra" "$build/flubbox-expand" "$lib" "$work" >"$off" 2>&1 ||
    status=$?
  sed 's/^/    /' "$off"
  if [ "$status" -ne 1 ] || ! grep -q '^ok: workspace' "$off" || grep -q '^ok: expansion' "$off"; then
    echo "FAILED: with proc macros off: exit status $status, expected 1, after the workspace loaded, with every expansion failed"
    return 1
  fi
  for kind in 'expansion of' 'diagnostics of src/uses.rs' 'diagnostics of src/refused.rs' 'hover on' 'definition of'; do
    if ! grep -q "^FAILED: $kind" "$off"; then
      echo "FAILED: with proc macros off, the check '$kind' still passes"
      bad=1
    fi
  done
  if [ "$bad" -eq 0 ]; then
    echo "ok: with proc macros off, every expansion, the diagnostics of src/uses.rs and src/refused.rs, the hover and the definitions fail"
  fi
  return "$bad"
}

echo "flubbox: every test (logs in $logs; -v shows all output)"
run_step "C++: configure and build, Release ($build)" count_none cxx_build
run_step "C++: unit tests ($build)" count_ctest cxx_test "$build"
run_step "C++: the engine's sources as one translation unit" count_unity unity_check
run_step "C++: layers include downward only; engine.cc's parts" count_layers layer_checks
run_step "flubbox-expand: golden expansions, exit statuses" count_golden expand_checks
run_step "Fragments: items from macro fragments expand alike" count_fragments fragment_checks
if command -v dpkg-query >/dev/null 2>&1 && registry_installed; then
  run_step "Parser: the items of Debian's packaged crates (a few)" count_registry registry_parse
else
  skip "Parser: the items of Debian's packaged crates" "crates of scripts/registry-crates-small.txt not installed"
fi
if command -v clang++ >/dev/null 2>&1; then
  run_step "C++: clang++ Debug with sanitizers ($build-asan)" count_none asan_build
  run_step "C++: unit tests under sanitizers ($build-asan)" count_ctest cxx_test_asan
  run_step "flubbox-expand: same records, g++/clang++, run to run" count_determinism determinism_checks
else
  skip "C++: clang++ with sanitizers" "clang++ not found"
  skip "flubbox-expand: same records, g++/clang++" "clang++ not found"
fi
if m32_usable; then
  run_step "C++: 32-bit build, g++ -m32 Debug ($build-m32)" count_none m32_build
  run_step "C++: unit tests, 32-bit ($build-m32)" count_ctest cxx_test "$build-m32"
else
  skip "C++: unit tests, 32-bit" "no g++ -m32 (g++-multilib) or /usr/src/googletest"
fi
if command -v clang++ >/dev/null 2>&1 && [ -e "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ]; then
  run_step "Fuzz: every target for 20 s from its seeds ($build-fuzz)" count_fuzz fuzz_ci
else
  skip "Fuzz: every target from its seeds" "no libFuzzer runtime"
fi
run_step "Rust: workspace tests (unit, doc, e2e, compile-fail)" count_cargo rust_test
run_step "Rust: a no_std crate with core-error, beside std crates" count_cargo nostd_test
run_step "Rust: with the unstable provide API (RUSTC_BOOTSTRAP=1)" count_cargo rust_bootstrap_test
run_step "Rust: packages are self-contained" count_packages packages
if [ -n "$(analyzer_servers)" ]; then
  run_step "rust-analyzer: the derive in its proc-macro server" count_analyzer analyzer_checks
else
  skip "rust-analyzer: the derive in its proc-macro server" "no rust-analyzer-proc-macro-srv"
fi
if editor_usable; then
  run_step "rust-analyzer over LSP, as an editor runs it" count_analyzer editor_checks
else
  skip "rust-analyzer over LSP, as an editor runs it" "no rust-analyzer, /usr/src/rustc-*/library, python3 with tomllib or proc-macro server"
fi
if cargo clippy --version >/dev/null 2>&1; then
  run_step "Rust: clippy, warnings denied" count_none clippy
else
  skip "Rust: clippy" "clippy not installed"
fi
run_step "Portability: C++17 with g++ and clang++" count_portability cxx17_checks
run_step "Portability: no system header (-nostdinc)" count_portability header_free_checks
if command -v clang-cl-14 >/dev/null 2>&1; then
  run_step "Portability: MSVC's dialect under clang-cl /Zs" count_portability msvc_dialect
else
  skip "Portability: MSVC's dialect under clang-cl" "clang-cl-14 not found"
fi
if command -v clang-cl-14 >/dev/null 2>&1 && command -v llvm-lib-14 >/dev/null 2>&1 &&
  command -v lld-link-14 >/dev/null 2>&1; then
  run_step "Portability: MSVC target: COFF, lib, lld-link" count_portability msvc_target
else
  skip "Portability: MSVC target build" "clang-cl-14, llvm-lib-14 or lld-link-14 not found"
fi
if command -v clang-cl-14 >/dev/null 2>&1 && command -v llvm-lib-14 >/dev/null 2>&1 &&
  command -v lld-link-14 >/dev/null 2>&1; then
  run_step "Portability: MSVC from a Visual Studio installation" count_portability msvc_lookup_checks
else
  skip "Portability: MSVC from a Visual Studio installation" "clang-cl-14, llvm-lib-14 or lld-link-14 not found"
fi
if command -v clang-cl-14 >/dev/null 2>&1 && command -v llvm-readobj-14 >/dev/null 2>&1 &&
  command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  run_step "Portability: every host's build, objects and symbols" count_portability every_host_checks
else
  skip "Portability: every host's build" "clang-cl-14, LLVM 14's tools or MinGW's g++ not found"
fi
if command -v dpkg-buildflags >/dev/null 2>&1; then
  run_step "Portability: packagers' LTO flags" count_portability packager_checks
else
  skip "Portability: packagers' LTO flags" "dpkg-buildflags not found"
fi
run_step "Portability: a loud compiler, a unit that cannot start" count_portability loud_compiler_checks
if command -v clang++ >/dev/null 2>&1; then
  run_step "Portability: target flags in CXXFLAGS" count_portability wrong_machine_checks
else
  skip "Portability: target flags in CXXFLAGS" "clang++ not found"
fi
run_step "Portability: cross build with HOST_CXX, CXX_<host>" count_portability cross_checks
run_step "Portability: CXX through a launcher" count_portability launcher_checks
run_step "Portability: default clang++, c++ fallback" count_portability default_compiler_checks
run_step "Portability: CRATE_CC_NO_DEFAULTS builds and links" count_portability no_defaults_checks
run_step "Portability: build script reruns on source edits" count_portability rerun_checks
if command -v clang-cl-14 >/dev/null 2>&1; then
  run_step "Portability: end-to-end tests with CXX=clang-cl" count_cargo clang_cl_e2e
else
  skip "Portability: end-to-end tests with clang-cl" "clang-cl-14 not found"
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
