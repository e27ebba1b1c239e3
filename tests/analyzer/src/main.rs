//! Runs `#[derive(Error)]` the way rust-analyzer does: loads the built
//! proc-macro library into the toolchain's `rust-analyzer-proc-macro-srv`,
//! hands it each derive of the given files over the server's JSON protocol,
//! and checks that every expansion comes back, and as the same tokens as
//! `flubbox-expand` prints for the item, whatever the spacing.
//!
//! usage: flubbox-analyzer SERVER DYLIB FLUBBOX-EXPAND [OPTION...] FILE...
//!
//! The OPTIONs (words that start with `--`) go to flubbox-expand, so that
//! it expands as the library was built to: `--no-provide` for a library
//! built where the compiler has no `provide` API.
//!
//! Each top-level struct, enum or union of a file whose `#[derive(...)]`
//! names `Error` is one expansion (items nested in modules or bodies are
//! not looked at). It goes to the server as the compiler would hand it
//! over: without that attribute, doc comments as `#[doc = r"..."]`, every
//! token with a span of its own (its byte range in the item) and the call
//! site on the derive's `Error`. flubbox-expand gets the item's text. For
//! an item flubbox-expand refuses, the expansion must also start with the
//! compile error, placed where flubbox-expand shows it, and go on with the
//! placeholder impls (or nothing, when the item does not parse).
//!
//! One line per check, `ok: ...` or `FAILED: ...`; exit status 1 when any
//! failed, 2 on bad usage or an unreadable file.

#![warn(clippy::pedantic)]

mod json;
mod lex;
mod tree;

use json::{nums, obj, Value};
use lex::{Kind, Token};
use std::io::{BufRead, BufReader, Read, Write};
use std::process::{Child, ChildStdin, Command, ExitCode, Stdio};
use std::sync::mpsc::{self, Receiver, RecvTimeoutError};
use std::sync::{Arc, Mutex};
use std::thread;
use std::time::Duration;

/// The protocol version whose token-tree encoding `tree` speaks.
const PROTOCOL: u64 = 6;

fn main() -> ExitCode {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let [server, dylib, tool, rest @ ..] = args.as_slice() else {
        eprintln!("usage: flubbox-analyzer SERVER DYLIB FLUBBOX-EXPAND [OPTION...] FILE...");
        return ExitCode::from(2);
    };
    // flubbox-expand and its options.
    let options = rest.iter().take_while(|a| a.starts_with("--")).count();
    let expand = [std::slice::from_ref(tool), &rest[..options]].concat();
    let files = &rest[options..];
    let mut sources = Vec::new();
    for f in files {
        match std::fs::read_to_string(f) {
            Ok(s) => sources.push((f.as_str(), s)),
            Err(e) => {
                eprintln!("flubbox-analyzer: {f}: {e}");
                return ExitCode::from(2);
            }
        }
    }
    let dylib = match std::fs::canonicalize(dylib) {
        Ok(p) => p.to_string_lossy().into_owned(),
        Err(e) => {
            eprintln!("flubbox-analyzer: {dylib}: {e}");
            return ExitCode::from(2);
        }
    };
    let mut run = Run {
        passed: 0,
        failed: 0,
    };
    match Server::start(server) {
        Ok(mut srv) => {
            run.session(&mut srv, &dylib, &expand, &sources);
            run.shutdown(srv);
        }
        Err(e) => run.fail(&format!("{server}: {e}")),
    }
    println!("{} passed, {} failed", run.passed, run.failed);
    if run.failed == 0 {
        ExitCode::SUCCESS
    } else {
        ExitCode::FAILURE
    }
}

struct Run {
    passed: usize,
    failed: usize,
}

impl Run {
    fn pass(&mut self, what: &str) {
        self.passed += 1;
        println!("ok: {what}");
    }

    fn fail(&mut self, what: &str) {
        self.failed += 1;
        println!("FAILED: {what}");
    }

