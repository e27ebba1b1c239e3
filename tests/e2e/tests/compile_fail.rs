//! Compile-fail cases judged by the real compiler.
//!
//! Each `tests/ui/NAME.rs` (at the repository root) is compiled as a library
//! against the built `flubbox`. `tests/ui/NAME.expected` holds one line per
//! error the compiler must report, `LINE:COL: MESSAGE`: the start of the
//! primary span and the first line of the message, sorted by position
//! (errors at the same position in the order the compiler reports them).
//! Warnings and the "aborting due to" summary are ignored. Any missing,
//! extra or different error fails the test with a diff; `UPDATE_EXPECTED=1`
//! rewrites the expected files instead.
//!
//! A case may start with directives:
//! `//@ rustc-env: NAME=VALUE` sets a variable for its compiler run (for
//! example `RUSTC_BOOTSTRAP=1` to reach syntax behind a feature gate).
//! `//@ suggestions` lists under each error the replacements the compiler
//! suggests, one line each, `  help: MESSAGE: LINE:COL-LINE:COL => TEXT`
//! (the text with its newlines as `\n`), in the compiler's order.
//! `//@ flubbox-features: A,B` compiles it against `flubbox` built with
//! those features instead of the default ones (`core-error` alone builds it
//! without `std`). A case whose `RUSTC_BOOTSTRAP` differs from the test's
//! own is compiled against `flubbox` built with that value too, as a real
//! build would be: the build scripts decide by it whether the `provide` API
//! is open.

use std::collections::BTreeMap;
use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

