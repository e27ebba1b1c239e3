#!/usr/bin/env bash
# What the derive costs a user's build, side by side with a floor, in one run,
# built as a user builds it: from a registry.
#
# The crates of this tree (flubbox-codec, flubbox-derive, flubbox) are packed
# with `cargo package` and served, with a zero-dependency floor and, when
# Debian's librust-derive-more-dev is installed, derive_more and its
# dependencies, from a local directory registry (source replacement in a
# CARGO_HOME of the benchmark's own). Every build starts from a fresh target
# directory; Cargo builds registry crates without incremental reuse.
#
#  1. Clean `cargo build --offline` of a tiny library crate with one derive on
#     one struct (no final link), for each variant: flubbox from the registry
#     with the default compiler selection (CXX unset), the same with CXX=g++,
#     flubbox as a path dependency (incremental, as in this workspace),
#     derive_more (display + error, on syn 1), and the floor: a proc macro of
#     no dependencies that registers the same derive and emits nothing. Wall
#     time and CPU time (user + sys of the whole cargo process tree), at the
#     default number of jobs and on two cores (taskset). The variants of a
#     round run one after another, their order rotating from round to round;
#     each figure is the median over rounds of that round's ratio to the floor.
#  1b. The same beside serde's derive, which most crates build and which
#     brings syn (section "serde"; Debian's librust-serde-dev and
#     librust-serde-derive-dev): a library crate with serde's derive on a
#     struct and one error derive on an enum, for each variant: flubbox, and,
#     when Debian has them, derive_more 0.99 and snafu, against a floor of
#     serde with the zero-dependency derive. Clean builds with
#     `cargo build --timings`, at the default jobs and on two cores; for each
#     variant the fastest of the rounds (noise only adds time): wall and CPU
#     time, their margin over the floor's fastest, and the sum of the
#     variant's own units, those of the packages that the floor does not
#     build (the crate itself left out); then those units, each, on two
#     cores, from the round of the smallest sum.
#  2. The engine's compile, per compiler (g++, clang++) and per number of
#     units (1, 2, 4, 8, compiled in parallel as the build script does), with
#     the flags the build script passes (recorded from a clean build: CXX
#     points at a wrapper that records each compiler command). The units are
#     those of bridge/engine.cc, or without it the sources dealt out by size.
#     ENGINE_FLAGS replaces the recorded flags.
#  3. A generated crate of ITEMS enums and ITEMS structs of varied shapes
#     (named fields with `{field}` placeholders, tuple fields with `{0}`,
#     `#[source]`, `#[from]`, `transparent`, generics), with the derive and
#     with the same impls written by hand, on flubbox from the registry. A run
#     of `examples/check.rs` in both (untimed) proves them equivalent: every
#     value's message and source chain must print the same. Timed: rustc's
#     `expand_crate` pass (-Z time-passes, through RUSTC_BOOTSTRAP=1), whose
#     difference over the number of derives is the expansion cost of one
#     derive; the rebuild after `touch src/lib.rs`; the full rebuild of just
#     that crate (`cargo clean -p`, dependencies already built).
#
# Figures of 2 and 3 are medians of the rounds, the variants alternating;
# BASE_TREE adds its own variant to sections 1 and 1b.
# Progress goes to stderr, the table to stdout.
#
# Usage: bench/build-cost.sh [--quick | --long] [--runs N] [--items N] [--keep] [RUNS]
#   --quick    RUNS=1, ITEMS=100: a check that everything runs
#   --long     RUNS=9: the figures to quote (about 10 minutes on 15 cores)
#   --runs N   rounds of each measurement (default 5; also a bare number)
#   --items N  enums, and as many structs, in the generated crate (default 500)
#   --keep     keep the work directory (target/build-cost)
# Environment: SECTIONS (default "clean serde engine expand") picks the sections;
# BASE_TREE adds another checkout as a variant; GXX, CLANGXX, UNIT_COUNTS,
# ENGINE_FLAGS as set at the top.
set -euo pipefail

# ---------------------------------------------------------------- settings
RUNS=${RUNS:-5}
ITEMS=${ITEMS:-500}
# The engine's compile flags for section 2. Empty (the default): taken from
# a real clean build, so the figures follow whatever bridge/build.rs does.
# Set, e.g.
#   ENGINE_FLAGS='-std=c++17 -fno-exceptions -fno-rtti -fvisibility=hidden -fPIC -O0 -c'
# to compile with these flags (and -I src) instead.
ENGINE_FLAGS=${ENGINE_FLAGS-}
# Used the same way when the capture records no compiler command.
ENGINE_FLAGS_FALLBACK='-std=c++17 -fno-exceptions -fno-rtti -DFB_CALLER_CHECKS_OUTPUT -fvisibility=hidden -fPIC -O0 -c'
GXX=${GXX:-g++}
CLANGXX=${CLANGXX:-clang++}
UNIT_COUNTS=${UNIT_COUNTS:-1 2 4 8}
# Another checkout of flubbox (e.g. `git archive main | tar -x -C DIR`):
# when set, its crates are packed too, into a registry of their own, and
# built as one more variant, "base".
BASE_TREE=${BASE_TREE-}
# The sections to run, of: clean serde engine expand.
SECTIONS=${SECTIONS:-clean serde engine expand}
# Debian's directory registry, where librust-derive-more-dev, librust-serde-dev,
# librust-serde-derive-dev and librust-snafu-dev install.
DEBIAN_REGISTRY=${DEBIAN_REGISTRY:-/usr/share/cargo/registry}
# -------------------------------------------------------------------------

keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --quick) RUNS=1; ITEMS=100; shift ;;
    --long) RUNS=9; shift ;;
    --runs) RUNS=$2; shift 2 ;;
    --items) ITEMS=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *[!0-9]* | '') echo "build-cost.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    *) RUNS=$1; shift ;;
  esac
done
if ! [ "$RUNS" -ge 1 ] 2>/dev/null || ! [ "$ITEMS" -ge 5 ] 2>/dev/null; then
  echo "build-cost.sh: need RUNS >= 1 and ITEMS >= 5" >&2
  exit 2
fi

cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/target/build-cost
rm -rf "$work"
mkdir -p "$work/samples" "$work/bin"
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# The measurements must see plain cargo and rustc, and the build script its
# default compiler unless a variant sets one.
unset CARGO_TARGET_DIR CARGO_BUILD_TARGET_DIR RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER RUSTC_BOOTSTRAP
unset CXX CXXFLAGS CARGO_BUILD_JOBS
for v in $(env | sed -n 's/^\(CXX_[A-Za-z0-9_]*\|TARGET_CXX\|HOST_CXX\|CXXFLAGS_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$v"
done

want() { case " $SECTIONS " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
note() { printf '%s\n' "build-cost: $*" >&2; }
die() { printf '%s\n' "build-cost: $*" >&2; exit 1; }
for tool in cargo rustc taskset awk sha256sum tar "$GXX"; do
  command -v "$tool" >/dev/null || die "needs $tool"
done
[ -x /usr/bin/time ] || die "needs GNU time at /usr/bin/time"
have_clang=1
command -v "$CLANGXX" >/dev/null || { have_clang=0; note "no $CLANGXX: its column stays empty"; }

# measure CMD...: runs CMD (its output to a log) and prints "WALL CPU" in
# seconds, CPU being user + sys of CMD and every process it waited for.
measure() {
  local out=$work/time.out log=$work/cmd.log
  if ! /usr/bin/time -f '%e %U %S' -o "$out" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    die "failed: $*"
  fi
  tail -1 "$out" | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}
# rec KEY VALUE / med KEY / lo KEY / hi KEY: samples, their median and range.
rec() { echo "$2" >>"$work/samples/$1"; }
med() {
  [ -s "$work/samples/$1" ] || { echo nan; return; }
  sort -g "$work/samples/$1" |
    awk '{ a[NR] = $1 } END { printf "%.4f\n", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
lo() { [ -s "$work/samples/$1" ] && sort -g "$work/samples/$1" | head -1 || echo nan; }
hi() { [ -s "$work/samples/$1" ] && sort -g "$work/samples/$1" | tail -1 || echo nan; }
# order R A B: the variants in the order of round R (ABBA...).
order() { if [ $(($1 % 2)) = 1 ]; then echo "$2 $3"; else echo "$3 $2"; fi; }
# rotate R WORD...: the words rotated left by R.
rotate() {
  local r=$1
  shift
  local n=$# i
  local words=("$@")
  for ((i = 0; i < n; i++)); do printf '%s ' "${words[(i + r) % n]}"; done
}

# The first two CPUs this process may run on.
two_cpus=$(taskset -pc $$ | awk -F': ' '{
  n = split($2, parts, ","); out = ""; c = 0
  for (i = 1; i <= n && c < 2; i++) {
    split(parts[i], r, "-"); hi = (r[2] == "" ? r[1] : r[2])
    for (j = r[1] + 0; j <= hi + 0 && c < 2; j++) { out = out (c ? "," : "") j; c++ }
  }
  print out }')
cores=$(nproc)

# ------------------------------------------------------- 0. the registry
registry=$work/registry
export CARGO_HOME=$work/cargo-home
mkdir -p "$registry" "$CARGO_HOME"
cat >"$CARGO_HOME/config.toml" <<TOML
[source.crates-io]
replace-with = "bench-registry"

[source.bench-registry]
directory = "$registry"

[net]
offline = true
TOML
# Packing needs a registry that is not replaced: it gets an empty CARGO_HOME.
# serve CRATE-FILE...: unpacks packed crates into the registry ($to when set).
serve() {
  local f dir reg=${to:-$registry}
  for f in "$@"; do
    tar -xzf "$f" -C "$reg"
    dir=$reg/$(basename "$f" .crate)
    printf '{"files":{},"package":"%s"}\n' "$(sha256sum "$f" | cut -d' ' -f1)" >"$dir/.cargo-checksum.json"
  done
}
packages=(flubbox-derive flubbox)
[ ! -f bridge/codec/Cargo.toml ] || packages=(flubbox-codec "${packages[@]}")
note "packing ${packages[*]}"
pack_args=()
for p in "${packages[@]}"; do pack_args+=(-p "$p"); done
CARGO_HOME=$work/pack-home CARGO_TARGET_DIR=$work/pack-target cargo package --offline --allow-dirty --no-verify -q "${pack_args[@]}" ||
  die "cargo package failed"
serve "$work"/pack-target/package/*.crate
version=$(sed -n 's/^version = "\(.*\)"/\1/p' flubbox/Cargo.toml | head -1)

mkdir -p "$work/noop-derive/src"
cat >"$work/noop-derive/Cargo.toml" <<'TOML'
[package]
name = "noop-derive"
version = "0.0.0"
edition = "2021"
description = "The floor of the build-cost benchmark: a derive that emits nothing"
license = "MIT OR Apache-2.0"

[lib]
proc-macro = true

[workspace]
TOML
cat >"$work/noop-derive/src/lib.rs" <<'RS'
use proc_macro::TokenStream;

#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}
RS
(cd "$work/noop-derive" && CARGO_HOME=$work/pack-home CARGO_TARGET_DIR=$work/pack-target cargo package --offline --allow-dirty --no-verify -q) ||
  die "packing the floor failed"
serve "$work/pack-target/package/noop-derive-0.0.0.crate"

if [ -n "$BASE_TREE" ]; then
  note "packing the crates of $BASE_TREE"
  base_packages=(flubbox-derive flubbox)
  [ ! -f "$BASE_TREE/bridge/codec/Cargo.toml" ] || base_packages=(flubbox-codec "${base_packages[@]}")
  pack_args=()
  for p in "${base_packages[@]}"; do pack_args+=(-p "$p"); done
  (cd "$BASE_TREE" && CARGO_HOME=$work/pack-home CARGO_TARGET_DIR=$work/pack-base cargo package --offline \
    --allow-dirty --no-verify -q "${pack_args[@]}") || die "cargo package failed in $BASE_TREE"
  mkdir -p "$work/registry-base" "$work/cargo-home-base"
  to=$work/registry-base serve "$work"/pack-base/package/*.crate
  sed "s|$registry|$work/registry-base|" "$CARGO_HOME/config.toml" >"$work/cargo-home-base/config.toml"
fi

# has CRATE: whether Debian's registry holds CRATE (any version).
has() { compgen -G "$DEBIAN_REGISTRY/$1-[0-9]*" >/dev/null; }
have_dm=0 have_serde=0 have_snafu=0
! has derive_more || have_dm=1
! { has serde && has serde_derive; } || have_serde=1
! has snafu || have_snafu=1
if [ "$have_dm$have_serde$have_snafu" != 000 ]; then
  for d in "$DEBIAN_REGISTRY"/*/; do ln -s "${d%/}" "$registry/"; done
fi
# The base registry serves the same crates but flubbox's own.
if [ -n "$BASE_TREE" ]; then
  for d in "$registry"/*; do
    case ${d##*/} in
      flubbox-*) ;;
      *) ln -s "$d" "$work/registry-base/" ;;
    esac
  done