    fn check(&mut self, ok: Result<String, String>) {
        match ok {
            Ok(what) => self.pass(&what),
            Err(what) => self.fail(&what),
        }
    }

    fn session(&mut self, srv: &mut Server, dylib: &str, expand: &[String], sources: &[(&str, String)]) {
        let version = srv.call(&obj(vec![("ApiVersionCheck", obj(vec![]))]));
        let version = version.and_then(|v| {
            reply_of(&v, "ApiVersionCheck").and_then(|v| {
                v.as_num()
                    .ok_or_else(|| "the version is not a number".to_owned())
            })
        });
        match version {
            Ok(PROTOCOL) => self.pass(&format!("the server speaks protocol version {PROTOCOL}")),
            Ok(v) => {
                return self.fail(&format!(
                    "the server speaks protocol version {v}; this client knows version {PROTOCOL} only"
                ));
            }
            Err(e) => return self.fail(&format!("version check: {e}")),
        }
        // Spans as rust-analyzer sends them: ids into a table of span data.
        let mode = srv
            .call(&obj(vec![(
                "SetConfig",
                obj(vec![("span_mode", Value::Str("RustAnalyzer".into()))]),
            )]))
            .and_then(|v| reply_of(&v, "SetConfig").cloned());
        match mode {
            Ok(v) if v.get("span_mode").and_then(Value::as_str) == Some("RustAnalyzer") => {
                self.pass("the server takes rust-analyzer's spans");
            }
            Ok(v) => return self.fail(&format!("span mode not taken: {}", show(&v))),
            Err(e) => return self.fail(&format!("span mode: {e}")),
        }
        let listed = srv
            .call(&obj(vec![(
                "ListMacros",
                obj(vec![("dylib_path", Value::Str(dylib.into()))]),
            )]))
            .and_then(|v| ok_of(reply_of(&v, "ListMacros")?).cloned());
        let want = Value::Arr(vec![
            Value::Str("Error".into()),
            Value::Str("CustomDerive".into()),
        ]);
        match listed {
            Ok(Value::Arr(list)) if list == [want] => {
                self.pass("the library lists Error, a custom derive, alone");
            }
            Ok(v) => return self.fail(&format!("the library lists {}", show(&v))),
            Err(e) => return self.fail(&format!("listing the macros: {e}")),
        }
        let mut expanded = 0;
        for (file, src) in sources {
            let tokens = match lex::lex(src) {
                Ok(t) => t,
                Err(e) => {
                    self.fail(&format!("{file}: {e}"));
                    continue;
                }
            };
            for item in items(&tokens) {
                let Some(derive) = derive_attr(item) else {
                    continue;
                };
                let name = item_name(item);
                let line = src[..item[0].start].lines().count() + 1;
                let what = format!("{file}:{line}: {name}");
                let text = &src[item[0].start..item[item.len() - 1].end];
                let result = expand_item(srv, dylib, item, &derive, text.len())
                    .and_then(|got| compare(&got, &run_expand(expand, text)?, text, line));
                self.check(
                    result
                        .map(|how| format!("{what}: {how}"))
                        .map_err(|e| format!("{what}: {e}")),
                );
                expanded += 1;
            }
        }
        if expanded == 0 {
            self.fail("the files hold no derive to expand");
        }
        // The server must have survived every expansion.
        let alive = srv
            .call(&obj(vec![("ApiVersionCheck", obj(vec![]))]))
            .and_then(|v| reply_of(&v, "ApiVersionCheck").cloned());
        match alive {
            Ok(_) => self.pass(&format!(
                "the server still answers after {expanded} expansions"
            )),
            Err(e) => self.fail(&format!("after {expanded} expansions: {e}")),
        }
    }

