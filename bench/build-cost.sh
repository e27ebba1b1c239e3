#!/usr/bin/env bash
# Clean-build cost of using the derive, against the floor of any derive.
#
# Two tiny crates with the same source, one derive on one struct: one uses
# flubbox, the other a zero-dependency proc macro that emits nothing. Each
# is built clean (`cargo build --offline`, dev profile, its own target
# directory) RUNS times, alternating; the medians and their ratio are
# printed. Then the time of one expansion through the bridge: rustc's
# `expand_crate` pass (from -Z time-passes, enabled with RUSTC_BOOTSTRAP=1)
# over a crate of COPIES structs of 20 fields each, derived with flubbox and
# with the no-op macro; the difference divided by COPIES.
#
# Usage: bench/build-cost.sh [RUNS] [COPIES]    (defaults 7, 200)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-7}
copies=${2:-200}
work=$root/target/build-cost
rm -rf "$work"
mkdir -p "$work"

now() { date +%s.%N; }

# The floor: a proc macro that registers the same derive and emits nothing.
mkdir -p "$work/noop-derive/src"
cat > "$work/noop-derive/Cargo.toml" <<TOML
[package]
name = "noop-derive"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
proc-macro = true
TOML
cat > "$work/noop-derive/src/lib.rs" <<'RS'
use proc_macro::TokenStream;

#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}
RS

# user crate NAME DEPENDENCY-LINE DERIVE-PATH SOURCE-BODY
user_crate() {
  mkdir -p "$work/$1/src"
  printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n[dependencies]\n%s\n\n[workspace]\n' \
    "$1" "$2" > "$work/$1/Cargo.toml"
  printf '#![allow(dead_code)]\n%s\n' "$3" > "$work/$1/src/lib.rs"
}

one='#[derive(Debug, DERIVE)]
#[error("could not open {path}")]
pub struct OpenError {
    path: String,
}'
user_crate ours "flubbox = { path = \"$root/flubbox\" }" "${one//DERIVE/flubbox::Error}"
user_crate floor "noop-derive = { path = \"$work/noop-derive\" }" "${one//DERIVE/noop_derive::Error}"

clean_build() {
  rm -rf "$work/$1/target"
  local t0 t1
  t0=$(now)
  (cd "$work/$1" && cargo build --offline -q)
  t1=$(now)
  python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$t0" "$t1"
}

median() { python3 -c "import sys, statistics; print(f'{statistics.median(map(float, sys.argv[1:])):.2f}')" "$@"; }

ours=(); floor=()
for _ in $(seq "$runs"); do
  ours+=("$(clean_build ours)")
  floor+=("$(clean_build floor)")
done
m_ours=$(median "${ours[@]}")
m_floor=$(median "${floor[@]}")
echo "clean build, one derive (median of $runs): flubbox ${m_ours} s, no-op derive ${m_floor} s, ratio $(python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$m_ours" "$m_floor")"

# One expansion of a 20-field struct through the bridge.
fields=""
for i in $(seq 20); do fields+="    field_$i: u32,"$'\n'; done
many=""
for i in $(seq "$copies"); do
  many+="#[derive(Debug, DERIVE)]
#[error(\"record {field_1} failed at {field_7:#x}\")]
pub struct Record$i {
$fields}
"
done
user_crate ours-many "flubbox = { path = \"$root/flubbox\" }" "${many//DERIVE/flubbox::Error}"
user_crate floor-many "noop-derive = { path = \"$work/noop-derive\" }" "${many//DERIVE/noop_derive::Error}"

expand_time() {
  (cd "$work/$1" && cargo build --offline -q >/dev/null 2>&1 || true)
  touch "$work/$1/src/lib.rs"
  (cd "$work/$1" && RUSTC_BOOTSTRAP=1 cargo rustc --offline -q -- -Z time-passes 2>&1) |
    awk '$NF == "expand_crate" { sub(/;$/, "", $2); print $2 }' | tail -1
}
best() { python3 -c "import sys; print(min(map(float, sys.argv[1:])))" "$@"; }
e_ours=(); e_floor=()
for _ in 1 2 3; do
  e_ours+=("$(expand_time ours-many)")
  e_floor+=("$(expand_time floor-many)")
done
b_ours=$(best "${e_ours[@]}")
b_floor=$(best "${e_floor[@]}")
python3 -c "
import sys
o, f, n = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
print(f'expand_crate over {n} structs of 20 fields (best of 3): flubbox {o:.3f} s, no-op {f:.3f} s; one expansion through the bridge: {(o - f) / n * 1e6:.0f} us')
" "$b_ours" "$b_floor" "$copies"
