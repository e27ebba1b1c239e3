"""Opens the crate of tests/editor in rust-analyzer as an editor does
(the language server protocol over stdio) and checks what a user sees of
flubbox's derives there:

- every `#[derive(Error)]` of the crate's files expands, through
  `rust-analyzer/expandMacro`, to the tokens that flubbox-expand prints
  for the same item, whatever the spacing;
- the files' pull diagnostics (`textDocument/diagnostic`) hold no error,
  though their code needs the generated impls; those of src/refused.rs,
  whose derives are refused, hold each derive's error where flubbox-expand
  places it, and no follow-on error;
- a hover on a call of `source()` shows the derived method, with the
  trait's docs;
- go-to-definition on a field named in a message finds the field.

It waits until the workspace, its build scripts and its proc macros are
loaded (rust-analyzer's `experimental/serverStatus` says quiescent). The
standard library is read from a copy of its sources that Cargo resolves
offline (offline_sysroot.py), set as `rust-analyzer.cargo.sysrootSrc`.

usage: python3 lsp_check.py [--proc-macros off] [--timeout SECONDS]
           RUST-ANALYZER FLUBBOX-EXPAND LIBRARY-SOURCES WORK-DIR

LIBRARY-SOURCES is the `library` folder of the standard library's sources;
WORK-DIR holds the sysroot copy and the build (WORK-DIR/target). With
`--proc-macros off` rust-analyzer runs with `procMacro.enable` false, and
the checks must fail: that is how to see that they depend on the derive.

One line per check, `ok: ...` or `FAILED: ...`; exit status 1 when any
failed, 2 on bad usage or when rust-analyzer cannot be run.
"""

import argparse
import json
import os
import queue
import re
import subprocess
import sys
import threading
import time
from urllib.parse import quote, unquote, urlparse

sys.dont_write_bytecode = True
import offline_sysroot  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = ["src/lib.rs", "src/shapes.rs", "src/uses.rs", "src/refused.rs"]
# The cfg under which the crate holds src/refused.rs, derives that rustc
# would refuse: given to rust-analyzer alone, so that rustc builds the rest.
REFUSED_CFG = "flubbox_editor_refused"
# The error rust-analyzer answers with while what a request needs changes.
CONTENT_MODIFIED = -32801
SEVERITY = {1: "error", 2: "warning", 3: "information", 4: "hint"}


class ServerGone(Exception):
    pass


class Server:
    """rust-analyzer over stdio: requests, and its notifications and
    requests to the client, read by a thread of their own."""

    def __init__(self, command, env, log):
        self.proc = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, env=env
        )
        self.next_id = 0
        self.inbox = queue.Queue()
        self.answers = {}
        self.settings = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        out = self.proc.stdout
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    self.inbox.put(None)
                    return
                line = line.strip()
                if not line:
                    break
                name, _, value = line.partition(b":")
                if name.lower() == b"content-length":
                    length = int(value)
            self.inbox.put(json.loads(out.read(length)))

    def send(self, message):
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params, timeout=300):
        """The result of a request, retried while rust-analyzer answers that
        the content was modified; an error answer raises RuntimeError."""
        deadline = time.monotonic() + timeout
        while True:
            self.next_id += 1
            ident = self.next_id
            self.send({"jsonrpc": "2.0", "id": ident, "method": method, "params": params})
            while ident not in self.answers:
                self.pump(deadline)
            answer = self.answers.pop(ident)
            error = answer.get("error")
            if error and error.get("code") == CONTENT_MODIFIED and time.monotonic() < deadline:
                time.sleep(0.5)
                continue
            if error:
                raise RuntimeError(f"{method}: {error.get('message')} ({error.get('code')})")
            return answer.get("result")

    def pump(self, deadline, on_notification=None):
        """Handles one message from the server."""
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError
        try:
            message = self.inbox.get(timeout=left)
        except queue.Empty:
            raise TimeoutError from None
        if message is None:
            raise ServerGone(f"rust-analyzer exited with status {self.proc.wait()}")
        if "method" in message and "id" in message:
            self.answer_request(message)
        elif "method" in message:
            if on_notification:
                on_notification(message)
        else:
            self.answers[message["id"]] = message

    def answer_request(self, message):
        method = message["method"]
        if method == "workspace/configuration":
            result = [self.settings for _ in message["params"]["items"]]
        else:
            # window/workDoneProgress/create, client/registerCapability, ...
            result = None
        self.send({"jsonrpc": "2.0", "id": message["id"], "result": result})


def uri(path):
    return "file://" + quote(os.path.abspath(path))


def path_of(file_uri):
    return unquote(urlparse(file_uri).path)