    fn shutdown(&mut self, srv: Server) {
        let Server {
            mut child,
            stdin,
            stderr,
            ..
        } = srv;
        drop(stdin);
        let status = child.wait();
        let err = stderr.lock().map(|s| s.clone()).unwrap_or_default();
        match status {
            Ok(s) if s.success() && !err.contains("panicked") => {
                self.pass("the server exits cleanly at the end of its input");
            }
            Ok(s) => self.fail(&format!(
                "the server ended with {s}; its standard error:\n{err}"
            )),
            Err(e) => self.fail(&format!("waiting for the server: {e}")),
        }
    }
}

/// The reply's payload under `key`, or what the server said instead.
fn reply_of<'a>(v: &'a Value, key: &str) -> Result<&'a Value, String> {
    v.get(key)
        .ok_or_else(|| format!("unexpected reply {}", show(v)))
}

/// The `Ok` of a result, or its `Err` as the error.
fn ok_of(v: &Value) -> Result<&Value, String> {
    if let Some(ok) = v.get("Ok") {
        return Ok(ok);
    }
    match v.get("Err") {
        Some(Value::Str(e)) => Err(format!("the server reports: {e}")),
        Some(e) => Err(format!("the server reports: {}", show(e))),
        None => Err(format!("neither Ok nor Err: {}", show(v))),
    }
}

fn show(v: &Value) -> String {
    let mut s = String::new();
    v.write(&mut s);
    if s.len() > 2000 {
        let mut cut = 2000;
        while !s.is_char_boundary(cut) {
            cut -= 1;
        }
        s.truncate(cut);
        s.push_str("...");
    }
    s
}

/// The server process; what it writes to standard error is collected by a
/// thread, so that a full pipe never stalls it.
struct Server {
    child: Child,
    stdin: ChildStdin,
    /// Reply lines, read by a thread so that a server that hangs is found
    /// out (`REPLY_TIMEOUT`) instead of hanging the check.
    replies: Receiver<String>,
    stderr: Arc<Mutex<String>>,
}

/// How long one reply may take; an expansion here takes milliseconds.
const REPLY_TIMEOUT: Duration = Duration::from_secs(30);

impl Server {
    fn start(path: &str) -> Result<Server, String> {
        let mut child = Command::new(path)
            .env("RUST_ANALYZER_INTERNALS_DO_NOT_USE", "this is unstable")
            .stdin(Stdio::piped())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
            .map_err(|e| format!("cannot start the server: {e}"))?;
        let stdin = child.stdin.take().expect("stdin is piped");
        let stdout = BufReader::new(child.stdout.take().expect("stdout is piped"));
        let (send, replies) = mpsc::channel();
        thread::spawn(move || {
            for line in stdout.lines() {
                let Ok(line) = line else { break };
                if send.send(line).is_err() {
                    break;
                }
            }
        });
        let mut err_pipe = child.stderr.take().expect("stderr is piped");
        let stderr = Arc::new(Mutex::new(String::new()));
        let sink = Arc::clone(&stderr);
        thread::spawn(move || {
            let mut buf = [0u8; 4096];
            while let Ok(n @ 1..) = err_pipe.read(&mut buf) {
                if let Ok(mut s) = sink.lock() {
                    s.push_str(&String::from_utf8_lossy(&buf[..n]));
                }
            }
        });
        Ok(Server {
            child,
            stdin,
            replies,
            stderr,
        })
    }

    /// Sends one request and reads its reply line.
    fn call(&mut self, request: &Value) -> Result<Value, String> {
        let mut line = String::new();
        request.write(&mut line);
        line.push('\n');
        let sent = self
            .stdin
            .write_all(line.as_bytes())
            .and_then(|()| self.stdin.flush());
        let reply = match sent {
            Ok(()) => self.replies.recv_timeout(REPLY_TIMEOUT),
            Err(_) => Err(RecvTimeoutError::Disconnected),
        };
        let what = match reply {
            Ok(line) => return json::parse(&line),
            Err(RecvTimeoutError::Timeout) => {
                let _ = self.child.kill();
                format!(
                    "no reply in {} s, the server is stopped",
                    REPLY_TIMEOUT.as_secs()
                )
            }
            Err(RecvTimeoutError::Disconnected) => "the server went away".to_owned(),
        };
        // Give the collecting thread a moment to read the last words.
        let _ = self.child.wait();
        thread::sleep(Duration::from_millis(100));
        let err = self.stderr.lock().map(|s| s.clone()).unwrap_or_default();
        Err(format!("{what}; its standard error:\n{err}"))
    }
}

