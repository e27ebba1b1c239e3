#!/usr/bin/env bash
# The derive's parser over real code: every struct, enum and union in the
# sources of Debian's packaged Rust crates (librust-*-dev, whose sources
# land in /usr/share/cargo/registry), parsed as a derive input by
# flubbox-parse-items, each crate lexed by its own edition, and each that
# parses expanded as if it derived Error. Every item that the compiler
# accepts must parse, and no expansion may end in an internal error.
#
#   bash scripts/registry-parse.sh [--install] [--fragments | --in-macros] [--small | LIST]
#
# LIST names the packages, one a line (# starts a comment): by default
# scripts/registry-crates.txt, about 1,240 crates; --small takes
# scripts/registry-crates-small.txt, the handful that scripts/test-all.sh
# runs. Only the crate folders of the listed packages are read, whatever
# else is in the registry. --install installs the listed packages first
# (apt-get, as root; the full list is about 1,320 packages, 350 MB, and a
# few minutes). Files listed in scripts/registry-parse.skip, which are not
# Rust, and every crate's debian/ folder are left out.
#
# Prints each refusal and internal error as FILE:LINE:COL: MESSAGE, then
#   registry-parse: C crates (M not installed), F files, N items (S structs, E enums, U unions), R refused, I internal errors, L not lexed
# and exits with status 1 when an item was refused, an expansion ended in an
# internal error or a file did not lex.
#
# --fragments also expands every item that parses as a macro would hand it
# over when it wrote the item from fragments (flubbox-parse-items
# --fragments), prints each item whose expansion differs, and ends with
#   registry-parse: fragments: N items, G groups, D differ
# (status 1 when D is not 0). --in-macros parses the items inside macro
# invocations and macro_rules! bodies instead; as a macro may make anything
# of that text, the line counts them and how many parse, and only internal
# errors fail.
# The tool is $BUILD_DIR/flubbox-parse-items (default build/), built when
# it is missing.
set -euo pipefail

usage() {
  echo "usage: bash scripts/registry-parse.sh [--install] [--fragments | --in-macros] [--small | LIST]"
}

cd "$(dirname "$0")/.."
list=scripts/registry-crates.txt
install=0
mode=()
while [ "$#" -gt 0 ]; do
  case $1 in
    --install) install=1 ;;
    --fragments | --in-macros) mode=("$1") ;;
    --small) list=scripts/registry-crates-small.txt ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) list=$1 ;;
  esac
  shift
done
mapfile -t pkgs < <(sed 's/#.*//; s/[[:space:]]//g; /^$/d' "$list")
if [ "${#pkgs[@]}" -eq 0 ]; then
  echo "registry-parse: no packages in $list" >&2
  exit 2
fi

if [ "$install" -eq 1 ]; then
  # In parts, so that the package lock is free now and then for others.
  for ((i = 0; i < ${#pkgs[@]}; i += 150)); do
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends \
      "${pkgs[@]:i:150}" >/dev/null
  done
fi

build=${BUILD_DIR:-build}
tool=$build/flubbox-parse-items
if [ ! -x "$tool" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target flubbox-parse-items -j "$(nproc 2>/dev/null || echo 4)" >/dev/null
fi

registry=/usr/share/cargo/registry
mapfile -t dirs < <(dpkg-query -L "${pkgs[@]}" 2>/dev/null | grep -E "^$registry/[^/]+\$" | sort -u || true)
installed=$(dpkg-query -W -f '${Package} ${db:Status-Status}\n' "${pkgs[@]}" 2>/dev/null | grep -c ' installed$' || true)
mapfile -t skips < <(sed 's/#.*//; s/[[:space:]]//g; /^$/d' scripts/registry-parse.skip)

skipped() {
  local rel=${1#"$registry"/} pattern
  for pattern in "${skips[@]}"; do
    # shellcheck disable=SC2053 # a shell pattern
    if [[ $rel == $pattern ]]; then return 0; fi
  done
  return 1
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
for dir in "${dirs[@]}"; do
  edition=$(sed -n 's/^edition *= *"\([0-9]*\)".*/\1/p' "$dir/Cargo.toml" 2>/dev/null | head -n 1)
  files=()
  while IFS= read -r -d '' f; do
    skipped "$f" || files+=("$f")
  done < <(find "$dir" -path "$dir/debian" -prune -o -name '*.rs' -type f -print0)
  if [ "${#files[@]}" -eq 0 ]; then continue; fi
  "$tool" --edition "${edition:-2015}" ${mode[@]+"${mode[@]}"} "${files[@]}" >>"$out" || true
done

grep -v -e '^parsed: ' -e '^fragments: ' "$out" || true
awk -v crates="${#dirs[@]}" -v missing="$((${#pkgs[@]} - installed))" -v mode="${mode[*]-}" '
  /^parsed: / { n += $2; s += substr($4, 2); e += $6; u += $8; r += $10; i += $12; f += $14; l += $16 }
  /^fragments: / { fn += $2; fg += $4; fd += $6 }
  END {
    if (mode == "--in-macros") {
      printf "registry-parse: in macros: %d crates (%d not installed), %d files, %d items, %d parse (%d structs, %d enums, %d unions), %d internal errors, %d not lexed\n",
        crates, missing, f, n, n - r, s, e, u, i, l
      exit i > 0 ? 1 : 0
    }
    printf "registry-parse: %d crates (%d not installed), %d files, %d items (%d structs, %d enums, %d unions), %d refused, %d internal errors, %d not lexed\n",
      crates, missing, f, n, s, e, u, r, i, l
    if (mode == "--fragments") printf "registry-parse: fragments: %d items, %d groups, %d differ\n", fn, fg, fd
    exit (r > 0 || i > 0 || l > 0 || fd > 0) ? 1 : 0
  }' "$out"