class Text:
    """A file's text, with LSP positions (UTF-16 code units) of offsets."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        self.starts = [0] + [m.end() for m in re.finditer("\n", self.text)]

    def position(self, offset):
        line = max(i for i, s in enumerate(self.starts) if s <= offset)
        column = len(self.text[self.starts[line]:offset].encode("utf-16-le")) // 2
        return {"line": line, "character": column}

    def at(self, offset):
        """The parameters of a request about the place at an offset."""
        return {"textDocument": {"uri": uri(self.path)}, "position": self.position(offset)}

    def line_col(self, offset):
        p = self.position(offset)
        return f"{os.path.relpath(self.path, HERE)}:{p['line'] + 1}:{p['character'] + 1}"


# Tokens whatever the spacing: string literals whole (with their prefix and
# raw hashes), words (identifiers, keywords, numbers), and every other
# character alone, so that `::` and `: :` compare equal.
TOKEN = re.compile(
    r"""(?P<comment>//[^\n]*|/\*(?s:.*?)\*/)
      | (?:[bc]?r(?P<h>\#*)"(?s:.*?)"(?P=h))   # raw strings
      | (?:[bc]?"(?:\\.|[^"\\])*")             # strings
      | (?:b?'(?:\\u\{[0-9a-fA-F]*\}|\\.|[^'\\\n])')  # characters
      | \w+
      | \S""",
    re.VERBOSE,
)


def tokens(text):
    return [m.group(0) for m in TOKEN.finditer(text) if not m.group("comment")]


def split_impls(text):
    """flubbox-expand's output as its items: (self type, tokens), each
    `impl` with the attributes before it."""
    items, current, depth = [], [], 0
    for tok in tokens(text):
        current.append(tok)
        if tok in ("{", "[", "("):
            depth += 1
        elif tok in ("}", "]", ")"):
            depth -= 1
            if depth == 0 and tok == "}":
                items.append((self_type(current), current))
                current = []
    return items


def self_type(toks):
    """The type after the `for` of an impl's head, outside its generics."""
    angle = 0
    for i in range(toks.index("impl") + 1, len(toks) - 1):
        t = toks[i]
        if t == "<":
            angle += 1
        elif t == ">" and toks[i - 1] != "-":
            angle -= 1
        elif t == "for" and angle == 0:
            if toks[i + 1] == "r" and toks[i + 2] == "#":
                return toks[i + 3]
            return toks[i + 1]
    return None


DERIVE = re.compile(r"#\[derive\(([^)]*)\)\]")
ITEM = re.compile(r"\b(?:struct|enum|union)\s+(?:r#)?(\w+)")


def derives(text):
    """(offset of `Error` in the attribute, the item's name) for each
    `#[derive(..., Error, ...)]` of a file."""
    found = []
    for m in DERIVE.finditer(text):
        name = re.search(r"(?<![\w:])(?:flubbox::)?\bError\b", m.group(1))
        if not name:
            continue
        offset = m.start(1) + name.end() - len("Error")
        item = ITEM.search(text, m.end())
        found.append((offset, item.group(1)))
    return found


class Run:
    def __init__(self, server):
        self.server = server
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=None):
        if ok:
            self.passed += 1
            print(f"ok: {what}")
        else:
            self.failed += 1
            print(f"FAILED: {what}")
            if detail:
                print("  " + "\n  ".join(detail.rstrip("\n").split("\n")))
        sys.stdout.flush()

    def attempt(self, what, fn):
        try:
            fn()
        except (RuntimeError, TimeoutError) as e:
            self.check(False, what, f"{type(e).__name__}: {e}")

    def expansions(self, text, expand):
        out = subprocess.run([expand, text.path], capture_output=True, text=True)
        if out.returncode != 0:
            self.check(False, f"expansion of {text.line_col(0)}", f"flubbox-expand: {out.stderr}")
            return
        expected = {}
        for name, toks in split_impls(out.stdout):
            expected.setdefault(name, []).extend(toks)
        found = derives(text.text)
        names = [name for _, name in found]
        for offset, name in found:
            what = f"expansion of {name} ({text.line_col(offset)})"
            if names.count(name) > 1:
                # flubbox-expand's impls are told apart by their type's name.
                self.check(False, what, f"{name} is the name of {names.count(name)} derived items of this file")
                continue

            def one():
                got = self.server.request("rust-analyzer/expandMacro", text.at(offset))
                body = (got or {}).get("expansion", "")
                want = expected.get(name, [])
                same = bool(want) and tokens(body) == want
                self.check(same, what, None if same else difference(want, body))

            self.attempt(what, one)

    def diagnostics(self, text, expected=()):
        """The file's errors are those expected, (line, column, message),
        and its other diagnostics are shown when they are not."""
        what = f"diagnostics of {os.path.relpath(text.path, HERE)}: "
        if expected:
            what += f"the {len(expected)} errors of its derives, where flubbox-expand places them, and no other"
        else:
            what += "no error"

        def one():
            got = self.server.request(
                "textDocument/diagnostic", {"textDocument": {"uri": uri(text.path)}}
            )
            shown = []
            errors = []
            for d in (got or {}).get("items", []):
                severity = d.get("severity", 1)
                p = d["range"]["start"]
                message = d["message"].splitlines()[0]
                if severity == 1:
                    errors.append((p["line"] + 1, p["character"] + 1, message))
                shown.append(
                    f"{p['line'] + 1}:{p['character'] + 1}: {SEVERITY.get(severity)}"
                    f"[{d.get('code', '')}]: {message}"
                )
            want = sorted(expected)
            detail = "rust-analyzer's diagnostics:\n" + "\n".join(shown or ["(none)"])
            if want:
                detail = "expected:\n" + "\n".join(f"{a}:{b}: error: {m}" for a, b, m in want) + "\n" + detail
            self.check(sorted(errors) == want, what, detail)

        self.attempt(what, one)

    def hover(self, text, needle, want):
        offset = text.text.index(needle) + needle.index("source")
        what = f"hover on {needle} ({text.line_col(offset)}): the derived method, the trait's docs"

        def one():
            got = self.server.request("textDocument/hover", text.at(offset))
            contents = (got or {}).get("contents", "")
            shown = contents.get("value", "") if isinstance(contents, dict) else str(contents)
            missing = [w for w in want if w not in shown]
            self.check(not missing, what, f"the hover has no {missing}: {shown[:1500]!r}")

        self.attempt(what, one)

    def definition(self, text, needle, field, decl):
        offset = text.text.index(needle) + needle.index(field)
        target = text.text.index(decl) + decl.index(field)
        what = f"definition of `{field}` in a message ({text.line_col(offset)}) is the field at {text.line_col(target)}"

        def one():
            got = self.server.request("textDocument/definition", text.at(offset))
            links = got if isinstance(got, list) else [got] if got else []
            places = []
            for link in links:
                file = path_of(link.get("targetUri") or link["uri"])
                r = link.get("targetSelectionRange") or link["range"]
                places.append((file, r["start"], r["end"]))
            want = (text.path, text.position(target), text.position(target + len(field)))
            # In an enum's message rust-analyzer also offers the runtime's
            # `as_display`, whose call carries the format string's span.
            others = [p for p in places if p != want]
            also = ""
            if want in places and others:
                shown = (f"{os.path.relpath(f, HERE)}:{start['line'] + 1}" for f, start, _ in others)
                also = f" (also offered: {', '.join(shown)})"
            self.check(want in places, what + also, f"found: {places}")

        self.attempt(what, one)


