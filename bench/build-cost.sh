#!/usr/bin/env bash
# What the derive costs a user's build, side by side with a floor, in one run.
#
#  1. Clean `cargo build --offline` of a tiny crate with one derive on one
#     struct, using flubbox, against the floor: the same crate on a
#     zero-dependency proc macro that registers the same derive and emits
#     nothing. Wall time and CPU time (user + sys of the whole cargo process
#     tree), at the default number of jobs and on two cores (taskset).
#  2. The engine's compile CPU with g++ and with clang++, exactly as the
#     proc-macro crate's build script compiles it: a clean build runs with
#     CXX pointing at a wrapper that records each compiler command, and the
#     recorded commands are then re-run (all at once, as the build script
#     runs them) with each compiler. ENGINE_FLAGS below replaces this.
#  3. A generated crate of ITEMS enums and ITEMS structs of varied shapes
#     (named fields with `{field}` placeholders, tuple fields with `{0}`,
#     `#[source]`, `#[from]`, `transparent`, generics), with the derive and
#     with the same impls written by hand. A run of `examples/check.rs` in
#     both (untimed) proves them equivalent: every value's message and
#     source chain must print the same. Timed: rustc's `expand_crate` pass
#     (-Z time-passes, through RUSTC_BOOTSTRAP=1), whose difference over the
#     number of derives is the expansion cost of one derive; the rebuild
#     after `touch src/lib.rs`; the full rebuild of just that crate
#     (`cargo clean -p`, dependencies already built).
#
# Every figure is the median of RUNS runs, the variants alternating (ABBA).
# Progress goes to stderr, the table to stdout.
#
# Usage: bench/build-cost.sh [--quick] [--runs N] [--items N] [--keep] [RUNS]
#   --quick    RUNS=1, ITEMS=100: a check that everything runs
#   --runs N   runs of each measurement (default 5; also a bare number)
#   --items N  enums, and as many structs, in the generated crate (default 500)
#   --keep     keep the work directory (target/build-cost)
set -euo pipefail

# ---------------------------------------------------------------- settings
RUNS=${RUNS:-5}
ITEMS=${ITEMS:-500}
# The engine's compile flags. Empty (the default): taken from a real clean
# build, so the figures follow whatever bridge/build.rs does. Set, e.g.
#   ENGINE_FLAGS='-std=c++17 -fno-exceptions -fno-rtti -fvisibility=hidden -fPIC -O0 -c'
# to compile instead one translation unit that includes every src/**/*.cc
# but src/tokens/lexer.cc, with these flags and -I src.
ENGINE_FLAGS=${ENGINE_FLAGS-}
# Used the same way when the capture records no compiler command.
ENGINE_FLAGS_FALLBACK='-std=c++17 -fvisibility=hidden -fPIC -O0 -c'
GXX=${GXX:-g++}
CLANGXX=${CLANGXX:-clang++}
# -------------------------------------------------------------------------

keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --quick) RUNS=1; ITEMS=100; shift ;;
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

# The measurements must see plain cargo and rustc.
unset CARGO_TARGET_DIR CARGO_BUILD_TARGET_DIR RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER RUSTC_BOOTSTRAP

