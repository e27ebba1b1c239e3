#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cc) with clang++, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer and the engine's asserts
# (FB_ENABLE_ASSERTS), then fuzzes all of them at the same time, the cores
# split among them, each in libFuzzer's fork mode on a working corpus kept
# in the build directory plus its seeds.
#
#   bash scripts/fuzz.sh [options] [SECONDS]      (default: 60 seconds)
#
# Options:
#   -j N       cores to use (default: $FUZZ_JOBS, else every core)
#   -t NAME    fuzz only this target (repeatable), e.g. -t lex_fuzz
#   --ci       a short run for CI: 20 seconds (or SECONDS), from the seeds
#              alone on a fresh corpus, with -seed=1; a finding is printed
#              with its bytes (base64) and fuzz/regressions is left alone
#   --build    build the targets and stop
#
# Seeds: each tests/golden/*.rs and tests/ui/*.rs, made into an input as the
# target's header comment says in its one line "// seed prefix: none" (the
# file's bytes as they are) or "// seed prefix: 0xNN" (that byte, then the
# file's bytes). CMakeLists.txt reads the same line for the replay tests.
#
# Before fuzzing, each target runs its seeds and fuzz/regressions/TARGET/
# once each (fork mode's first merge would drop a failing seed quietly);
# the campaign itself starts from the working corpus and the seeds.
# Findings are libFuzzer's crash-, timeout-, oom- and leak- files, named by
# the SHA-1 of their bytes. Each is run once more to read what failed (the
# sanitizer's SUMMARY line, the target's "check failed" line and the
# engine's "assertion failed" line), and the smallest input of every
# distinct failure (one already in fuzz/regressions counts first) is copied
# to fuzz/regressions/TARGET/, which the ctest replay runs
# (fuzz/regressions/README.md); an input that does not fail again is
# reported but not kept. At the end: one line per target with its
# executions, the size of its working corpus and its findings, then a total
# line. Exit status 1 when anything was found, 130 when interrupted.
#
# Executions are the #N of the last status line libFuzzer prints in fork
# mode, which is the sum of the executions of the fork jobs that have
# finished (each job's stat::number_of_executed_units): the K jobs still
# running when the time is up are left out, so it is a lower bound.
#
# Build directory: $FUZZ_BUILD_DIR (default build-fuzz), with bin/, obj/ and
# for a run seeds/, corpus/, artifacts/, findings/ (each finding's output
# when run again) and logs/; --ci uses BUILD/ci/ for the run's directories
# and starts it afresh each time. The compiler is $FUZZ_CXX (default clang++).
set -euo pipefail

usage() {
  sed -n '/^#   bash scripts/,/^#   --build/p' "$0" | sed 's/^# \{0,1\}//'
}

cd "$(dirname "$0")/.."
dir=${FUZZ_BUILD_DIR:-build-fuzz}
cxx=${FUZZ_CXX:-clang++}
cores=${FUZZ_JOBS:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
seconds=
ci=0
build_only=0
only=()
while [ "$#" -gt 0 ]; do
  case $1 in
    -j) cores=${2:-}; shift ;;
    -j*) cores=${1#-j} ;;
    -t) only+=("${2:-}"); shift ;;
    --ci) ci=1 ;;
    --build) build_only=1 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) seconds=$1 ;;
  esac
  shift
done
if [ -z "$seconds" ]; then
  if [ "$ci" -eq 1 ]; then seconds=20; else seconds=60; fi
fi
for n in "$cores" "$seconds"; do
  case $n in '' | *[!0-9]* | 0) usage >&2; exit 2 ;; esac
done

die() { echo "fuzz.sh: $*" >&2; exit 2; }

for tool in "$cxx" make; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is not installed"
done
runtime=$("$cxx" -print-file-name="libclang_rt.fuzzer-$(uname -m).a")
[ -e "$runtime" ] || die "$cxx has no libFuzzer runtime (libclang_rt.fuzzer; on Debian: apt-get install libclang-rt-dev)"

