#!/usr/bin/env python3
"""Writes src/tokens/unicode_ident.cc: the non-ASCII characters that may
start and continue a Rust identifier (XID_Start and XID_Continue), as
sorted ranges, from the Unicode Character Database's
DerivedCoreProperties.txt (Debian's package unicode-data installs it).

usage: python3 scripts/unicode-ident.py [DerivedCoreProperties.txt]
"""
import os
import re
import sys

src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/DerivedCoreProperties.txt"
text = open(src, encoding="utf-8").read()
version = re.search(r"DerivedCoreProperties-([0-9.]+)\.txt", text).group(1)


def ranges(prop):
    cps = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        span, name = [x.strip() for x in line.split(";")]
        if name != prop:
            continue
        lo, _, hi = span.partition("..")
        cps.append((int(lo, 16), int(hi or lo, 16)))
    cps.sort()
    merged = []
    for lo, hi in cps:
        if lo < 0x80:
            if hi < 0x80:
                continue
            lo = 0x80
        if merged and lo <= merged[-1][1] + 1:
            merged[-1] = (merged[-1][0], max(hi, merged[-1][1]))
        else:
            merged.append((lo, hi))
    return merged


def table(name, rs):
    rows = []
    line = "   "
    for lo, hi in rs:
        item = " {0x%X, 0x%X}," % (lo, hi)
        if len(line) + len(item) > 118:
            rows.append(line)
            line = "   "
        line += item
    rows.append(line)
    return "constexpr Range %s[] = {\n%s\n};\n" % (name, "\n".join(rows))


start = ranges("XID_Start")
cont = ranges("XID_Continue")
out = f"""// Written by scripts/unicode-ident.py from DerivedCoreProperties.txt of
// Unicode {version}; edit that script, not this file.
// The non-ASCII characters of identifiers: XID_Start and XID_Continue, as
// sorted, disjoint ranges of code points.
#include "tokens/lexical.h"

namespace fb::syntax {{
namespace {{

struct Range {{
  uint32_t lo, hi;  // inclusive
}};

{table("kXidStart", start)}
{table("kXidContinue", cont)}
template <size_t N>
bool in_ranges(const Range (&rs)[N], uint32_t cp) {{
  size_t lo = 0, hi = N;
  while (lo < hi) {{
    const size_t mid = lo + (hi - lo) / 2;
    if (cp < rs[mid].lo) {{
      hi = mid;
    }} else if (cp > rs[mid].hi) {{
      lo = mid + 1;
    }} else {{
      return true;
    }}
  }}
  return false;
}}

}}  // namespace

bool is_xid_start_non_ascii(uint32_t cp) {{ return in_ranges(kXidStart, cp); }}
bool is_xid_continue_non_ascii(uint32_t cp) {{ return in_ranges(kXidContinue, cp); }}

}}  // namespace fb::syntax
"""
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with open(os.path.join(root, "src", "tokens", "unicode_ident.cc"), "w") as f:
    f.write(out)
print(f"Unicode {version}: {len(start)} start ranges, {len(cont)} continue ranges")
