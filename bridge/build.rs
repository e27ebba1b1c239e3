//! Builds the C++ expansion engine into a static archive and links it, with
//! the C++ standard library, into the macro.
//!
//! The engine is compiled as one translation unit: a generated file in
//! `OUT_DIR` includes every `src/**/*.cc` but the lexer (the macro gets its
//! tokens from the compiler). It uses no exceptions, no RTTI and no part of
//! the C++ standard library beyond the C one, so nothing but libc is linked.
//!
//! Environment: `CXX` (default `c++`; words after the first are passed on
//! as flags) and `CXXFLAGS`, split on whitespace; `AR` (default `ar`);
//! `CXXSTDLIB` to link a C++ standard library all the same (for a `CXXFLAGS`
//! that needs one, such as a sanitizer runtime's dependencies).

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Command};

/// Flags of every engine build. After them come the optimisation level
/// Cargo asks for (`-O0`, `-O1`, `-O2`, `-Os`), `-I src`, and `CXXFLAGS`.
const CXX_FLAGS: &[&str] = &[
    "-std=c++20",
    "-fno-exceptions",
    "-fno-rtti",
    "-fvisibility=hidden",
    "-fPIC",
    "-c",
];

/// Read only by the tests and the expand tool.
const LEXER: &str = "syntax/lexer.cc";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src = root.join("src");

    let mut sources = Vec::new();
    let mut headers = Vec::new();
    collect(&src, &mut sources, &mut headers);
    let lexer = src.join(LEXER);
    sources.retain(|s| *s != lexer);
    sources.sort();
    println!("cargo:rerun-if-changed={}", src.display());
    for f in sources.iter().chain(&headers) {
        println!("cargo:rerun-if-changed={}", f.display());
    }
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        println!("cargo:rerun-if-env-changed={var}");
    }
    if sources.is_empty() {
        fail(&format!("no C++ sources under {}", src.display()));
    }

    let mut unity_text = String::new();
    for s in &sources {
        unity_text.push_str("#include \"");
        unity_text.push_str(&s.display().to_string());
        unity_text.push_str("\"\n");
    }
    let unity = out_dir.join("flubbox_engine.cc");
    let object = out_dir.join("flubbox_engine.o");
    if let Err(e) = fs::write(&unity, unity_text) {
        fail(&format!("cannot write {}: {e}", unity.display()));
    }

    let cxx_var = env::var("CXX").unwrap_or_default();
    let mut cxx = cxx_var.split_whitespace();
    let compiler = cxx.next().unwrap_or("c++");
    let mut cmd = Command::new(compiler);
    cmd.args(cxx).args(CXX_FLAGS);
    // Proc-macros follow the profile's build-override settings (opt-level
    // 0 by default, in release too), which keeps a clean build cheap;
    // `[profile.release.build-override] opt-level = 2` buys a faster
    // engine for a slower build.
    cmd.arg(match env::var("OPT_LEVEL").as_deref() {
        Ok("0" | "") | Err(_) => "-O0",
        Ok("1") => "-O1",
        Ok("s" | "z") => "-Os",
        Ok(_) => "-O2",
    });
    // No `-g` even when Cargo asks for debug info: it costs a third of the
    // engine's compile time, and debugging the engine is done with the CMake
    // build or `CXXFLAGS=-g`.
    cmd.arg(format!("-I{}", src.display()));
    cmd.args(env::var("CXXFLAGS").unwrap_or_default().split_whitespace());
    cmd.arg(&unity).arg("-o").arg(&object);
    let what = format!("the C++ compiler `{compiler}`");
    let stderr = run(&mut cmd, &what, "install a C++20 compiler or set CXX");
    for line in stderr.lines().filter(|l| !l.trim().is_empty()) {
        println!("cargo:warning={line}");
    }

    let archive = out_dir.join("libflubbox_engine.a");
    let _ = fs::remove_file(&archive);
    let ar_var = env::var("AR").unwrap_or_default();
    let ar = ar_var.trim();
    let ar = if ar.is_empty() { "ar" } else { ar };
    let mut cmd = Command::new(ar);
    cmd.arg("crs").arg(&archive).arg(&object);
    run(
        &mut cmd,
        &format!("the archiver `{ar}`"),
        "install binutils or set AR",
    );

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=flubbox_engine");
    if let Ok(stdlib) = env::var("CXXSTDLIB") {
        if !stdlib.trim().is_empty() {
            println!("cargo:rustc-link-lib={}", stdlib.trim());
        }
    }
}

/// Every `.cc` and `.h` under `dir`.
fn collect(dir: &Path, sources: &mut Vec<PathBuf>, headers: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {e}", dir.display())),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            collect(&path, sources, headers);
        } else if path.extension().is_some_and(|e| e == "cc") {
            sources.push(path);
        } else if path.extension().is_some_and(|e| e == "h") {
            headers.push(path);
        }
    }
}

/// Runs `cmd`, the tool `what`; returns its stderr when it succeeds and
/// ends the build script with one message when it does not.
fn run(cmd: &mut Command, what: &str, hint: &str) -> String {
    match cmd.output() {
        Ok(out) if out.status.success() => String::from_utf8_lossy(&out.stderr).into_owned(),
        Ok(out) => fail(&format!(
            "{what} failed ({}) building the engine:\n{cmd:?}\n{}",
            out.status,
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) => fail(&format!("cannot run {what} ({e}); {hint}")),
    }
}

fn fail(message: &str) -> ! {
    eprintln!("flubbox-derive: {message}");
    exit(1)
}
