//! Builds the C++ expansion engine into a static archive and links it, with
//! the C++ standard library, into the macro.
//!
//! The engine is compiled as one or two translation units: generated files
//! in `OUT_DIR` include every `src/**/*.cc` but the lexer (the macro gets
//! its tokens from the compiler). It uses no exceptions, no RTTI and no part of
//! the C++ standard library beyond the C one, so nothing but libc is linked.
//!
//! Environment: `CXX` (default `c++`; words after the first are passed on
//! as flags) and `CXXFLAGS`, split on whitespace; `AR` (default `ar`);
//! `CXXSTDLIB` to link a C++ standard library all the same (for a `CXXFLAGS`
//! that needs one, such as a sanitizer runtime's dependencies).

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Command, Stdio};

/// Flags of every engine build. After them come the optimisation level
/// Cargo asks for (`-O0`, `-O1`, `-O2`, `-Os`), `-I src`, and `CXXFLAGS`.
const CXX_FLAGS: &[&str] = &[
    "-std=c++17",
    "-fno-exceptions",
    "-fno-rtti",
    // `decode` in lib.rs checks every record of the engine's output, so the
    // engine need not check them once more before handing them over.
    "-DFB_CALLER_CHECKS_OUTPUT",
    "-fvisibility=hidden",
    "-fPIC",
    "-c",
];

/// Read only by the tests and the expand tool.
const LEXER: &str = "tokens/lexer.cc";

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

    // Two units compiled side by side when Cargo allows two jobs: with the
    // engine's light headers the second unit costs little CPU (about 15%)
    // and saves a third of the wall time; more units would cost more than
    // they save.
    let units = if env::var("NUM_JOBS").is_ok_and(|n| n != "1") && sources.len() > 1 {
        2
    } else {
        1
    };
    let cxx_var = env::var("CXX").unwrap_or_default();
    let mut cxx = cxx_var.split_whitespace();
    let compiler = cxx.next().unwrap_or("c++");
    let cxx_words: Vec<&str> = cxx.collect();
    // Proc-macros follow the profile's build-override settings (opt-level
    // 0 by default, in release too), which keeps a clean build cheap;
    // `[profile.release.build-override] opt-level = 2` buys a faster
    // engine for a slower build.
    let opt = match env::var("OPT_LEVEL").as_deref() {
        Ok("0" | "") | Err(_) => "-O0",
        Ok("1") => "-O1",
        Ok("s" | "z") => "-Os",
        Ok(_) => "-O2",
    };
    // No `-g` even when Cargo asks for debug info: it costs a third of the
    // engine's compile time, and debugging the engine is done with the CMake
    // build or `CXXFLAGS=-g`.
    let include = format!("-I{}", src.display());
    let cxxflags = env::var("CXXFLAGS").unwrap_or_default();
    let what = format!("the C++ compiler `{compiler}`");
    let mut objects = Vec::new();
    let mut running = Vec::new();
    for (i, text) in unit_texts(&sources, units).iter().enumerate() {
        let unit = out_dir.join(format!("flubbox_engine_{i}.cc"));
        let object = out_dir.join(format!("flubbox_engine_{i}.o"));
        if let Err(e) = fs::write(&unit, text) {
            fail(&format!("cannot write {}: {e}", unit.display()));
        }
        let mut cmd = Command::new(compiler);
        cmd.args(&cxx_words).args(CXX_FLAGS).arg(opt).arg(&include);
        cmd.args(cxxflags.split_whitespace());
        cmd.arg(&unit).arg("-o").arg(&object);
        cmd.stdout(Stdio::null()).stderr(Stdio::piped());
        match cmd.spawn() {
            Ok(child) => running.push((cmd, child)),
            Err(e) => fail(&format!(
                "cannot run {what} ({e}); install a C++17 compiler or set CXX"
            )),
        }
        objects.push(object);
    }
    for (cmd, child) in running {
        let out = match child.wait_with_output() {
            Ok(out) => out,
            Err(e) => fail(&format!(
                "cannot run {what} ({e}); install a C++17 compiler or set CXX"
            )),
        };
        let stderr = String::from_utf8_lossy(&out.stderr);
        if !out.status.success() {
            fail(&format!(
                "{what} failed ({}) building the engine:\n{cmd:?}\n{stderr}",
                out.status
            ));
        }
        for line in stderr.lines().filter(|l| !l.trim().is_empty()) {
            println!("cargo:warning={line}");
        }
    }

    let archive = out_dir.join("libflubbox_engine.a");
    let _ = fs::remove_file(&archive);
    let ar_var = env::var("AR").unwrap_or_default();
    let ar = ar_var.trim();
    let ar = if ar.is_empty() { "ar" } else { ar };
    let mut cmd = Command::new(ar);
    cmd.arg("crs").arg(&archive).args(&objects);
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

/// The texts of `n` units that include the sources between them, the
/// largest first into the lightest unit.
fn unit_texts(sources: &[PathBuf], n: usize) -> Vec<String> {
    let mut units: Vec<(u64, String)> = vec![(0, String::new()); n];
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map_or(0, |m| m.len()), s))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    for (size, s) in by_size {
        let lightest = units.iter_mut().min_by_key(|u| u.0).expect("one unit");
        lightest.0 += size;
        lightest.1.push_str("#include \"");
        lightest.1.push_str(&s.display().to_string());
        lightest.1.push_str("\"\n");
    }
    units.into_iter().map(|u| u.1).collect()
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