note() { printf '%s\n' "build-cost: $*" >&2; }
die() { printf '%s\n' "build-cost: $*" >&2; exit 1; }
for tool in cargo rustc taskset awk "$GXX"; do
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
# rec KEY VALUE / med KEY: samples and their median.
rec() { echo "$2" >>"$work/samples/$1"; }
med() {
  [ -s "$work/samples/$1" ] || { echo nan; return; }
  sort -g "$work/samples/$1" |
    awk '{ a[NR] = $1 } END { printf "%.4f\n", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
# order R A B: the variants in the order of round R (ABBA...).
order() { if [ $(($1 % 2)) = 1 ]; then echo "$2 $3"; else echo "$3 $2"; fi; }

# The first two CPUs this process may run on.
two_cpus=$(taskset -pc $$ | awk -F': ' '{
  n = split($2, parts, ","); out = ""; c = 0
  for (i = 1; i <= n && c < 2; i++) {
    split(parts[i], r, "-"); hi = (r[2] == "" ? r[1] : r[2])
    for (j = r[1] + 0; j <= hi + 0 && c < 2; j++) { out = out (c ? "," : "") j; c++ }
  }
  print out }')
cores=$(nproc)

# ------------------------------------------------------ 1. the tiny crates
mkdir -p "$work/noop-derive/src"
cat >"$work/noop-derive/Cargo.toml" <<'TOML'
[package]
name = "noop-derive"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
proc-macro = true
TOML
cat >"$work/noop-derive/src/lib.rs" <<'RS'
use proc_macro::TokenStream;

#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}
RS

# manifest NAME DEPENDENCY-LINE [LIB-NAME]
manifest() {
  printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n' "$1"
  [ -z "${3:-}" ] || printf '[lib]\nname = "%s"\n\n' "$3"
  printf '[dependencies]\n%s\n\n[workspace]\n' "$2"
}
tiny() {
  mkdir -p "$work/$1/src"
  manifest "$1" "$2" >"$work/$1/Cargo.toml"
  cat >"$work/$1/src/lib.rs" <<RS
#[derive(Debug, $3)]
#[error("could not open {path}")]
pub struct OpenError {
    path: String,
}
RS
}
tiny ours "flubbox = { path = \"$root/flubbox\" }" flubbox::Error
tiny floor "noop-derive = { path = \"$work/noop-derive\" }" noop_derive::Error

# timed KEY DIR CMD...: measures CMD run in DIR, as samples KEY.wall, KEY.cpu.
timed() {
  local key=$1 dir=$2 w c
  shift 2
  (cd "$dir" && measure "$@") >"$work/timed.out"
  read -r w c <"$work/timed.out"
  rec "$key.wall" "$w"
  rec "$key.cpu" "$c"
}
# clean_build CRATE KEY [PREFIX...]
clean_build() {
  local crate=$1 key=$2
  shift 2
  rm -rf "$work/$crate/target"
  timed "$key" "$work/$crate" "$@" env CARGO_TARGET_DIR="$work/$crate/target" cargo build --offline -q
}
for r in $(seq "$RUNS"); do
  note "clean builds, round $r of $RUNS"
  for v in $(order "$r" ours floor); do
    clean_build "$v" "tiny.$v.all"
    clean_build "$v" "tiny.$v.two" taskset -c "$two_cpus"
  done
done

# ------------------------------------------------ 2. the engine's compile
# record-cxx stands in for the compiler: one file per call, the directory and
# the arguments, NUL-separated; then it runs the real compiler.
cat >"$work/bin/record-cxx" <<'SH'
#!/usr/bin/env bash
printf '%s\0' "$PWD" "$@" >"$FB_RECORD_DIR/call.$$.$RANDOM"
# shellcheck disable=SC2086 # CXX may carry words, as the build script allows
exec $FB_REAL_CXX "$@"
SH
chmod +x "$work/bin/record-cxx"
mkdir -p "$work/calls" "$work/engine-obj"
replay=$work/engine-replay.sh
units=0
flags_shown=""
if [ -z "$ENGINE_FLAGS" ]; then
  note "capturing the engine's compiler commands from a clean build"
  real_cxx=${CXX:-c++}
  (cd "$work/ours" && CARGO_TARGET_DIR=$work/capture-target FB_RECORD_DIR=$work/calls \
    FB_REAL_CXX=$real_cxx CXX=$work/bin/record-cxx cargo build --offline -q -p flubbox-derive) ||
    die "the capture build failed"
  # Each recorded compile becomes a line of the replay script, its object
  # sent to engine-obj/; they run in parallel, as in the build script.
  {
    echo 'set -e'
    for call in "$work"/calls/call.*; do
      [ -e "$call" ] || continue
      mapfile -d '' -t argv <"$call"
      dir=${argv[0]}
      args=("${argv[@]:1}")
      compiles=0
      for a in "${args[@]}"; do [ "$a" = -c ] && compiles=1; done
      [ "$compiles" = 1 ] || continue
      units=$((units + 1))
      out=()
      shown=()
      skip=0
      for a in "${args[@]}"; do
        if [ "$skip" = 1 ]; then skip=0; continue; fi
        if [ "$a" = -o ]; then skip=1; continue; fi
        out+=("$a")
        case $a in *.cc | *.cpp | *.cxx) ;; *) shown+=("${a//$root/<repo>}") ;; esac
      done
      [ -n "$flags_shown" ] || flags_shown=${shown[*]}
      printf 'cd %q && "$COMPILER"' "$dir"
      printf ' %q' "${out[@]}" -o "$work/engine-obj/$units.o"
      printf ' &\n'
    done
    echo 'for job in $(jobs -p); do wait "$job"; done'
  } >"$replay"
  [ "$units" -gt 0 ] || note "the capture recorded no compile; using ENGINE_FLAGS_FALLBACK"