fi
[ "$have_dm" = 1 ] ||
  note "no derive_more in $DEBIAN_REGISTRY (apt-get install librust-derive-more-dev): its rows stay empty"
if want serde; then
  [ "$have_serde" = 1 ] ||
    die "no serde in $DEBIAN_REGISTRY for the serde section (apt-get install librust-serde-dev librust-serde-derive-dev)"
  [ "$have_snafu" = 1 ] || note "no snafu in $DEBIAN_REGISTRY (apt-get install librust-snafu-dev): its row stays empty"
fi

# ------------------------------------------------------ 1. the tiny crates
# manifest NAME DEPENDENCY-LINE [LIB-NAME]
manifest() {
  printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n' "$1"
  [ -z "${3:-}" ] || printf '[lib]\nname = "%s"\n\n' "$3"
  printf '[dependencies]\n%s\n\n[workspace]\n' "$2"
}
# tiny NAME DEPENDENCY-LINE DERIVES ATTRIBUTE
tiny() {
  mkdir -p "$work/$1/src"
  manifest "$1" "$2" >"$work/$1/Cargo.toml"
  cat >"$work/$1/src/lib.rs" <<RS
#[derive(Debug, $3)]
$4
pub struct OpenError {
    path: String,
}
RS
}
# make_variants MAKER PREFIX: through MAKER (tiny or serde_crate), the crates
# of the variants that both clean-build sections have, each named PREFIX and
# the variant's name: the floor, flubbox, BASE_TREE's flubbox, derive_more.
# Their names in $made.
make_variants() {
  local make=$1 p=$2 message='#[error("could not open {path}")]'
  made=("${p}floor" "${p}ours")
  $make "${p}floor" 'noop-derive = "=0.0.0"' noop_derive::Error "$message"
  $make "${p}ours" "flubbox = \"=$version\"" flubbox::Error "$message"
  if [ -n "$BASE_TREE" ]; then
    $make "${p}base" "flubbox = \"=$version\"" flubbox::Error "$message"
    made+=("${p}base")
  fi
  if [ "$have_dm" = 1 ]; then
    $make "${p}dm" 'derive_more = { version = "0.99", default-features = false, features = ["display", "error"] }' \
      'derive_more::Display, derive_more::Error' '#[display(fmt = "could not open {}", path)]'
    made+=("${p}dm")
  fi
}
make_variants tiny ""
tiny path "flubbox = { path = \"$root/flubbox\" }" flubbox::Error '#[error("could not open {path}")]'
variants=("${made[@]:0:2}" gxx path "${made[@]:2}")

# timed KEY DIR CMD...: measures CMD run in DIR, as samples KEY.wall, KEY.cpu;
# the figures are left in $w and $c too.
timed() {
  local key=$1 dir=$2
  shift 2
  (cd "$dir" && measure "$@") >"$work/timed.out"
  read -r w c <"$work/timed.out"
  rec "$key.wall" "$w"
  rec "$key.cpu" "$c"
}
# clean_build VARIANT MODE: one clean build, its figures in $w and $c.
clean_build() {
  local v=$1 crate=$1 prefix=() cxx=()
  [ "$v" != gxx ] || { crate=ours; cxx=(CXX="$GXX"); }
  [ "$v" != base ] || cxx=(CARGO_HOME="$work/cargo-home-base")
  [ "$2" = all ] || prefix=(taskset -c "$two_cpus")
  rm -rf "$work/$crate/target"
  timed "tiny.$v.$2" "$work/$crate" "${prefix[@]}" env "${cxx[@]}" CARGO_TARGET_DIR="$work/$crate/target" \
    cargo build --offline -q
}
if want clean; then
  # One untimed build of each first: lock files written, caches warm.
  for v in "${variants[@]}"; do clean_build "$v" all; done
  rm -f "$work"/samples/tiny.*
  declare -A round
  for r in $(seq "$RUNS"); do
    note "clean builds, round $r of $RUNS"
    for m in all two; do
      for v in $(rotate "$r" "${variants[@]}"); do
        clean_build "$v" "$m"
        round[$v.wall]=$w round[$v.cpu]=$c
      done
      for v in "${variants[@]}"; do
        for q in wall cpu; do
          rec "ratio.$v.$m.$q" "$(awk -v a="${round[$v.$q]}" -v b="${round[floor.$q]}" 'BEGIN { printf "%.4f\n", a / b }')"
          [ "$v" != base ] ||
            rec "ratio.pair.$m.$q" "$(awk -v a="${round[ours.$q]}" -v b="${round[base.$q]}" 'BEGIN { printf "%.4f\n", a / b }')"
        done
      done
    done
  done
fi