/// The items of a file: runs of top-level tokens, each ending with a `;`
/// or a brace group at the top level; an inner attribute (`#![...]`) is
/// one on its own.
fn items(tokens: &[Token]) -> Vec<&[Token]> {
    let mut out = Vec::new();
    let mut start = 0;
    let mut depth = 0usize;
    for (i, t) in tokens.iter().enumerate() {
        let ends = match t.kind {
            Kind::Open(_) => {
                depth += 1;
                false
            }
            Kind::Close(d) => {
                depth -= 1;
                depth == 0
                    && (d == lex::Delim::Brace
                        || (i >= start + 3
                            && tokens[start].text == "#"
                            && tokens[start + 1].text == "!"))
            }
            Kind::Punct { .. } => depth == 0 && t.text == ";",
            _ => false,
        };
        if ends {
            out.push(&tokens[start..=i]);
            start = i + 1;
        }
    }
    out
}

/// Where the item's `#[derive(...)]` that names `Error` lies (the range of
/// its tokens), and its `Error` token, as the compiler removes the one and
/// places the call site on the other.
struct Derive {
    attr: std::ops::Range<usize>,
    path: usize,
}

fn derive_attr(item: &[Token]) -> Option<Derive> {
    let mut i = 0;
    while item.get(i).is_some_and(|t| t.text == "#")
        && item.get(i + 1).is_some_and(|t| t.text == "[")
    {
        // The attribute's closing bracket, past any group inside it.
        let mut depth = 0usize;
        let close = (i + 1..item.len()).find(|&j| {
            match item[j].kind {
                Kind::Open(_) => depth += 1,
                Kind::Close(_) => depth -= 1,
                _ => {}
            }
            depth == 0
        })?;
        if item[i + 2].text == "derive" {
            if let Some(path) = (i + 3..close).find(|&j| item[j].text == "Error") {
                return Some(Derive {
                    attr: i..close + 1,
                    path,
                });
            }
        }
        i = close + 1;
    }
    None
}

fn item_name(item: &[Token]) -> String {
    item.windows(2)
        .find(|w| {
            matches!(w[0].text.as_str(), "struct" | "enum" | "union")
                && w[0].kind == Kind::Ident { raw: false }
        })
        .map_or_else(|| "(unnamed)".to_owned(), |w| w[1].spelling())
}

/// An expansion as the server returned it: its text, and where its first
/// token lies in the item (a byte offset), as a compile error is shown there.
struct Expanded {
    text: String,
    first_at: Option<u64>,
}