#[test]
fn compile_fail_cases() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let root = root.canonicalize().expect("repository root");
    let ui = root.join("tests/ui");
    let cases = cases(&ui);
    assert!(!cases.is_empty(), "no cases in {}", ui.display());
    let scratch = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("compile_fail");
    let mut libs = BTreeMap::new();
    for name in &cases {
        let source = fs::read_to_string(ui.join(format!("{name}.rs"))).expect("read the case");
        if let Ok(d) = Directives::of(&source) {
            libs.entry(d.build())
                .or_insert_with_key(|b| build_flubbox(&root, b, &scratch));
        }
    }
    let update = env::var_os("UPDATE_EXPECTED").is_some_and(|v| !v.is_empty() && v != "0");

    let next = AtomicUsize::new(0);
    let failures = Mutex::new(BTreeMap::new());
    let threads = thread::available_parallelism()
        .map_or(4, |n| n.get())
        .min(cases.len());
    thread::scope(|s| {
        for _ in 0..threads {
            s.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(name) = cases.get(i) else { break };
                if let Err(report) = run_case(&root, &ui, name, &libs, &scratch, update) {
                    failures.lock().unwrap().insert(name.clone(), report);
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        let mut text = String::new();
        for (name, report) in &failures {
            text += &format!("\n=== tests/ui/{name}.rs\n{report}");
        }
        panic!(
            "{} of {} compile-fail cases failed (UPDATE_EXPECTED=1 rewrites the expected files):\n{text}",
            failures.len(),
            cases.len()
        );
    }
}

/// The case names, and a check that every expected file has its case.
fn cases(ui: &Path) -> Vec<String> {
    let mut names = Vec::new();
    let mut expected = Vec::new();
    for entry in fs::read_dir(ui).unwrap_or_else(|e| panic!("read {}: {e}", ui.display())) {
        let path = entry.unwrap().path();
        let stem = path.file_stem().unwrap().to_string_lossy().into_owned();
        match path.extension().and_then(|e| e.to_str()) {
            Some("rs") => names.push(stem),
            Some("expected") => expected.push(stem),
            _ => {}
        }
    }
    for e in &expected {
        assert!(
            names.contains(e),
            "tests/ui/{e}.expected has no tests/ui/{e}.rs"
        );
    }
    names.sort();
    names
}

/// Where the built `flubbox` library and its dependencies are.
struct Lib {
    rlib: PathBuf,
    deps: Vec<PathBuf>,
}

/// How `flubbox` is built for a case: its features (`None` for the
/// default ones), and a `RUSTC_BOOTSTRAP` other than the test's own.
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Build {
    features: Option<String>,
    bootstrap: Option<String>,
}

/// What the `//@` lines at the top of a case ask for.
struct Directives {
    env: Vec<(String, String)>,
    suggestions: bool,
    /// `None` for flubbox's default features.
    features: Option<String>,
}

impl Directives {
    fn of(source: &str) -> Result<Directives, String> {
        let mut d = Directives {
            env: Vec::new(),
            suggestions: false,
            features: None,
        };
        for line in source.lines() {
            let Some(directive) = line.strip_prefix("//@") else {
                break;
            };
            let directive = directive.trim();
            if directive == "suggestions" {
                d.suggestions = true;
            } else if let Some((k, v)) = directive
                .strip_prefix("rustc-env:")
                .and_then(|kv| kv.trim().split_once('='))
            {
                d.env.push((k.to_owned(), v.to_owned()));
            } else if let Some(features) = directive.strip_prefix("flubbox-features:") {
                d.features = Some(features.trim().to_owned());
            } else {
                return Err(format!("unknown directive `{line}`"));
            }
        }
        Ok(d)
    }

    fn build(&self) -> Build {
        let ours = env::var("RUSTC_BOOTSTRAP").ok();
        let bootstrap = self
            .env
            .iter()
            .find(|(k, _)| k == "RUSTC_BOOTSTRAP")
            .map(|(_, v)| v.clone())
            .filter(|v| Some(v) != ours.as_ref());
        Build {
            features: self.features.clone(),
            bootstrap,
        }
    }
}

/// `flubbox` built with its default features, or with `features` alone,
/// its library kept in `scratch`.
fn build_flubbox(root: &Path, build: &Build, scratch: &Path) -> Lib {
    let features = build.features.as_deref();
    let cargo = env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let mut cmd = Command::new(cargo);
    cmd.current_dir(root).args([
        "build",
        "--offline",
        "-p",
        "flubbox",
        "--message-format=json",
    ]);
    if let Some(features) = features {
        cmd.args(["--no-default-features", "--features", features]);
    }
    // Its own target directory, where its macro and runtime do not
    // replace those built without it.
    if let Some(bootstrap) = &build.bootstrap {
        cmd.env("RUSTC_BOOTSTRAP", bootstrap)
            .env("CARGO_TARGET_DIR", scratch.join(format!("target-bootstrap-{bootstrap}")));
    }
    let out = cmd.output().expect("run cargo build");
    assert!(
        out.status.success(),
        "cargo build -p flubbox failed:\n{}",
        String::from_utf8_lossy(&out.stderr)
    );
    let mut rlib = None;
    let mut deps = Vec::new();
    for line in String::from_utf8_lossy(&out.stdout).lines() {
        let Ok(msg) = json::parse(line) else { continue };
        if msg.get("reason").and_then(json::Value::as_str) != Some("compiler-artifact") {
            continue;
        }
        let name = msg
            .get("target")
            .and_then(|t| t.get("name"))
            .and_then(json::Value::as_str);
        let files = msg
            .get("filenames")
            .and_then(json::Value::as_array)
            .unwrap_or(&[]);
        for f in files.iter().filter_map(json::Value::as_str) {
            let path = PathBuf::from(f);
            if name == Some("flubbox") && f.ends_with(".rlib") {
                rlib = Some(path.clone());
            }
            if let Some(dir) = path.parent() {
                if !deps.iter().any(|d| d == dir) {
                    deps.push(dir.to_path_buf());
                }
            }
        }
    }
    let rlib = rlib.expect("cargo build reported no flubbox rlib");
    // Cargo reports the library where it copies it out, the same file for
    // every set of features: the next build would replace it.
    let kept = scratch.join(format!(
        "libflubbox-{}{}.rlib",
        features.unwrap_or("default").replace(',', "-"),
        build.bootstrap.as_deref().map_or(String::new(), |b| format!("-bootstrap-{b}"))
    ));
    fs::create_dir_all(scratch).expect("create the scratch directory");
    fs::copy(&rlib, &kept).unwrap_or_else(|e| panic!("copy {}: {e}", rlib.display()));
    Lib { rlib: kept, deps }
}

fn run_case(
    root: &Path,
    ui: &Path,
    name: &str,
    libs: &BTreeMap<Build, Lib>,
    scratch: &Path,
    update: bool,
) -> Result<(), String> {
    let source_path = ui.join(format!("{name}.rs"));
    let source =
        fs::read_to_string(&source_path).map_err(|e| format!("cannot read the case: {e}"))?;
    let directives = Directives::of(&source)?;
    let lib = &libs[&directives.build()];
    let out_dir = scratch.join(name);
    fs::create_dir_all(&out_dir).map_err(|e| e.to_string())?;
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let mut cmd = Command::new(rustc);
    cmd.current_dir(root)
        .arg(format!("tests/ui/{name}.rs"))
        .args([
            "--edition=2021",
            "--crate-type=lib",
            "--emit=metadata",
            "--error-format=json",
        ])
        .arg(format!("--crate-name=ui_{}", name.replace('-', "_")))
        .arg("--out-dir")
        .arg(&out_dir)
        .arg("--extern")
        .arg(format!("flubbox={}", lib.rlib.display()));
    for d in &lib.deps {
        cmd.arg("-L").arg(format!("dependency={}", d.display()));
    }
    for (k, v) in &directives.env {
        cmd.env(k, v);
    }
    let out = cmd.output().map_err(|e| format!("cannot run rustc: {e}"))?;
    let stderr = String::from_utf8_lossy(&out.stderr);
    let mut actual = Vec::new();
    let mut unparsed = Vec::new();
    for line in stderr.lines() {
        match json::parse(line) {
            Ok(d) => {
                if let Some((line, col, mut text)) = error_line(&d) {
                    if directives.suggestions {
                        for s in suggestion_lines(&d) {
                            text += "\n";
                            text += &s;
                        }
                    }
                    actual.push((line, col, text));
                }
            }
            Err(_) => unparsed.push(line),
        }
    }
    // By position; errors at the same position keep the compiler's order.
    actual.sort_by_key(|(line, col, _)| (*line, *col));
    let actual: Vec<String> = actual
        .into_iter()
        .flat_map(|(line, col, msg)| {
            let text = format!("{line}:{col}: {msg}");
            text.lines().map(str::to_owned).collect::<Vec<_>>()
        })
        .collect();
    // A crash of the compiler is never an expected outcome.
    if out.status.code() != Some(0) && out.status.code() != Some(1) {
        return Err(format!(
            "rustc ended with {}:\n{}",
            out.status,
            unparsed.join("\n")
        ));
    }

    let expected_path = ui.join(format!("{name}.expected"));
    if update {
        let mut text = actual.join("\n");
        if !text.is_empty() {
            text.push('\n');
        }
        return fs::write(&expected_path, text)
            .map_err(|e| format!("cannot write {}: {e}", expected_path.display()));
    }
    let expected_text = fs::read_to_string(&expected_path).map_err(|e| {
        format!("cannot read tests/ui/{name}.expected ({e}); UPDATE_EXPECTED=1 creates it")
    })?;
    let expected: Vec<String> = expected_text
        .lines()
        .map(|l| l.trim_end().to_owned())
        .filter(|l| !l.is_empty())
        .collect();
    if expected == actual {
        return Ok(());
    }
    let mut report = String::from("--- expected\n+++ actual\n");
    for line in diff(&expected, &actual) {
        report += &line;
        report.push('\n');
    }
    if !unparsed.is_empty() {
        report += "rustc also said:\n";
        report += &unparsed.join("\n");
        report.push('\n');
    }
    Err(report)
}

/// An error diagnostic as (line, column, first line of the message).
fn error_line(d: &json::Value) -> Option<(u64, u64, String)> {
    if d.get("$message_type").and_then(json::Value::as_str) != Some("diagnostic") {
        return None;
    }
    if d.get("level").and_then(json::Value::as_str) != Some("error") {
        return None;
    }
    let message = d.get("message").and_then(json::Value::as_str)?;
    if message.starts_with("aborting due to") {
        return None;
    }
    let first = message.lines().next().unwrap_or("").to_owned();
    let spans = d
        .get("spans")
        .and_then(json::Value::as_array)
        .unwrap_or(&[]);
    let primary = spans
        .iter()
        .find(|s| s.get("is_primary").and_then(json::Value::as_bool) == Some(true));
    let (line, col) = match primary {
        Some(s) => (
            s.get("line_start")
                .and_then(json::Value::as_u64)
                .unwrap_or(0),
            s.get("column_start")
                .and_then(json::Value::as_u64)
                .unwrap_or(0),
        ),
        None => (0, 0),
    };
    Some((line, col, first))
}

/// The replacements that an error's children suggest, as
/// `  help: MESSAGE: LINE:COL-LINE:COL => TEXT`.
fn suggestion_lines(d: &json::Value) -> Vec<String> {
    let mut out = Vec::new();
    let children = d
        .get("children")
        .and_then(json::Value::as_array)
        .unwrap_or(&[]);
    for c in children {
        let level = c.get("level").and_then(json::Value::as_str).unwrap_or("");
        let message = c.get("message").and_then(json::Value::as_str).unwrap_or("");
        let spans = c
            .get("spans")
            .and_then(json::Value::as_array)
            .unwrap_or(&[]);
        for s in spans {
            let Some(text) = s.get("suggested_replacement").and_then(json::Value::as_str) else {
                continue;
            };
            let at = |k: &str| s.get(k).and_then(json::Value::as_u64).unwrap_or(0);
            out.push(format!(
                "  {level}: {message}: {}:{}-{}:{} => {}",
                at("line_start"),
                at("column_start"),
                at("line_end"),
                at("column_end"),
                text.replace('\n', "\\n")
            ));
        }
    }
    out
}

/// A line diff by longest common subsequence: ` ` kept, `-` only
/// expected, `+` only produced.
fn diff(a: &[String], b: &[String]) -> Vec<String> {
    let mut lcs = vec![vec![0usize; b.len() + 1]; a.len() + 1];
    for i in (0..a.len()).rev() {
        for j in (0..b.len()).rev() {
            lcs[i][j] = if a[i] == b[j] {
                lcs[i + 1][j + 1] + 1
            } else {
                lcs[i + 1][j].max(lcs[i][j + 1])
            };
        }
    }
    let (mut i, mut j) = (0, 0);
    let mut out = Vec::new();
    while i < a.len() || j < b.len() {
        if i < a.len() && j < b.len() && a[i] == b[j] {
            out.push(format!(" {}", a[i]));
            i += 1;
            j += 1;
        } else if i < a.len() && (j == b.len() || lcs[i + 1][j] >= lcs[i][j + 1]) {
            out.push(format!("-{}", a[i]));
            i += 1;
        } else {
            out.push(format!("+{}", b[j]));
            j += 1;
        }
    }
    out
}

/// Just enough JSON for the compiler's and Cargo's messages.
mod json {
    #[derive(Debug)]
    pub enum Value {
        Null,
        Bool(bool),
        Number(f64),
        String(String),
        Array(Vec<Value>),
        Object(Vec<(String, Value)>),
    }

    impl Value {
        pub fn get(&self, key: &str) -> Option<&Value> {
            match self {
                Value::Object(fields) => fields.iter().find(|(k, _)| k == key).map(|(_, v)| v),
                _ => None,
            }
        }
        pub fn as_str(&self) -> Option<&str> {
            match self {
                Value::String(s) => Some(s),
                _ => None,
            }
        }
        pub fn as_bool(&self) -> Option<bool> {
            match self {
                Value::Bool(b) => Some(*b),
                _ => None,
            }
        }
        pub fn as_u64(&self) -> Option<u64> {
            match self {
                Value::Number(n) if *n >= 0.0 => Some(*n as u64),
                _ => None,
            }
        }
        pub fn as_array(&self) -> Option<&[Value]> {
            match self {
                Value::Array(a) => Some(a),
                _ => None,
            }
        }
    }

    pub fn parse(text: &str) -> Result<Value, String> {
        let mut p = Parser {
            s: text.as_bytes(),
            i: 0,
            depth: 0,
        };
        let v = p.value()?;
        p.ws();
        if p.i != p.s.len() {
            return Err("trailing characters".into());
        }
        Ok(v)
    }

    struct Parser<'a> {
        s: &'a [u8],
        i: usize,
        depth: usize,
    }

    impl Parser<'_> {
        fn ws(&mut self) {
            while self.i < self.s.len() && self.s[self.i].is_ascii_whitespace() {
                self.i += 1;
            }
        }

        fn eat(&mut self, c: u8) -> bool {
            self.ws();
            if self.s.get(self.i) == Some(&c) {
                self.i += 1;
                true
            } else {
                false
            }
        }

        fn value(&mut self) -> Result<Value, String> {
            self.ws();
            self.depth += 1;
            if self.depth > 256 {
                return Err("nesting too deep".into());
            }
            let v = match self.s.get(self.i) {
                Some(b'{') => {
                    self.i += 1;
                    let mut fields = Vec::new();
                    if !self.eat(b'}') {
                        loop {
                            self.ws();
                            let k = self.string()?;
                            if !self.eat(b':') {
                                return Err("expected `:`".into());
                            }
                            fields.push((k, self.value()?));
                            if self.eat(b'}') {
                                break;
                            }
                            if !self.eat(b',') {
                                return Err("expected `,` or `}`".into());
                            }
                        }
                    }
                    Value::Object(fields)
                }
                Some(b'[') => {
                    self.i += 1;
                    let mut items = Vec::new();
                    if !self.eat(b']') {
                        loop {
                            items.push(self.value()?);
                            if self.eat(b']') {
                                break;
                            }
                            if !self.eat(b',') {
                                return Err("expected `,` or `]`".into());
                            }
                        }
                    }
                    Value::Array(items)
                }
                Some(b'"') => Value::String(self.string()?),
                Some(b't') => self.word("true", Value::Bool(true))?,
                Some(b'f') => self.word("false", Value::Bool(false))?,
                Some(b'n') => self.word("null", Value::Null)?,
                Some(_) => self.number()?,
                None => return Err("unexpected end".into()),
            };
            self.depth -= 1;
            Ok(v)
        }

        fn word(&mut self, w: &str, v: Value) -> Result<Value, String> {
            if self.s[self.i..].starts_with(w.as_bytes()) {
                self.i += w.len();
                Ok(v)
            } else {
                Err("bad literal".into())
            }
        }

        fn number(&mut self) -> Result<Value, String> {
            let start = self.i;
            while self.i < self.s.len()
                && matches!(
                    self.s[self.i],
                    b'-' | b'+' | b'.' | b'e' | b'E' | b'0'..=b'9'
                )
            {
                self.i += 1;
            }
            std::str::from_utf8(&self.s[start..self.i])
                .ok()
                .and_then(|t| t.parse().ok())
                .map(Value::Number)
                .ok_or_else(|| "bad number".into())
        }

        fn hex4(&mut self) -> Result<u32, String> {
            let t = self.s.get(self.i..self.i + 4).ok_or("short escape")?;
            self.i += 4;
            u32::from_str_radix(std::str::from_utf8(t).map_err(|_| "bad escape")?, 16)
                .map_err(|_| "bad escape".into())
        }

        fn string(&mut self) -> Result<String, String> {
            if self.s.get(self.i) != Some(&b'"') {
                return Err("expected a string".into());
            }
            self.i += 1;
            let mut out = Vec::new();
            loop {
                match self.s.get(self.i) {
                    None => return Err("unterminated string".into()),
                    Some(b'"') => {
                        self.i += 1;
                        break;
                    }
                    Some(b'\\') => {
                        self.i += 1;
                        let c = *self.s.get(self.i).ok_or("bad escape")?;
                        self.i += 1;
                        let ch = match c {
                            b'n' => '\n',
                            b't' => '\t',
                            b'r' => '\r',
                            b'b' => '\u{8}',
                            b'f' => '\u{c}',
                            b'u' => {
                                let hi = self.hex4()?;
                                let code = if (0xd800..0xdc00).contains(&hi)
                                    && self.s[self.i..].starts_with(b"\\u")
                                {
                                    self.i += 2;
                                    let lo = self.hex4()?;
                                    0x10000
                                        + ((hi - 0xd800) << 10)
                                        + (lo.wrapping_sub(0xdc00) & 0x3ff)
                                } else {
                                    hi
                                };
                                char::from_u32(code).unwrap_or('\u{fffd}')
                            }
                            other => other as char,
                        };
                        let mut buf = [0; 4];
                        out.extend_from_slice(ch.encode_utf8(&mut buf).as_bytes());
                    }
                    Some(&b) => {
                        out.push(b);
                        self.i += 1;
                    }
                }
            }
            String::from_utf8(out).map_err(|_| "string is not UTF-8".into())
        }
    }
}
