#!/usr/bin/env bash
# One in-process expansion (bench/derive_bench.cc) with the engine compiled
# at -O0, the level the bridge's build script uses in a user's build, and at
# -O2, side by side: CPU time per expansion and the ratio.
#
# Usage: bench/derive-levels.sh [BUILD_DIR] [BENCHMARK-FLAG...]
#   BUILD_DIR defaults to build-bench (configured here with FB_BENCH=ON,
#   FB_TESTS=OFF); flags such as --benchmark_filter=Struct go to both runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-bench"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
cmake -S . -B "$build" -DFB_TESTS=OFF -DFB_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target derive_bench_O0 derive_bench_O2 >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for level in O0 O2; do
  "$build/derive_bench_$level" --benchmark_format=csv "$@" >"$out/$level.csv" 2>"$out/$level.err" || {
    cat "$out/$level.err" >&2
    exit 1
  }
done
# CSV columns: name, iterations, real_time, cpu_time, time_unit, ...
awk -F, '
  FNR == 1 { level = (FILENAME ~ /O0\.csv$/) ? "O0" : "O2"; next }
  {
    name = $1; gsub(/"/, "", name)
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    t[level, name] = $4; unit[name] = $5
  }
  END {
    printf "%-24s %14s %14s %8s\n", "cpu per expansion", "-O0", "-O2", "O0/O2"
    for (i = 1; i <= n; i++) {
      k = order[i]; a = t["O0", k]; b = t["O2", k]
      printf "%-24s %11.0f %-2s %11.0f %-2s %7.2fx\n", k, a, unit[k], b, unit[k], (b > 0 ? a / b : 0)
    }
  }' "$out/O0.csv" "$out/O2.csv"