def refusals(path, expand):
    """The errors that flubbox-expand reports for a file's derives, as
    (line, column, message)."""
    out = subprocess.run([expand, path], capture_output=True, text=True)
    found = re.findall(r"^error: (.*)\n\s*--> .*:(\d+):(\d+)$", out.stderr, re.M)
    return [(int(line), int(col), message) for message, line, col in found]


def difference(want, body):
    if body.startswith("Expansion had errors") or not body:
        return f"rust-analyzer's expansion: {body.splitlines()[0] if body else '(none)'}"
    got = tokens(body)
    n = 0
    while n < min(len(want), len(got)) and want[n] == got[n]:
        n += 1
    return (
        f"the tokens differ at token {n}:\n"
        f"  flubbox-expand: {' '.join(want[max(0, n - 8):n + 12])}\n"
        f"  rust-analyzer:  {' '.join(got[max(0, n - 8):n + 12])}\n"
        f"rust-analyzer's expansion:\n{body[:2000]}"
    )


def toolchain_sysroot():
    return subprocess.run(
        ["rustc", "--print", "sysroot"], capture_output=True, text=True, check=True
    ).stdout.strip()


def settings(args, library, target):
    return {
        "cargo": {
            "sysroot": toolchain_sysroot(),
            "sysrootSrc": library,
            "targetDir": target,
            "extraEnv": {"RUSTC_BOOTSTRAP": "1", "CARGO_NET_OFFLINE": "true"},
            "buildScripts": {"enable": True},
            # rust-analyzer's defaults, and the refused derives.
            "cfgs": ["debug_assertions", "miri", REFUSED_CFG],
        },
        "procMacro": {"enable": args.proc_macros == "on"},
        "checkOnSave": False,
        "cachePriming": {"enable": False},
        "diagnostics": {"enable": True},
    }