# ------------------------------------- 1b. beside serde's derive (syn built)
# serde_crate NAME DEPENDENCY-LINE DERIVES ATTRIBUTE: a library crate with
# serde's derive on a struct and one error derive on an enum.
serde_crate() {
  mkdir -p "$work/$1/src"
  manifest "$1" "serde = { version = \"1\", features = [\"derive\"] }
$2" >"$work/$1/Cargo.toml"
  cat >"$work/$1/src/lib.rs" <<RS
use serde::{Deserialize, Serialize};

#[derive(Debug, Serialize, Deserialize)]
pub struct Settings {
    pub name: String,
    pub port: u16,
    pub tags: Vec<String>,
}

#[derive(Debug, $3)]
pub enum OpenError {
    $4
    Open { path: String },
}
RS
}
# units_of HTML: the units of a --timings report, one a line:
# NAME<TAB>VERSION<TAB>TARGET<TAB>SECONDS (TARGET empty for a library).
units_of() {
  awk '
    /const UNIT_DATA = \[/ { on = 1; next }
    on && /^\];/ { exit }
    function value(key,   x) { x = $0; sub(".*\"" key "\": \"?", "", x); sub(/[",].*/, "", x); return x }
    on && /"name":/ { n = value("name") }
    on && /"version":/ { v = value("version") }
    on && /"target":/ { t = value("target"); sub(/^ /, "", t) }
    on && /"duration":/ { printf "%s\t%s\t%s\t%s\n", n, v, t, value("duration") }
  ' "$1"
}
# own_units UNITS FLOOR-UNITS: the units of the packages that the floor does
# not build, but the measured crate's own.
own_units() {
  awk -F'\t' 'NR == FNR { floor[$1 "\t" $2] = 1; next } !(($1 "\t" $2) in floor) && $2 != "0.0.0"' "$2" "$1"
}
if want serde; then
  make_variants serde_crate s
  sv=("${made[@]}")
  if [ "$have_snafu" = 1 ]; then
    snafu_version=$(compgen -G "$DEBIAN_REGISTRY/snafu-[0-9]*" | sed 's/.*snafu-//' | sort -V | tail -1)
    serde_crate ssnafu "snafu = \"=$snafu_version\"" snafu::Snafu '#[snafu(display("could not open {path}"))]'
    sv+=(ssnafu)
  fi
  mkdir -p "$work/timings"
  # serde_build VARIANT MODE ROUND: one clean build with --timings; its
  # units go to $work/timings/VARIANT.MODE.ROUND.
  serde_build() {
    local v=$1 prefix=() env=()
    [ "$v" != sbase ] || env=(CARGO_HOME="$work/cargo-home-base")
    [ "$2" = all ] || prefix=(taskset -c "$two_cpus")
    rm -rf "$work/$v/target"
    timed "serde.$v.$2" "$work/$v" "${prefix[@]}" env "${env[@]}" CARGO_TARGET_DIR="$work/$v/target" \
      cargo build --offline -q --timings
    units_of "$work/$v/target/cargo-timings/cargo-timing.html" >"$work/timings/$v.$2.$3"
    [ -s "$work/timings/$v.$2.$3" ] || die "no units in the --timings report of $v"
  }
  for v in "${sv[@]}"; do serde_build "$v" all 0; done
  rm -f "$work"/samples/serde.*
  for r in $(seq "$RUNS"); do
    note "builds beside serde's derive, round $r of $RUNS"
    for m in all two; do
      for v in $(rotate "$r" "${sv[@]}"); do serde_build "$v" "$m" "$r"; done
      for v in "${sv[@]}"; do
        rec "serde.$v.$m.own" "$(own_units "$work/timings/$v.$m.$r" "$work/timings/sfloor.$m.$r" |
          awk -F'\t' '{ s += $4 } END { printf "%.2f\n", s }')"
      done
    done
  done
fi

# ------------------------------------------------ 2. the engine's compile
if want engine; then
  # record-cxx stands in for the compiler: one file per call, the directory and
  # the arguments, NUL-separated; then it runs the real compiler.
  cat >"$work/bin/record-cxx" <<'SH'
#!/usr/bin/env bash
printf '%s\0' "$PWD" "$@" >"$FB_RECORD_DIR/call.$$.$RANDOM"
exec "$FB_REAL_CXX" "$@"
SH
  chmod +x "$work/bin/record-cxx"
  mkdir -p "$work/calls" "$work/engine-obj" "$work/units"
  flags=()
  if [ -z "$ENGINE_FLAGS" ]; then
    note "capturing the engine's compiler commands from a clean build"
    (cd "$work/path" && CARGO_TARGET_DIR=$work/capture-target FB_RECORD_DIR=$work/calls \
      FB_REAL_CXX=$GXX CXX=$work/bin/record-cxx cargo build --offline -q -p flubbox-derive) ||
      die "the capture build failed"
    recorded_units=0
    for call in "$work"/calls/call.*; do
      [ -e "$call" ] || continue
      mapfile -d '' -t argv <"$call"
      args=("${argv[@]:1}")
      compiles=0
      for a in "${args[@]}"; do [ "$a" = -c ] && compiles=1; done
      [ "$compiles" = 1 ] || continue
      recorded_units=$((recorded_units + 1))
      [ "${#flags[@]}" = 0 ] || continue
      skip=0
      for a in "${args[@]}"; do
        if [ "$skip" = 1 ]; then skip=0; continue; fi
        case $a in
          -o) skip=1 ;;
          *.cc | *.cpp | *.cxx) ;;
          *) flags+=("$a") ;;
        esac
      done
    done
    rm -rf "$work/capture-target"
    [ "${#flags[@]}" -gt 0 ] || note "the capture recorded no compile; using ENGINE_FLAGS_FALLBACK"
  fi
  if [ "${#flags[@]}" = 0 ]; then
    # shellcheck disable=SC2206 # the flags are words
    flags=(${ENGINE_FLAGS:-$ENGINE_FLAGS_FALLBACK} "-I$root/src")
    recorded_units=-
  fi
  # The units of each count. With bridge/engine.cc, as the build script
  # makes them: that file once per unit, FB_PARTS naming the unit's share of
  # its eight parts. Without it: every src/**/*.cc but the lexer, dealt out
  # largest first to the unit with the fewest bytes so far.
  kept=()
  for a in "${flags[@]}"; do
    case $a in -DFB_PARTS=*) ;; *) kept+=("$a") ;; esac
  done
  flags=("${kept[@]}")
  if [ -f "$root/bridge/engine.cc" ]; then
    units_from="bridge/engine.cc in parts"
    for u in $UNIT_COUNTS; do
      mkdir -p "$work/units/$u"
      for ((i = 0; i < u; i++)); do
        per=$((8 / u))
        printf '#define FB_PARTS %d\n#include "%s"\n' $((((1 << per) - 1) << (i * per))) "$root/bridge/engine.cc" \
          >"$work/units/$u/unit_$i.cc"
      done
    done
  else
    units_from="sources dealt out by size"
    sources=$(find "$root/src" -name '*.cc' ! -path '*/tokens/lexer.cc' -printf '%s %p\n' | sort -k1,1nr -k2)
    for u in $UNIT_COUNTS; do
      mkdir -p "$work/units/$u"
      printf '%s\n' "$sources" | awk -v n="$u" -v dir="$work/units/$u" '
        { best = 0; for (i = 1; i < n; i++) if (load[i] < load[best]) best = i
          load[best] += $1; printf "#include \"%s\"\n", $2 >> (dir "/unit_" best ".cc") }'
    done
  fi
  flags_shown=${flags[*]}
  flags_shown=${flags_shown//$root/<repo>}
  # compile_units COMPILER N: the N units, compiled all at once.
  compile_units() {
    local cc=$1 u=$2 f
    rm -f "$work"/engine-obj/*.o
    for f in "$work/units/$u"/unit_*.cc; do
      "$cc" "${flags[@]}" "$f" -o "$work/engine-obj/$(basename "$f" .cc).o" &
    done
    for f in $(jobs -p); do wait "$f" || return 1; done
  }
  ccs=("$GXX")
  [ "$have_clang" = 0 ] || ccs+=("$CLANGXX")
  for r in $(seq "$RUNS"); do
  note "engine compile, round $r of $RUNS"
  # shellcheck disable=SC2086 # a list of words
  for u in $(rotate "$r" $UNIT_COUNTS); do
    for cc in $(rotate "$r" "${ccs[@]}"); do
      timed "engine.$cc.$u" "$work" bash -c "$(declare -p flags work); $(declare -f compile_units); compile_units $cc $u"
    done
  done
  done
fi

# ---------------------------------------------- 3. the generated crate
# Five struct shapes and five enum shapes; "@" stands for the item's number.
# Each shape: the derived item, the same item with its impls by hand, and
# statements of examples/check.rs that print its values.
S_DERIVE=() S_HAND=() S_CHECK=() E_DERIVE=() E_HAND=() E_CHECK=()

S_DERIVE+=('#[derive(Debug, Error)]
#[error("reading {path} failed at line {line}")]
pub struct Read@ {
    pub path: String,
    pub line: u32,
}')
S_HAND+=('#[derive(Debug)]
pub struct Read@ {
    pub path: String,
    pub line: u32,
}

impl std::fmt::Display for Read@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        write!(f, "reading {} failed at line {}", self.path, self.line)
    }
}

impl std::error::Error for Read@ {}')
S_CHECK+=('    show(&Read@ { path: "a.txt".into(), line: @ });')

S_DERIVE+=('#[derive(Debug, Error)]
#[error("opening {path} failed")]
pub struct Open@ {
    pub path: std::path::PathBuf,
    #[source]
    pub cause: std::io::Error,
}')
S_HAND+=('#[derive(Debug)]
pub struct Open@ {
    pub path: std::path::PathBuf,
    pub cause: std::io::Error,
}

impl std::fmt::Display for Open@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        write!(f, "opening {} failed", self.path.display())
    }
}

impl std::error::Error for Open@ {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        Some(&self.cause)
    }
}')
S_CHECK+=('    show(&Open@ { path: "/var/spool/@".into(), cause: io("denied") });')

S_DERIVE+=('#[derive(Debug, Error)]
#[error("request {0} failed with code {1:#x}")]
pub struct Code@(pub u32, pub u64);')
S_HAND+=('#[derive(Debug)]
pub struct Code@(pub u32, pub u64);

impl std::fmt::Display for Code@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        write!(f, "request {} failed with code {:#x}", self.0, self.1)
    }
}

impl std::error::Error for Code@ {}')
S_CHECK+=('    show(&Code@(@, 255));')

S_DERIVE+=('#[derive(Debug, Error)]
#[error("parsing the count failed")]
pub struct Count@ {
    #[from]
    pub source: std::num::ParseIntError,
}')
S_HAND+=('#[derive(Debug)]
pub struct Count@ {
    pub source: std::num::ParseIntError,
}

impl std::fmt::Display for Count@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        f.write_str("parsing the count failed")
    }
}

impl std::error::Error for Count@ {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        Some(&self.source)
    }
}

impl From<std::num::ParseIntError> for Count@ {
    fn from(source: std::num::ParseIntError) -> Self {
        Count@ { source }
    }
}')
S_CHECK+=('    show(&Count@::from(parse_error()));')

S_DERIVE+=('#[derive(Debug, Error)]
#[error("bad value {value:?} for {name}")]
pub struct Bad@<T: std::fmt::Debug> {
    pub name: &'"'"'static str,
    pub value: T,
}')
S_HAND+=('#[derive(Debug)]
pub struct Bad@<T: std::fmt::Debug> {
    pub name: &'"'"'static str,
    pub value: T,
}

impl<T: std::fmt::Debug> std::fmt::Display for Bad@<T> {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        write!(f, "bad value {:?} for {}", self.value, self.name)
    }
}

impl<T: std::fmt::Debug> std::error::Error for Bad@<T> {}')
S_CHECK+=('    show(&Bad@ { name: "limit", value: vec![@u32, 2] });')

E_DERIVE+=('#[derive(Debug, Error)]
pub enum Fetch@ {
    #[error("connecting to {host}:{port} failed")]
    Connect { host: String, port: u16 },
    #[error("server answered {0}")]
    Status(u16),
    #[error("i/o failed")]
    Io(#[from] std::io::Error),
    #[error("timed out")]
    Timeout,
}')
E_HAND+=('#[derive(Debug)]
pub enum Fetch@ {
    Connect { host: String, port: u16 },
    Status(u16),
    Io(std::io::Error),
    Timeout,
}

impl std::fmt::Display for Fetch@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        match self {
            Fetch@::Connect { host, port } => write!(f, "connecting to {}:{} failed", host, port),
            Fetch@::Status(code) => write!(f, "server answered {}", code),
            Fetch@::Io(_) => f.write_str("i/o failed"),
            Fetch@::Timeout => f.write_str("timed out"),
        }
    }
}

impl std::error::Error for Fetch@ {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        match self {
            Fetch@::Io(source) => Some(source),
            _ => None,
        }
    }
}

impl From<std::io::Error> for Fetch@ {
    fn from(source: std::io::Error) -> Self {
        Fetch@::Io(source)
    }
}')
E_CHECK+=('    show(&Fetch@::Connect { host: "example.org".into(), port: @ });
    show(&Fetch@::Status(503));
    show(&Fetch@::from(io("reset")));
    show(&Fetch@::Timeout);')

E_DERIVE+=('#[derive(Debug, Error)]
pub enum Store@ {
    #[error("key {key} missing in {table}")]
    Missing { table: String, key: u64 },
    #[error("writing {0} bytes failed")]
    Write(usize, #[source] std::io::Error),
    #[error(transparent)]
    Parse(#[from] std::num::ParseIntError),
}')
E_HAND+=('#[derive(Debug)]
pub enum Store@ {
    Missing { table: String, key: u64 },
    Write(usize, std::io::Error),
    Parse(std::num::ParseIntError),
}

impl std::fmt::Display for Store@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        match self {
            Store@::Missing { table, key } => write!(f, "key {} missing in {}", key, table),
            Store@::Write(len, _) => write!(f, "writing {} bytes failed", len),
            Store@::Parse(inner) => std::fmt::Display::fmt(inner, f),
        }
    }
}

impl std::error::Error for Store@ {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        match self {
            Store@::Missing { .. } => None,
            Store@::Write(_, source) => Some(source),
            Store@::Parse(inner) => std::error::Error::source(inner),
        }
    }
}

impl From<std::num::ParseIntError> for Store@ {
    fn from(source: std::num::ParseIntError) -> Self {
        Store@::Parse(source)
    }
}')
E_CHECK+=('    show(&Store@::Missing { table: "users".into(), key: @ });
    show(&Store@::Write(4096, io("full")));
    show(&Store@::from(parse_error()));')

E_DERIVE+=('#[derive(Debug, Error)]
pub enum Retry@<E: std::error::Error + '"'"'static> {
    #[error("attempt {attempt} failed")]
    Attempt {
        attempt: u32,
        #[source]
        cause: E,
    },
    #[error("gave up after {0} tries")]
    GaveUp(u32),
}')
E_HAND+=('#[derive(Debug)]
pub enum Retry@<E: std::error::Error + '"'"'static> {
    Attempt { attempt: u32, cause: E },
    GaveUp(u32),
}

impl<E: std::error::Error + '"'"'static> std::fmt::Display for Retry@<E> {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        match self {
            Retry@::Attempt { attempt, .. } => write!(f, "attempt {} failed", attempt),
            Retry@::GaveUp(tries) => write!(f, "gave up after {} tries", tries),
        }
    }
}

impl<E: std::error::Error + '"'"'static> std::error::Error for Retry@<E> {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        match self {
            Retry@::Attempt { cause, .. } => Some(cause),
            Retry@::GaveUp(_) => None,
        }
    }
}')
E_CHECK+=('    show(&Retry@::Attempt { attempt: @, cause: io("refused") });
    show(&Retry@::<std::io::Error>::GaveUp(3));')

E_DERIVE+=('#[derive(Debug, Error)]
pub enum Config@ {
    #[error("missing field {field}")]
    Missing { field: &'"'"'static str },
    #[error("invalid value {value:?} for {field}")]
    Invalid { field: &'"'"'static str, value: String },
    #[error("line {line}: {source}")]
    Syntax {
        line: u32,
        #[source]
        source: std::num::ParseIntError,
    },
}')
E_HAND+=('#[derive(Debug)]
pub enum Config@ {
    Missing { field: &'"'"'static str },
    Invalid { field: &'"'"'static str, value: String },
    Syntax { line: u32, source: std::num::ParseIntError },
}

impl std::fmt::Display for Config@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        match self {
            Config@::Missing { field } => write!(f, "missing field {}", field),
            Config@::Invalid { field, value } => write!(f, "invalid value {:?} for {}", value, field),
            Config@::Syntax { line, source } => write!(f, "line {}: {}", line, source),
        }
    }
}

impl std::error::Error for Config@ {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        match self {
            Config@::Syntax { source, .. } => Some(source),
            _ => None,
        }
    }
}')
E_CHECK+=('    show(&Config@::Missing { field: "name" });
    show(&Config@::Invalid { field: "port", value: "@x".into() });
    show(&Config@::Syntax { line: @, source: parse_error() });')

E_DERIVE+=('#[derive(Debug, Error)]
pub enum Net@ {
    #[error("address {0} is unreachable")]
    Unreachable(std::net::Ipv4Addr),
    #[error("connection reset")]
    Reset(#[from] std::io::Error),
    #[error("{0}")]
    Other(String),
    #[error("{0}: {1}")]
    Context(&'"'"'static str, #[source] Box<dyn std::error::Error + Send + Sync>),
}')
E_HAND+=('#[derive(Debug)]
pub enum Net@ {
    Unreachable(std::net::Ipv4Addr),
    Reset(std::io::Error),
    Other(String),
    Context(&'"'"'static str, Box<dyn std::error::Error + Send + Sync>),
}

impl std::fmt::Display for Net@ {
    fn fmt(&self, f: &mut std::fmt::Formatter<'"'"'_>) -> std::fmt::Result {
        match self {
            Net@::Unreachable(addr) => write!(f, "address {} is unreachable", addr),
            Net@::Reset(_) => f.write_str("connection reset"),
            Net@::Other(message) => write!(f, "{}", message),
            Net@::Context(what, inner) => write!(f, "{}: {}", what, inner),
        }
    }
}

impl std::error::Error for Net@ {
    fn source(&self) -> Option<&(dyn std::error::Error + '"'"'static)> {
        match self {
            Net@::Reset(source) => Some(source),
            Net@::Context(_, source) => Some(&**source),
            _ => None,
        }
    }
}

impl From<std::io::Error> for Net@ {
    fn from(source: std::io::Error) -> Self {
        Net@::Reset(source)
    }
}')
E_CHECK+=('    show(&Net@::Unreachable(std::net::Ipv4Addr::new(10, 0, 0, 1)));
    show(&Net@::from(io("peer")));
    show(&Net@::Other("other @".into()));
    show(&Net@::Context("handshake", Box::new(Code2(@, 16))));')

derives=$((2 * ITEMS))
# generate CRATE-DIR PACKAGE derive|hand
generate() {
  local dir=$1 i k
  mkdir -p "$dir/src" "$dir/examples"
  manifest "$2" "flubbox = \"=$version\"" generated >"$dir/Cargo.toml"
  {
    echo "//! $ITEMS enums and $ITEMS structs of error types, the impls by $3."
    [ "$3" = hand ] || printf '\nuse flubbox::Error;\n'
    for ((i = 0; i < ITEMS; i++)); do
      k=$((i % ${#S_DERIVE[@]}))
      if [ "$3" = hand ]; then
        printf '\n%s\n\n%s\n' "${S_HAND[k]//@/$i}" "${E_HAND[k]//@/$i}"
      else
        printf '\n%s\n\n%s\n' "${S_DERIVE[k]//@/$i}" "${E_DERIVE[k]//@/$i}"
      fi
    done
  } >"$dir/src/lib.rs"
  {
    printf '%s\n' 'use generated::*;' '' \
      'fn show(error: &dyn std::error::Error) {' \
      '    let mut line = error.to_string();' \
      '    let mut next = error.source();' \
      '    while let Some(source) = next {' \
      '        line += " <- ";' \
      '        line += &source.to_string();' \
      '        next = source.source();' \
      '    }' \
      '    println!("{line}");' \
      '}' '' \
      'fn io(message: &str) -> std::io::Error {' \
      '    std::io::Error::other(message.to_owned())' \
      '}' '' \
      'fn parse_error() -> std::num::ParseIntError {' \
      '    "x".parse::<u32>().unwrap_err()' \
      '}' '' \
      'fn main() {'
    for ((i = 0; i < ITEMS; i++)); do
      k=$((i % ${#S_DERIVE[@]}))
      printf '%s\n%s\n' "${S_CHECK[k]//@/$i}" "${E_CHECK[k]//@/$i}"
    done
    echo '}'
  } >"$dir/examples/check.rs"
}
if want expand; then
  note "generating $ITEMS enums + $ITEMS structs, derived and by hand"
  generate "$work/gen-derive" bench-derive derive
  generate "$work/gen-hand" bench-hand hand

  # Equivalence, untimed (its own target directory): both build without a
  # warning and print the same for every value.
  for v in derive hand; do
    note "checking the $v crate"
    (cd "$work/gen-$v" && CARGO_TARGET_DIR=$work/check-target cargo build --offline -q --example check \
      >"$work/check-$v.build" 2>&1) || { cat "$work/check-$v.build" >&2; die "the $v crate does not build"; }
    if grep -q '^warning' "$work/check-$v.build"; then
      cat "$work/check-$v.build" >&2
      note "WARNING: the $v crate builds with warnings"
    fi
    "$work/check-target/debug/examples/check" >"$work/check-$v.out"
  done
  cmp -s "$work/check-derive.out" "$work/check-hand.out" || {
    diff "$work/check-derive.out" "$work/check-hand.out" | head -20 >&2
    die "the derived and the hand-written crates print differently"
  }
  rm -rf "$work/check-target"

  # Dependencies first, untimed: plain builds in one target directory, the
  # RUSTC_BOOTSTRAP=1 builds of -Z time-passes in another.
  plain=$work/gen-target
  nightly=$work/gen-target-nightly
  for v in derive hand; do
    (cd "$work/gen-$v" && CARGO_TARGET_DIR=$plain cargo build --offline -q &&
      CARGO_TARGET_DIR=$nightly RUSTC_BOOTSTRAP=1 cargo rustc --offline -q --lib -- -Z time-passes) \
      >"$work/deps.log" 2>&1 || { cat "$work/deps.log" >&2; die "building the generated crates failed"; }
  done

  # expand_crate V: seconds of the pass in a rebuild of the crate.
  expand_crate() {
    local log=$work/passes.log s
    touch "$work/gen-$1/src/lib.rs"
    (cd "$work/gen-$1" && CARGO_TARGET_DIR=$nightly RUSTC_BOOTSTRAP=1 cargo rustc --offline -q --lib -- -Z time-passes) \
      >"$log" 2>&1 || { cat "$log" >&2; die "cargo rustc -Z time-passes failed"; }
    s=$(awk '$NF == "expand_crate" { sub(/;$/, "", $2); t = $2 } END { print t }' "$log")
    [ -n "$s" ] || { cat "$log" >&2; die "no expand_crate line in the -Z time-passes output"; }
    echo "$s"
  }
  for r in $(seq "$RUNS"); do
    note "generated crate, round $r of $RUNS"
    for v in $(order "$r" derive hand); do
      s=$(expand_crate "$v")
      rec "gen.$v.expand" "$s"
      touch "$work/gen-$v/src/lib.rs"
      timed "gen.$v.touch" "$work/gen-$v" env CARGO_TARGET_DIR="$plain" cargo build --offline -q
      (cd "$work/gen-$v" && CARGO_TARGET_DIR=$plain cargo clean --offline -q -p "bench-$v")
      timed "gen.$v.full" "$work/gen-$v" env CARGO_TARGET_DIR="$plain" cargo build --offline -q
    done
  done
fi

# ------------------------------------------------------------- the table
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a == a + 0) printf "%.2fx", a / b; else printf "-" }'; }
num() { awk -v a="$1" -v s="${2:-1}" -v p="${3:-2}" 'BEGIN { if (a == "nan") printf "-"; else printf "%.*f", p, a * s }'; }
times() { awk -v a="$1" 'BEGIN { if (a == "nan") printf "-"; else printf "%.2fx", a }'; }
# row COLUMN...
row() { printf '  %-30s %-7s %9s %9s %9s %s\n' "$@" | sed 's/ *$//'; }

gxx_version=$("$GXX" --version | head -1)
clang_version=-
[ "$have_clang" = 0 ] || clang_version=$("$CLANGXX" --version | head -1)
echo
echo "flubbox build cost: $RUNS rounds, variants rotating within each round"
echo "  $cores cores; $(rustc --version); $gxx_version; $clang_version"
label_of() {
  case $1 in
    ours) echo "flubbox (registry)" ;;
    gxx) echo "flubbox (registry), CXX=$GXX" ;;
    path) echo "flubbox (path dependency)" ;;
    dm) echo "derive_more 0.99 (registry)" ;;
    floor) echo "floor (registry)" ;;
    base | sbase) echo "flubbox (registry), $(basename "$BASE_TREE")" ;;
    sours) echo "flubbox (registry)" ;;
    sdm) echo "derive_more 0.99 (registry)" ;;
    ssnafu) echo "snafu $snafu_version (registry)" ;;
    sfloor) echo "floor (registry)" ;;
  esac
}
# mode_label all|two: the heading of a table's rows at the default jobs or on two cores.
mode_label() { if [ "$1" = all ]; then echo "default jobs ($cores)"; else echo "2 cores (taskset -c $two_cpus)"; fi; }
if want clean; then
  echo
  echo "clean build of a library crate with one derive, from a fresh target directory;"
  echo "x: the median over rounds of each round's ratio to the floor; seconds: medians"
  # crow LABEL WALL CPU WALL-RATIO CPU-RATIO RANGES
  crow() { printf '  %-34s %7s %7s %8s %8s  %s\n' "$@" | sed 's/ *$//'; }
  for m in all two; do
    echo
    crow "$(mode_label "$m")" "wall s" "cpu s" "wall x" "cpu x" "range of the ratios (wall; cpu)"
    for v in "${variants[@]}"; do
      wall=$(num "$(med "tiny.$v.$m.wall")") cpu=$(num "$(med "tiny.$v.$m.cpu")")
      if [ "$v" = floor ]; then
        crow "$(label_of "$v")" "$wall" "$cpu"
      else
        crow "$(label_of "$v")" "$wall" "$cpu" "$(times "$(med "ratio.$v.$m.wall")")" \
          "$(times "$(med "ratio.$v.$m.cpu")")" \
          "$(num "$(lo "ratio.$v.$m.wall")")-$(num "$(hi "ratio.$v.$m.wall")"); $(num "$(lo "ratio.$v.$m.cpu")")-$(num "$(hi "ratio.$v.$m.cpu")")"
      fi
    done
    if [ -n "$BASE_TREE" ]; then
      crow "  this tree / $(basename "$BASE_TREE"), per round" "" "" "$(times "$(med "ratio.pair.$m.wall")")" \
        "$(times "$(med "ratio.pair.$m.cpu")")" \
        "$(num "$(lo "ratio.pair.$m.wall")")-$(num "$(hi "ratio.pair.$m.wall")"); $(num "$(lo "ratio.pair.$m.cpu")")-$(num "$(hi "ratio.pair.$m.cpu")")"
    fi
  done
fi
if want serde; then
  echo
  echo "clean build of a library crate with serde's derive and one error derive, from a fresh"
  echo "target directory; fastest of $RUNS; +: over the floor; own: the sum of the units of"
  echo "the packages the floor does not build (cargo --timings)"
  srow() { printf '  %-34s %7s %7s %7s %7s %7s\n' "$@" | sed 's/ *$//'; }
  for m in all two; do
    echo
    srow "$(mode_label "$m")" "wall s" "cpu s" "+wall s" "+cpu s" "own s"
    fw=$(lo "serde.sfloor.$m.wall") fc=$(lo "serde.sfloor.$m.cpu")
    for v in "${sv[@]}"; do
      w=$(lo "serde.$v.$m.wall") c=$(lo "serde.$v.$m.cpu")
      if [ "$v" = sfloor ]; then
        srow "$(label_of "$v")" "$(num "$w")" "$(num "$c")"
      else
        srow "$(label_of "$v")" "$(num "$w")" "$(num "$c")" "$(awk -v a="$w" -v b="$fw" 'BEGIN { printf "%+.2f", a - b }')" \
          "$(awk -v a="$c" -v b="$fc" 'BEGIN { printf "%+.2f", a - b }')" "$(num "$(lo "serde.$v.$m.own")")"
      fi
    done
  done
  echo
  echo "own units on 2 cores, in the round of the smallest sum (seconds)"
  for v in "${sv[@]}"; do
    [ "$v" != sfloor ] || continue
    best=$(for r in $(seq "$RUNS"); do
      own_units "$work/timings/$v.two.$r" "$work/timings/sfloor.two.$r" |
        awk -F'\t' -v r="$r" '{ s += $4 } END { printf "%.4f %s\n", s, r }'
    done | sort -g | head -1 | cut -d' ' -f2)
    echo "  $(label_of "$v")"
    own_units "$work/timings/$v.two.$best" "$work/timings/sfloor.two.$best" |
      awk -F'\t' '{
        sub(/^build-script$/, "build script, compile", $3); sub(/^build-script \(run\)$/, "build script, run", $3)
        printf "    %-44s %5.2f\n", $1 ($3 == "" ? "" : ", " $3), $4; s += $4 }
        END { printf "    %-44s %5.2f\n", "sum", s }'
  done
fi
if want engine; then
  echo
  echo "engine compile, units in parallel ($units_from; a clean build with CXX set used $recorded_units)"
  row "units" "" "$GXX" "$CLANGXX" "clang/g++"
  for u in $UNIT_COUNTS; do
    for q in wall cpu; do
      g=$(med "engine.$GXX.$u.$q") c=$(med "engine.$CLANGXX.$u.$q")
      row "$([ "$q" = cpu ] || echo "$u")" "$q s" "$(num "$g")" "$(num "$c")" "$(ratio "$c" "$g")"
    done
  done
  echo "  flags: $flags_shown"
fi
if want expand; then
  echo
  per_derive() { awk -v d="$1" -v h="$2" -v n="$derives" 'BEGIN { printf "%+.3f ms", (d - h) * 1000 / n }'; }
  row "$ITEMS enums + $ITEMS structs" "" derive hand ratio "(derive-hand)/$derives"
  d=$(med gen.derive.expand) h=$(med gen.hand.expand)
  row "expand_crate" "ms" "$(num "$d" 1000 1)" "$(num "$h" 1000 1)" "$(ratio "$d" "$h")" "$(per_derive "$d" "$h")"
  for m in touch full; do
    label="touch rebuild"
    [ "$m" = touch ] || label="full rebuild (clean -p)"
    for q in wall cpu; do
      d=$(med "gen.derive.$m.$q") h=$(med "gen.hand.$m.$q")
      row "$label" "$q s" "$(num "$d")" "$(num "$h")" "$(ratio "$d" "$h")" "$(per_derive "$d" "$h")"
      label=""
    done
  done
fi