/// Sends the item, without its derive attribute, for expansion.
fn expand_item(
    srv: &mut Server,
    dylib: &str,
    item: &[Token],
    derive: &Derive,
    len: usize,
) -> Result<Expanded, String> {
    let base = item[0].start;
    let body: Vec<Token> = item
        .iter()
        .enumerate()
        .filter(|(i, _)| !derive.attr.contains(i))
        .map(|(_, t)| t.clone())
        .collect();
    // Span 0 is the call site, the derive's path; span i + 1 is token i's:
    // file, AST node, start, end, context.
    let mut table = vec![
        0,
        0,
        offset(item[derive.path].start - base),
        offset(item[derive.path].end - base),
        0,
    ];
    for t in &body {
        table.extend([0, 0, offset(t.start - base), offset(t.end - base), 0]);
    }
    let macro_body = tree::encode(&body, &|i| if i == usize::MAX { 0 } else { offset(i + 1) })?;
    let cwd = std::env::current_dir()
        .map(|p| p.to_string_lossy().into_owned())
        .unwrap_or_default();
    let request = obj(vec![(
        "ExpandMacro",
        obj(vec![
            ("lib", Value::Str(dylib.into())),
            ("env", Value::Arr(vec![])),
            ("current_dir", Value::Str(cwd)),
            ("macro_body", macro_body),
            ("macro_name", Value::Str("Error".into())),
            ("attributes", Value::Null),
            (
                "has_global_spans",
                obj(vec![
                    ("def_site", Value::Num(0)),
                    ("call_site", Value::Num(0)),
                    ("mixed_site", Value::Num(0)),
                ]),
            ),
            ("span_data_table", nums(&table)),
        ]),
    )]);
    let reply = srv.call(&request)?;
    let ok = ok_of(reply_of(&reply, "ExpandMacroExtended")?)?;
    let tree = ok
        .get("tree")
        .ok_or_else(|| format!("no tree in {}", show(ok)))?;
    let decoded = tree::decode(tree)?;
    // Every span the expansion carries must be one the server can resolve,
    // and lie within the item.
    let spans = ok
        .get("span_data_table")
        .and_then(Value::as_arr)
        .ok_or("the reply has no span table")?;
    let mut first_at = None;
    for (i, &id) in decoded.spans.iter().enumerate() {
        let data = spans
            .get(id as usize * 5..id as usize * 5 + 5)
            .ok_or_else(|| {
                format!(
                    "span {id} is not in the reply's table of {}",
                    spans.len() / 5
                )
            })?;
        let (start, end) = (
            data[2].as_num().unwrap_or(u64::MAX),
            data[3].as_num().unwrap_or(u64::MAX),
        );
        if start > end || end > len as u64 {
            return Err(format!(
                "span {id} covers {start}..{end}, outside the item's {len} bytes"
            ));
        }
        // The top level's own two spans come first.
        if i == 2 {
            first_at = Some(start);
        }
    }
    Ok(Expanded {
        text: decoded.text,
        first_at,
    })
}

fn offset(n: usize) -> u32 {
    u32::try_from(n).expect("the check's inputs are small")
}

/// What flubbox-expand prints for an item.
struct Expected {
    text: String,
    /// For an item it refuses (status 1): where it shows the error, as
    /// line and column from 1.
    error_at: Option<(usize, usize)>,
}

/// What flubbox-expand (`expand`: the tool and its options) prints for the
/// item, if it expands it (status 0) or reports its compile error (status
/// 1).
fn run_expand(expand: &[String], text: &str) -> Result<Expected, String> {
    let tool = &expand[0];
    let mut child = Command::new(tool)
        .args(&expand[1..])
        .arg("-")
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .map_err(|e| format!("{tool}: {e}"))?;
    let mut stdin = child.stdin.take().expect("stdin is piped");
    let text = text.to_owned();
    let writer = thread::spawn(move || stdin.write_all(text.as_bytes()));
    let out = child
        .wait_with_output()
        .map_err(|e| format!("{tool}: {e}"))?;
    let _ = writer.join();
    let printed = String::from_utf8(out.stdout).map_err(|_| format!("{tool} printed no UTF-8"))?;
    let errors = String::from_utf8_lossy(&out.stderr);
    match out.status.code() {
        Some(0) => Ok(Expected {
            text: printed,
            error_at: None,
        }),
        Some(1) => {
            // " --> <stdin>:LINE:COL"
            let at = errors
                .lines()
                .find_map(|l| l.trim_start().strip_prefix("--> <stdin>:"))
                .and_then(|at| at.split_once(':'))
                .and_then(|(l, c)| Some((l.parse().ok()?, c.parse().ok()?)))
                .ok_or_else(|| format!("{tool} refused the item without a place:\n{errors}"))?;
            Ok(Expected {
                text: printed,
                error_at: Some(at),
            })
        }
        _ => Err(format!(
            "{tool} failed on the item ({}):\n{errors}",
            out.status
        )),
    }
}

