#!/usr/bin/env bash
# Build-time cost of the derive.
#
# 1. A clean build of the proc-macro crate (the C++ engine and the bridge).
# 2. A crate of N generated error types compiled twice: once with
#    #[derive(Error)], once with the same impls already written out (made by
#    flubbox-expand from the first). The difference is what the derive costs
#    the user's build: loading the macro, crossing into the engine, expanding.
#
# Usage: scripts/bench-build.sh [N]   (default 300 types; results on stdout)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
n=${1:-300}
work=$root/target/bench-build
rm -rf "$work"
mkdir -p "$work"
export CARGO_TARGET_DIR=$work/target

now() { date +%s.%N; }
elapsed() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$2"; }

cmake -S . -B build-bench -DFB_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target flubbox-expand >/dev/null

echo "== clean build of flubbox-derive"
for profile in dev release; do
  cargo clean -q -p flubbox-derive 2>/dev/null || true
  flag=(); [ "$profile" = release ] && flag=(--release)
  t0=$(now); cargo build --offline -q -p flubbox-derive "${flag[@]}"; t1=$(now)
  echo "$profile: $(elapsed "$t0" "$t1") s"
done

# The generated crate: structs and enums with every attribute form, helper
# attributes each on their own line so the written-out copy can drop them.
python3 - "$n" "$work" <<'PY'
import os, sys
n, work = int(sys.argv[1]), sys.argv[2]
items = []
for i in range(n):
    if i % 3 == 0:
        items.append(f"""#[derive(Debug, Error)]
#[error("reading {{path}} failed at line {{line}}: {{source}}")]
pub struct Read{i} {{
    path: String,
    line: u32,
    #[source]
    source: std::io::Error,
}}
""")
    elif i % 3 == 1:
        items.append(f"""#[derive(Debug, Error)]
pub enum Kind{i}<T: std::fmt::Debug> {{
    #[error("bad value {{0:?}} ({{1:#x}})")]
    Bad(T, u32),
    #[error(transparent)]
    Io(
        #[from]
        std::io::Error,
    ),
    #[error("limit {{limit}} exceeded by {{}}", .limit * 2)]
    Limit {{ limit: u64 }},
}}
""")
    else:
        items.append(f"""#[derive(Debug, Error)]
#[error("wrapped")]
pub struct Wrap{i} {{
    #[from]
    source: std::num::ParseIntError,
}}
""")
head = "#![allow(dead_code)]\nuse flubbox::Error;\n\n"
for name in ("derived", "written"):
    os.makedirs(f"{work}/{name}/src", exist_ok=True)
    with open(f"{work}/{name}/Cargo.toml", "w") as f:
        f.write(f'[package]\nname = "bench-{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                f'[dependencies]\nflubbox = {{ path = "{os.getcwd()}/flubbox" }}\n\n[workspace]\n')
with open(f"{work}/derived/src/lib.rs", "w") as f:
    f.write(head + "\n".join(items))
PY
src=$work/derived/src/lib.rs
{
  echo "#![allow(dead_code)]"
  grep -v -E '^\s*#\[(error|source|from|backtrace)\b' "$src" | sed -e 's/#\[derive(Debug, Error)\]/#[derive(Debug)]/' -e '/^use flubbox::Error;/d' -e '/^#!\[allow(dead_code)\]/d'
  build-bench/flubbox-expand "$src"
} > "$work/written/src/lib.rs"

echo "== $n error types: derived vs written out"
for name in derived written; do
  (cd "$work/$name" && cargo build --offline -q)  # dependencies and the macro, untimed
  best=""
  for _ in 1 2 3; do
    touch "$work/$name/src/lib.rs"
    t0=$(now); (cd "$work/$name" && cargo build --offline -q); t1=$(now)
    t=$(elapsed "$t0" "$t1")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)" "$t" "$best"; then best=$t; fi
  done
  echo "$name: $best s (best of 3)"
done
