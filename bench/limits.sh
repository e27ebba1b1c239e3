#!/usr/bin/env bash
# How the large inputs of tests/limits cost against their size, each size
# twice the last (an eighth to twice what the tests compile):
#   1. the engine alone, at -O0 (bench/limits_bench.cc, Google Benchmark),
#      with the linear fit it finds for each case;
#   2. the compiler on the test crates themselves (debug, the macro at -O0
#      as Cargo builds it), sized by FLUBBOX_LIMITS_SCALE: for each case
#      rustc's whole time and its `expand_crate` pass (the derive, the
#      bridge, and the expansion of the macros the derive writes), from
#      `-Z time-passes` under RUSTC_BOOTSTRAP=1. A column "/x" divides by
#      the scale: constant down a column when the time grows linearly.
#
# Usage: bench/limits.sh [--engine-only | --rustc-only] [SCALE...]
#   SCALEs default to 0.125 0.25 0.5 1 2. Builds in build-bench (CMake)
#   and target/limits-bench (Cargo); a few minutes. Each rustc gets at most
#   LIMIT_GIB (default 12) GiB of address space; a case that fails shows
#   "failed" and leaves its log in target/limits-bench.
set -euo pipefail
cd "$(dirname "$0")/.."

engine=1
rustc=1
scales=()
for arg in "$@"; do
  case $arg in
    --engine-only) rustc=0 ;;
    --rustc-only) engine=0 ;;
    -h | --help) sed -n '2,19p' "$0"; exit 0 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) scales+=("$arg") ;;
  esac
done
if [ "${#scales[@]}" -eq 0 ]; then scales=(0.125 0.25 0.5 1 2); fi

if [ "$engine" -eq 1 ]; then
  build=build-bench
  cmake -S . -B "$build" -DFB_TESTS=OFF -DFB_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target limits_bench_O0 >/dev/null
  echo "== the engine alone, -O0: one expansion (decode, expand, encode)"
  "$build/limits_bench_O0" --benchmark_min_time=0.2 2>/dev/null |
    awk '/^BM_/ { printf "%-34s %12s %s %12s %s\n", $1, $2, $3, $4, $5 }'
  echo
fi

if [ "$rustc" -eq 1 ]; then
  # Not incremental: a touched file of the same content would otherwise
  # reuse most of the last compile's work.
  export RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR=target/limits-bench CARGO_INCREMENTAL=0
  cases=(message placeholders variants fields nesting)
  limit_gib=${LIMIT_GIB:-12}
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  echo "== rustc on tests/limits (debug): seconds, whole / expand_crate, and each divided by the scale"
  printf '%-8s' scale
  for c in "${cases[@]}"; do printf ' %25s' "$c"; done
  echo
  for scale in "${scales[@]}"; do
    export FLUBBOX_LIMITS_SCALE=$scale
    printf '%-8s' "$scale"
    for c in "${cases[@]}"; do
      touch "tests/limits/tests/$c.rs"
      # Address space capped, so that a compiler that runs away fails here
      # rather than waking the kernel's out-of-memory killer.
      if ! (ulimit -v $((limit_gib << 20)); exec cargo rustc --offline -q -p flubbox-limits --profile test \
        --test "$c" -- -Z time-passes) >"$out/$c" 2>&1; then
        printf ' %25s' "failed (log: $c.log)"
        cp "$out/$c" "target/limits-bench/$c.log"
        continue
      fi
      awk -v s="$scale" -v c="$c" '
        $NF == "total" { total = $2 }
        $NF == "expand_crate" { expand = $2 }
        END {
          sub(/;/, "", total); sub(/;/, "", expand)
          # The nesting case does not scale.
          d = (c == "nesting") ? 1 : s
          printf " %5.2f/%5.2f (%5.2f/%5.2f /x)", total, expand, total / d, expand / d
        }' "$out/$c"
    done
    echo
  done
fi