# The targets, each with its seed prefix.
targets=()
prefixes=()
for src in fuzz/*_fuzz.cc; do
  name=$(basename "$src" .cc)
  if [ "${#only[@]}" -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$name"; then continue; fi
  lines=$(grep -E '^// seed prefix: (none|0x[0-9a-fA-F]{2})$' "$src" || true)
  [ "$(printf '%s' "$lines" | grep -c .)" -eq 1 ] ||
    die "$src: its header comment needs one line '// seed prefix: none' or '// seed prefix: 0xNN'"
  targets+=("$name")
  prefixes+=("${lines#// seed prefix: }")
done
for name in "${only[@]}"; do
  [ -e "fuzz/$name.cc" ] || die "no fuzz target fuzz/$name.cc"
done
[ "${#targets[@]}" -gt 0 ] || die "no fuzz targets in fuzz/"

# ---- build: the engine's objects once, each target linked against them ----

mkdir -p "$dir"
cat >"$dir/Makefile.new" <<'EOF'
# Written by scripts/fuzz.sh; run from the repository's root with B=BUILD_DIR.
.RECIPEPREFIX := >
COMMON := -g -O1 -std=c++17 -Isrc -DFB_ENABLE_ASSERTS -fno-sanitize-recover=all
SRCS := $(sort $(shell find src -name '*.cc'))
OBJS := $(patsubst src/%.cc,$(B)/obj/%.o,$(SRCS))
$(B)/obj/%.o: src/%.cc $(B)/flags
> @mkdir -p $(@D)
> $(CXX) $(COMMON) -fsanitize=fuzzer-no-link,address,undefined -MMD -MP -c $< -o $@
$(B)/bin/%: fuzz/%.cc $(OBJS) $(B)/flags
> @mkdir -p $(@D)
> $(CXX) $(COMMON) -fsanitize=fuzzer,address,undefined -MMD -MP $< $(OBJS) -o $@
.SECONDARY:
-include $(OBJS:.o=.d) $(wildcard $(B)/bin/*.d)
EOF
mv "$dir/Makefile.new" "$dir/Makefile"
# A new compiler or new flags rebuild everything.
stamp="$cxx $("$cxx" --version | head -n 1) $(sed -n 's/^COMMON := //p' "$dir/Makefile")"
if [ ! -e "$dir/flags" ] || [ "$(cat "$dir/flags")" != "$stamp" ]; then
  printf '%s\n' "$stamp" >"$dir/flags"
fi
bins=()
for name in "${targets[@]}"; do bins+=("$dir/bin/$name"); done
echo "building ${targets[*]} in $dir/bin"
make -s --no-print-directory -f "$dir/Makefile" -j "$cores" B="$dir" CXX="$cxx" "${bins[@]}"
if [ "$build_only" -eq 1 ]; then exit 0; fi

# ---- the run ----

if [ "$ci" -eq 1 ]; then
  run=$dir/ci
  rm -rf "$run"
else
  run=$dir
fi
mkdir -p "$run/logs"

# The seeds of a target: each golden and compile-fail source, its prefix first.
make_seeds() {
  local out=$1 prefix=$2 f
  rm -rf "$out"
  mkdir -p "$out"
  for f in tests/golden/*.rs tests/ui/*.rs; do
    local seed
    seed=$out/$(basename "$(dirname "$f")")-$(basename "$f")
    if [ "$prefix" = none ]; then
      cp "$f" "$seed"
    else
      { printf %b "\\x${prefix#0x}"; cat "$f"; } >"$seed"
    fi
  done
}

limits=(-timeout=10 -rss_limit_mb=2048 -max_len=8192)
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  make_seeds "$run/seeds/$name" "${prefixes[$i]}"
  rm -rf "$run/artifacts/$name" "$run/findings/$name" "$run/tmp/$name"
  mkdir -p "$run/corpus/$name" "$run/artifacts/$name" "$run/findings/$name" "$run/tmp/$name"
done

# Every libFuzzer process runs in its own process group (set -m), which an
# interrupt or an early exit stops whole, the fork jobs with their parent:
# with SIGTERM, since a fork-mode parent ignores SIGINT while a job runs.
groups=()
stop_groups() {
  local g
  for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
}
interrupted=0
trap 'interrupted=1; stop_groups' INT TERM
trap 'stop_groups' EXIT

# wait_all: waits for every process in groups, its statuses in statuses.
# Once interrupted, a group still there after 10 s is killed.
statuses=()
wait_all() {
  local i g rc t
  statuses=()
  for i in "${!groups[@]}"; do
    g=${groups[$i]}
    while :; do
      if [ "$interrupted" -eq 1 ]; then
        t=0
        while kill -0 "$g" 2>/dev/null && [ "$t" -lt 50 ]; do sleep 0.2; t=$((t + 1)); done
        if [ "$t" -ge 50 ]; then kill -KILL -- "-$g" 2>/dev/null || true; fi
      fi
      rc=0
      wait "$g" || rc=$?
      # A trapped signal ends the wait early.
      if [ "$rc" -gt 128 ] && kill -0 "$g" 2>/dev/null; then continue; fi
      break
    done
    statuses[i]=$rc
  done
}

regressions_of() {
  if [ "$ci" -eq 0 ] && [ -d "fuzz/regressions/$1" ]; then echo "fuzz/regressions/$1"; fi
}

# The seeds and the regressions once each, all targets side by side.
set -m
for name in "${targets[@]}"; do
  art=$run/artifacts/$name
  # shellcheck disable=SC2046
  "$dir/bin/$name" -runs=0 "${limits[@]}" -artifact_prefix="$art/" \
    "$run/seeds/$name" $(regressions_of "$name") >"$run/logs/$name-replay.log" 2>&1 </dev/null &
  groups+=($!)
done
set +m
wait_all
replay_statuses=("${statuses[@]}")
groups=()

# The cores split among the targets, at least one each.
n=${#targets[@]}
echo "fuzzing ${targets[*]} for $seconds s on $cores cores"
flags=("${limits[@]}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds")
if [ "$ci" -eq 1 ]; then flags+=(-seed=1); fi
set -m
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  k=$((cores / n + (i < cores % n ? 1 : 0)))
  if [ "$k" -lt 1 ]; then k=1; fi
  TMPDIR=$run/tmp/$name "$dir/bin/$name" -fork="$k" "${flags[@]}" -artifact_prefix="$run/artifacts/$name/" \
    "$run/corpus/$name" "$run/seeds/$name" >"$run/logs/$name.log" 2>&1 </dev/null &
  groups+=($!)
done
set +m
if [ "$interrupted" -eq 1 ]; then stop_groups; fi
wait_all
# A fork job can outlive its libFuzzer when that was stopped.
for g in "${groups[@]}"; do kill -KILL -- "-$g" 2>/dev/null || true; done
groups=()
trap - INT TERM EXIT
rm -rf "$run/tmp" 2>/dev/null || true

# ---- the findings and the summary ----

# What failed, from a finding's output when run again: the target's check
# message or the engine's assert, and the sanitizer's summary, without
# addresses and sizes.
signature() {
  local s
  s=$({ grep -a -m 1 -E 'check failed|assertion failed' "$1" || true; grep -a -m 1 '^SUMMARY: ' "$1" || true; } |
    sed -E 's/0x[0-9a-fA-F]+//g; s/[0-9]+ byte\(s\) leaked in [0-9]+ allocation\(s\)/leaks/' | tr "\n" " " | sed "s/ $//")
  echo "${s:-$no_failure}"
}

no_failure="did not fail when run again"
max_examined=50
total_execs=0
total_findings=0
bad=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  log=$run/logs/$name.log
  art=$run/artifacts/$name
  execs=$(grep -aoE '^#[0-9]+: cov:' "$log" | tail -n 1 | tr -dc '0-9' || true)
  execs=${execs:-0}
  corpus=$(find "$run/corpus/$name" -type f | wc -l)
  # Those already in fuzz/regressions first, then the smallest first.
  mapfile -t found < <(
    find "$art" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) -printf '%s %p %f\n' |
      while read -r size path base; do
        known=1
        if [ -e "fuzz/regressions/$name/$base" ]; then known=0; fi
        echo "$known $size $path"
      done | sort -k1,1n -k2,2n | cut -d ' ' -f 3-)
  total_execs=$((total_execs + execs))
  total_findings=$((total_findings + ${#found[@]}))
  summary="$execs execs, corpus $corpus, ${#found[@]} findings"

  if [ "${#found[@]}" -eq 0 ]; then
    failed=
    if [ "${replay_statuses[$i]}" -ne 0 ]; then failed="its seeds and regressions exited with status ${replay_statuses[$i]} (log: $run/logs/$name-replay.log)"; fi
    if [ "${statuses[$i]}" -ne 0 ] && [ "$interrupted" -eq 0 ]; then failed="libFuzzer exited with status ${statuses[$i]} (log: $log)"; fi
    if [ -n "$failed" ]; then
      echo "FAILED: $name: $summary; $failed"
      tail -n 30 "$log"
      bad=1
    else
      echo "ok: $name: $summary"
    fi
    continue
  fi

  bad=1
  sigs=()
  distinct=0
  new=0
  examined=0
  for f in "${found[@]}"; do
    if [ "$examined" -ge "$max_examined" ]; then break; fi
    examined=$((examined + 1))
    base=$(basename "$f")
    out=$run/findings/$name/$base.txt
    timeout 120 "$dir/bin/$name" "${limits[@]}" "$f" >"$out" 2>&1 </dev/null || true
    sig=$(signature "$out")
    if [ "${#sigs[@]}" -gt 0 ] && printf '%s\n' "${sigs[@]}" | grep -qxF -- "$sig"; then continue; fi
    sigs+=("$sig")
    distinct=$((distinct + 1))
    echo "$name: $base ($(wc -c <"$f") bytes): $sig"
    if [ "$sig" = "$no_failure" ]; then
      echo "  not kept: its output: $out"
    elif [ "$ci" -eq 1 ]; then
      echo "  its output when run again ($out):"
      head -n 60 "$out" | sed 's/^/    /'
      echo "  its bytes, base64; to run it: base64 -d >$base, then build/${name}_replay $base"
      base64 "$f" | head -n 200 | sed 's/^/    /'
    else
      reg=fuzz/regressions/$name
      if [ -e "$reg/$base" ]; then
        echo "  already in $reg/; its output: $out"
      else
        mkdir -p "$reg"
        cp "$f" "$reg/$base"
        new=$((new + 1))
        echo "  copied to $reg/; its output: $out"
      fi
    fi
  done
  more=
  if [ "$examined" -lt "${#found[@]}" ]; then more=", $examined examined"; fi
  if [ "$ci" -eq 1 ]; then
    echo "FAILED: $name: $summary ($distinct distinct$more)"
  else
    echo "FAILED: $name: $summary ($distinct distinct$more, $new new in fuzz/regressions/$name)"
  fi
done
echo "total: ${#targets[@]} targets, $total_execs execs, $total_findings findings (logs in $run/logs)"
if [ "$interrupted" -eq 1 ]; then exit 130; fi
exit "$bad"
