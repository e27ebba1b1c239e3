#!/usr/bin/env bash
# Checks the engine's layering and its part list:
#   - a source in src/LAYER/ includes only its own layer and those below it,
#     in the order of docs/ARCHITECTURE.md's layer line:
#       base <- core <- tokens <- parse <- emit, format <- model <- valid, codegen <- driver <- abi
#     (layers on one rank, such as emit and format, include neither other);
#   - bridge/engine.cc, which the macro's build compiles in parts, includes
#     every source of src/ but the lexer exactly once, and nothing else.
# Prints "ok: ..." or "FAILED: ..." per check; exits 1 when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."

# The rank of each layer; a new folder of src/ needs one.
rank() {
  case $1 in
    base) echo 0 ;;
    core) echo 1 ;;
    tokens) echo 2 ;;
    parse) echo 3 ;;
    emit | format) echo 4 ;;
    model) echo 5 ;;
    valid | codegen) echo 6 ;;
    driver) echo 7 ;;
    abi) echo 8 ;;
    *) echo -1 ;;
  esac
}
# Sources the macro does not compile: it gets its tokens from the compiler.
not_in_parts='src/tokens/lexer.cc'

bad=0
layers_bad=0
for dir in src/*/; do
  layer=$(basename "$dir")
  own=$(rank "$layer")
  if [ "$own" -lt 0 ]; then
    echo "FAILED: src/$layer/ has no place in the layer order (scripts/check-layers.sh)"
    layers_bad=1
    continue
  fi
  while IFS=: read -r file lineno text; do
    inc=${text#*\"}
    inc=${inc%%\"*}
    case $inc in
      */*) ;;
      *)
        echo "FAILED: $file:$lineno: includes \"$inc\"; the engine's includes name their folder"
        layers_bad=1
        continue
        ;;
    esac
    to=${inc%%/*}
    [ "$to" = "$layer" ] && continue
    other=$(rank "$to")
    if [ "$other" -lt 0 ] || [ "$other" -ge "$own" ]; then
      echo "FAILED: $file:$lineno: $layer includes $inc, which is not below it"
      layers_bad=1
    fi
  done < <(grep -rn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" --include='*.h' --include='*.cc' || true)
done
if [ "$layers_bad" -eq 0 ]; then
  echo "ok: every layer of src/ includes only itself and the layers below it"
else
  bad=1
fi

# The part list.
listed=$(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(.*\.cc\)".*|src/\1|p' bridge/engine.cc | LC_ALL=C sort)
sources=$(find src -name '*.cc' | grep -vxF "$not_in_parts" | LC_ALL=C sort)
missing=$(LC_ALL=C comm -13 <(printf '%s\n' "$listed" | LC_ALL=C sort -u) <(printf '%s\n' "$sources"))
extra=$(LC_ALL=C comm -23 <(printf '%s\n' "$listed" | LC_ALL=C sort -u) <(printf '%s\n' "$sources"))
twice=$(printf '%s\n' "$listed" | uniq -d)
parts_bad=0
for f in $missing; do
  echo "FAILED: $f is in no part of bridge/engine.cc (the macro's build would miss it)"
  parts_bad=1
done
for f in $extra; do
  echo "FAILED: bridge/engine.cc includes $f, which is not a source of the engine"
  parts_bad=1
done
for f in $twice; do
  echo "FAILED: bridge/engine.cc includes $f more than once"
  parts_bad=1
done
if [ "$parts_bad" -eq 0 ]; then
  echo "ok: bridge/engine.cc includes every source of src/ but the lexer, once"
else
  bad=1
fi
exit "$bad"
