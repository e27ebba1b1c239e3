"""A copy of the standard library's workspace that Cargo resolves offline.

rust-analyzer learns the standard library's crates from `cargo metadata` on
the workspace of its sources (`library/`). The sources that Debian ships
(`rust-web-src`, under /usr/src/rustc-VERSION/library) vendor most of the
crates.io packages that the library depends on (`library/vendor`), but not
all of them: `cc` for two build scripts, and the test crates' dev
dependencies. The copy reads its crates.io dependencies from the vendored
ones, and leaves out the dependencies that are not vendored, with the
features that name them, and every dev dependency (sources that vendor
nothing keep their path dependencies alone). Nothing of the library's own
code changes.

usage: python3 offline_sysroot.py SOURCE-LIBRARY DEST
DEST/library is the copy, made again when SOURCE-LIBRARY's Cargo.lock or
this script's rules changed; its path is printed.
"""

import json
import os
import re
import shutil
import sys
import tomllib

# Bumped when the rules below change, so that an older copy is made again.
RULES = 1

VENDOR_CONFIG = """\
[source.crates-io]
replace-with = "vendored"

[source.vendored]
directory = "vendor"
"""


def vendored_names(library):
    names = set()
    vendor = os.path.join(library, "vendor")
    for entry in os.listdir(vendor) if os.path.isdir(vendor) else []:
        manifest = os.path.join(vendor, entry, "Cargo.toml")
        if os.path.isfile(manifest):
            with open(manifest, "rb") as f:
                names.add(tomllib.load(f)["package"]["name"])
    return names


def dependency_tables(manifest):
    """Yields (table, kind) for every dependency table of a manifest."""
    tables = [manifest] + list(manifest.get("target", {}).values())
    for table in tables:
        for kind in ("dependencies", "build-dependencies", "dev-dependencies"):
            if kind in table:
                yield table, kind


def prune(manifest, available):
    """Drops the dev dependencies and the registry dependencies that are not
    available, and the features that name what was dropped. Returns the
    names of the dropped dependencies."""
    dropped = set()
    for table, kind in list(dependency_tables(manifest)):
        deps = table[kind]
        for name in list(deps):
            spec = deps[name]
            package = spec.get("package", name) if isinstance(spec, dict) else name
            local = isinstance(spec, dict) and "path" in spec
            if kind == "dev-dependencies" or not (local or package in available):
                del deps[name]
                dropped.add(name)
        if not deps:
            del table[kind]
    # A name still present in another table (a dev dependency that is also a
    # normal one) stays usable by the features.
    for table, kind in dependency_tables(manifest):
        dropped -= set(table[kind])
    features = manifest.get("features", {})
    for feature, items in features.items():
        features[feature] = [i for i in items if not names_dropped(i, dropped)]
    return dropped


def names_dropped(item, dropped):
    name = re.split(r"[/?]", item.removeprefix("dep:"))[0]
    return name in dropped


# A writer for the TOML that the library's manifests hold: tables, strings,
# booleans, integers and arrays of them, inline tables as values.
def toml_key(key):
    return key if re.fullmatch(r"[A-Za-z0-9_-]+", key) else json.dumps(key)


def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return json.dumps(value)
    if isinstance(value, list):
        return "[" + ", ".join(toml_value(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{ " + ", ".join(f"{toml_key(k)} = {toml_value(v)}" for k, v in value.items()) + " }"
    raise TypeError(f"no TOML for {value!r}")


def toml_dump(table, path=(), out=None):
    out = [] if out is None else out
    arrays, simple, nested = [], [], []
    for k, v in table.items():
        if isinstance(v, list) and v and isinstance(v[0], dict):
            arrays.append((k, v))  # an array of tables: [[test]], [[bench]]
        elif isinstance(v, dict) and not is_inline(path, k):
            nested.append((k, v))
        else:
            simple.append((k, v))
    if path and (simple or not nested):
        out.append("[" + ".".join(toml_key(k) for k in path) + "]")
    out.extend(f"{toml_key(k)} = {toml_value(v)}" for k, v in simple)
    if simple:
        out.append("")
    for k, v in nested:
        toml_dump(v, path + (k,), out)
    for k, v in arrays:
        for element in v:
            out.append("[[" + ".".join(toml_key(x) for x in path + (k,)) + "]]")
            out.extend(f"{toml_key(a)} = {toml_value(b)}" for a, b in element.items())
            out.append("")
    return out


def is_inline(path, key):
    """A dependency's own table is written inline, and so are a lint's
    settings; other tables get a header of their own."""
    return bool(path) and path[-1].endswith("dependencies") or (len(path) >= 2 and path[-2] == "lints")


def prepare(source, dest):
    source = os.path.realpath(source)
    library = os.path.join(dest, "library")
    stamp = os.path.join(dest, "stamp")
    manifest = os.stat(os.path.join(source, "Cargo.lock"))
    want = f"{RULES} {source} {manifest.st_mtime_ns}\n"
    if os.path.isfile(stamp) and open(stamp).read() == want:
        return library
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(source, library, symlinks=True)
    available = vendored_names(source)
    for root, dirs, files in os.walk(library):
        dirs[:] = [d for d in dirs if d != "vendor"]
        if "Cargo.toml" not in files:
            continue
        path = os.path.join(root, "Cargo.toml")
        with open(path, "rb") as f:
            manifest = tomllib.load(f)
        if not prune(manifest, available):
            continue
        text = "\n".join(toml_dump(manifest)).rstrip("\n") + "\n"
        with open(path, "w") as f:
            f.write(text)
    os.makedirs(os.path.join(library, ".cargo"), exist_ok=True)
    with open(os.path.join(library, ".cargo", "config.toml"), "w") as f:
        f.write(VENDOR_CONFIG)
    with open(stamp, "w") as f:
        f.write(want)
    return library


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[-1].split("\n")[0])
    print(prepare(sys.argv[1], sys.argv[2]))
