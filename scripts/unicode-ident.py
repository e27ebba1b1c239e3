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
    # Each range as six bytes, its first and its last code point in three
    # bytes each, most significant first: one string literal, which costs a
    # compiler far less than an array of as many numbers.
    data = "".join("\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x\\x%02x" % (
        lo >> 16, (lo >> 8) & 255, lo & 255, hi >> 16, (hi >> 8) & 255, hi & 255) for lo, hi in rs)
    step = 6 * 4 * 4  # four ranges a line
    lines = ['    "%s"' % data[k:k + step] for k in range(0, len(data), step)]
    return "constexpr char %s[] =\n%s;\n" % (name, "\n".join(lines))


start = ranges("XID_Start")
cont = ranges("XID_Continue")
out = f"""// Written by scripts/unicode-ident.py from DerivedCoreProperties.txt of
// Unicode {version}; edit that script, not this file.
// The non-ASCII characters of identifiers, XID_Start and XID_Continue: each
// table holds sorted, disjoint ranges of code points, six bytes a range
// (its first and its last code point, three bytes each, most significant
// first).
#include "tokens/lexical.h"

namespace fb::tokens {{
namespace {{

{table("kXidStart", start)}
{table("kXidContinue", cont)}
// The code point of three bytes at `p`.
uint32_t code_point_at(const char* p) {{
  const auto b = [p](int i) {{ return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); }};
  return b(0) << 16 | b(1) << 8 | b(2);
}}

// Whether `cp` is in the ranges of `table`, by binary search.
template <size_t N>
bool in_ranges(const char (&table)[N], uint32_t cp) {{
  size_t lo = 0, hi = (N - 1) / 6;
  while (lo < hi) {{
    const size_t mid = lo + (hi - lo) / 2;
    if (cp < code_point_at(table + 6 * mid)) {{
      hi = mid;
    }} else if (cp > code_point_at(table + 6 * mid + 3)) {{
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

}}  // namespace fb::tokens
"""
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with open(os.path.join(root, "src", "tokens", "unicode_ident.cc"), "w") as f:
    f.write(out)
print(f"Unicode {version}: {len(start)} start ranges, {len(cont)} continue ranges")