/// The server's expansion against flubbox-expand's, token by token; for an
/// item that flubbox-expand refuses, also the expansion's shape and where
/// its error is shown.
fn compare(
    got: &Expanded,
    want: &Expected,
    item: &str,
    first_line: usize,
) -> Result<String, String> {
    let spell = |text: &str, whose: &str| -> Result<Vec<String>, String> {
        Ok(lex::lex(text)
            .map_err(|e| format!("{whose} text does not lex: {e}\n{text}"))?
            .iter()
            .map(Token::spelling)
            .collect())
    };
    let g = spell(&got.text, "the server's")?;
    let w = spell(&want.text, "flubbox-expand's")?;
    if g != w {
        let at = g.iter().zip(&w).take_while(|(a, b)| a == b).count();
        let near = |t: &[String]| t[at.saturating_sub(8)..(at + 8).min(t.len())].join(" ");
        return Err(format!(
            "the expansion differs from flubbox-expand's at token {at}:\n  server:         ...{}...\n  flubbox-expand: ...{}...\nthe server's expansion:\n{}\nflubbox-expand's:\n{}",
            near(&g),
            near(&w),
            got.text,
            want.text
        ));
    }
    let find = |within: &[String], text: &str| {
        let seq = spell(text, "a pattern's").expect("patterns lex");
        within
            .windows(seq.len())
            .position(|win| win == seq.as_slice())
    };
    let error = find(&g, "::core::compile_error!");
    let Some((line, col)) = want.error_at else {
        return match error {
            None => Ok(format!("{} tokens, as flubbox-expand's", g.len())),
            Some(_) => Err("an accepted item expands to a compile error".to_owned()),
        };
    };
    if error != Some(0) {
        return Err(
            "the expansion of a refused item does not start with compile_error!".to_owned(),
        );
    }
    let shown = got.first_at.map(|at| line_col(item, at));
    if shown != Some((line, col)) {
        let shown = shown.map_or_else(
            || "nowhere".to_owned(),
            |(l, c)| format!("{}:{c}", l + first_line - 1),
        );
        return Err(format!(
            "the compile error is shown at {shown}; flubbox-expand shows it at {}:{col}",
            line + first_line - 1
        ));
    }
    let line = line + first_line - 1;
    // What follows the error's braces: nothing when the item does not
    // parse, else the two placeholder impls.
    let mut depth = 0;
    let close = g
        .iter()
        .enumerate()
        .skip(7)
        .find_map(|(i, t)| {
            match t.as_str() {
                "{" => depth += 1,
                "}" => depth -= 1,
                _ => {}
            }
            (depth == 0).then_some(i)
        })
        .ok_or("the compile error has no braces")?;
    let tail = &g[close + 1..];
    if tail.is_empty() {
        return Ok(format!(
            "the compile error alone, at {line}:{col}, as flubbox-expand's"
        ));
    }
    match (find(tail, "std::error::Error for"), find(tail, "::core::fmt::Display for")) {
        (Some(_), Some(_)) => Ok(format!(
            "the compile error at {line}:{col}, then the Error and Display placeholders, as flubbox-expand's"
        )),
        _ => Err("a placeholder impl is missing after the compile error".to_owned()),
    }
}

/// Line and column, from 1, of byte `at` of `text`; columns count characters.
fn line_col(text: &str, at: u64) -> (usize, usize) {
    let at = usize::try_from(at).unwrap_or(usize::MAX).min(text.len());
    let before = &text[..at];
    let line_start = before.rfind('\n').map_or(0, |n| n + 1);
    (
        before.matches('\n').count() + 1,
        before[line_start..].chars().count() + 1,
    )
}