def no_rustfmt(work):
    """A command that rust-analyzer takes for rustfmt and that fails, so
    that it shows an expansion unformatted: rustfmt changes tokens
    (trailing commas, blocks around match arms). It reads what it is given
    first: rust-analyzer keeps SIGPIPE's default action, and dies when the
    command has exited before it wrote the expansion."""
    path = os.path.join(work, "no-rustfmt")
    with open(path, "w") as f:
        f.write("#!/bin/sh\ncat >/dev/null\nexit 1\n")
    os.chmod(path, 0o755)
    return path


def wait_until_loaded(server, timeout):
    """Until rust-analyzer says it is quiescent: the workspace, the build
    scripts' output and the proc macros loaded. Returns its health and
    message."""
    deadline = time.monotonic() + timeout
    status = {}

    def seen(message):
        if message["method"] == "experimental/serverStatus":
            status.update(message["params"])
        elif message["method"] == "$/progress":
            value = message["params"].get("value", {})
            if value.get("kind") == "begin":
                print(f"  rust-analyzer: {value.get('title')}", flush=True)

    while not status.get("quiescent"):
        server.pump(deadline, seen)
    return status.get("health"), status.get("message")


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("usage: ")[1].split("\n\n")[0])
    parser.add_argument("--proc-macros", choices=["on", "off"], default="on")
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("analyzer")
    parser.add_argument("expand")
    parser.add_argument("library")
    parser.add_argument("work")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.library, "Cargo.toml")):
        print(f"lsp_check: {args.library} is not the library workspace of Rust's sources", file=sys.stderr)
        return 2
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    library = offline_sysroot.prepare(args.library, os.path.join(work, "sysroot"))
    target = os.path.join(work, "target")
    env = dict(os.environ, CARGO_NET_OFFLINE="true", RUSTC_BOOTSTRAP="1", RUSTFMT=no_rustfmt(work))
    log_path = os.path.join(work, f"rust-analyzer-{args.proc_macros}.log")
    print(f"rust-analyzer {args.analyzer}, proc macros {args.proc_macros}; its log: {log_path}")
    with open(log_path, "w") as log:
        try:
            server = Server([args.analyzer], env, log)
        except OSError as e:
            print(f"lsp_check: cannot run {args.analyzer}: {e}", file=sys.stderr)
            return 2
        server.settings = settings(args, library, target)
        run = Run(server)
        try:
            server.request(
                "initialize",
                {
                    "processId": os.getpid(),
                    "rootUri": uri(HERE),
                    "workspaceFolders": [{"uri": uri(HERE), "name": "editor"}],
                    "initializationOptions": server.settings,
                    "capabilities": {
                        "window": {"workDoneProgress": True},
                        "workspace": {"configuration": True},
                        "textDocument": {
                            "hover": {"contentFormat": ["markdown", "plaintext"]},
                            "definition": {"linkSupport": True},
                            "diagnostic": {"dynamicRegistration": False},
                        },
                        "experimental": {"serverStatusNotification": True},
                    },
                },
            )
            server.notify("initialized", {})
            started = time.monotonic()
            health, message = wait_until_loaded(server, args.timeout)
            run.check(
                health == "ok",
                f"workspace and build scripts loaded, proc macros {args.proc_macros}, in "
                f"{time.monotonic() - started:.0f}s (health {health})",
                message,
            )
            texts = [Text(os.path.join(HERE, f)) for f in FILES]
            for t in texts:
                server.notify(
                    "textDocument/didOpen",
                    {"textDocument": {"uri": uri(t.path), "languageId": "rust", "version": 1, "text": t.text}},
                )
            lib, shapes, uses, refused = texts
            for t in (lib, shapes, uses):
                run.expansions(t, args.expand)
            for t in (lib, shapes, uses):
                run.diagnostics(t)
            # Each refused derive's error, and none of the follow-on errors
            # that the placeholder impls prevent.
            run.diagnostics(refused, refusals(refused.path, args.expand))
            # The generated impl's method, documented by the trait's docs,
            # which come from the standard library's sources.
            run.hover(
                uses,
                "error.source()",
                ["shapes::ReadError", "fn source(&self)", "Returns the lower-level source of this error"],
            )
            for needle, field, decl in [
                ('"cannot read {path}"', "path", "pub path: PathBuf"),
                ('"parse failed at line {line}"', "line", "line: u32"),
                ('"{r#type} in {} of {len} ({source})", .items', "items", "pub items: Vec<u8>"),
                ('"{r#type} in {} of {len} ({source})"', "source", "pub source: io::Error"),
                ('"{context}: {inner}', "inner", "pub inner: E"),
            ]:
                run.definition(shapes, needle, field, decl)
            server.request("shutdown", None, timeout=60)
            server.notify("exit", None)
        except (ServerGone, TimeoutError) as e:
            run.check(False, "rust-analyzer answered", f"{type(e).__name__}: {e}; see {log_path}")
        finally:
            try:
                server.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                server.proc.kill()
    print(f"{run.passed} passed, {run.failed} failed")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