fi
if [ "$units" = 0 ]; then
  flags=${ENGINE_FLAGS:-$ENGINE_FLAGS_FALLBACK}
  find "$root/src" -name '*.cc' ! -path '*/tokens/lexer.cc' | LC_ALL=C sort |
    sed 's|.*|#include "&"|' >"$work/engine-unit.cc"
  # shellcheck disable=SC2086 # the flags are words
  {
    echo 'set -e'
    printf '"$COMPILER"'
    printf ' %q' $flags "-I$root/src" "$work/engine-unit.cc" -o "$work/engine-obj/unit.o"
    printf '\n'
  } >"$replay"
  units=1
  flags_shown="$flags -I<repo>/src (one unit, set by ENGINE_FLAGS)"
  [ -n "$ENGINE_FLAGS" ] || flags_shown="$flags -I<repo>/src (one unit, fallback)"
fi
for r in $(seq "$RUNS"); do
  note "engine compile, round $r of $RUNS"
  ccs=$GXX
  [ "$have_clang" = 0 ] || ccs=$(order "$r" "$GXX" "$CLANGXX")
  for cc in $ccs; do
    rm -f "$work"/engine-obj/*.o
    timed "engine.$cc" "$work" env COMPILER="$cc" bash "$replay"
  done
done
rm -rf "$work/capture-target"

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
  manifest "$2" "flubbox = { path = \"$root/flubbox\" }" generated >"$dir/Cargo.toml"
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

# ------------------------------------------------------------- the table
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a == a + 0) printf "%.2fx", a / b; else printf "-" }'; }
num() { awk -v a="$1" -v s="${2:-1}" -v p="${3:-2}" 'BEGIN { if (a == "nan") printf "-"; else printf "%.*f", p, a * s }'; }
# row GROUP WHAT COLUMN...
row() { printf '  %-28s %-7s %9s %9s %9s %s\n' "$@" | sed 's/ *$//'; }

gxx_version=$("$GXX" --version | head -1)
clang_version=-
[ "$have_clang" = 0 ] || clang_version=$("$CLANGXX" --version | head -1)
echo
echo "flubbox build cost: medians of $RUNS runs, variants alternating"
echo "  $cores cores; $(rustc --version); $gxx_version; $clang_version"
echo
per_derive() { awk -v d="$1" -v h="$2" -v n="$derives" 'BEGIN { printf "%+.3f ms", (d - h) * 1000 / n }'; }
row "clean build, one derive" "" flubbox floor ratio
for m in all two; do
  label="default jobs ($cores)"
  [ "$m" = all ] || label="2 cores (taskset -c $two_cpus)"
  for q in wall cpu; do
    o=$(med "tiny.ours.$m.$q") f=$(med "tiny.floor.$m.$q")
    row "$label" "$q s" "$(num "$o")" "$(num "$f")" "$(ratio "$o" "$f")"
    label=""
  done
done
echo
row "engine compile, $units unit(s)" "" "$GXX" "$CLANGXX" "clang/g++"
g=$(med "engine.$GXX.cpu") c=$(med "engine.$CLANGXX.cpu")
row "" "cpu s" "$(num "$g")" "$(num "$c")" "$(ratio "$c" "$g")"
g=$(med "engine.$GXX.wall") c=$(med "engine.$CLANGXX.wall")
row "(units run in parallel)" "wall s" "$(num "$g")" "$(num "$c")" "$(ratio "$c" "$g")"
echo "  flags: $flags_shown"
echo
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
