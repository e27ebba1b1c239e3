//! Builds the C++ expansion engine (every `src/**/*.cc`) into a static
//! archive and links it, with the C++ standard library, into the macro.
//!
//! Environment: `CXX` (default `c++`) and `CXXFLAGS`, split on whitespace;
//! `AR` (default `ar`); `CXXSTDLIB` to name the C++ standard library
//! (default `stdc++`, `c++` on Apple and BSD targets). The optimisation
//! level is the one Cargo gives the build script (`-O0`, `-O1`, `-O2`,
//! `-Os`), with `-g` when it asks for debug info. The sources are compiled
//! in chunks, one translation unit each, as many as Cargo's job limit.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src = root.join("src");

    let mut sources = Vec::new();
    let mut headers = Vec::new();
    collect(&src, &mut sources, &mut headers);
    sources.sort();
    headers.sort();
    if sources.is_empty() {
        panic!("no C++ sources found under {}", src.display());
    }
    println!("cargo:rerun-if-changed={}", src.display());
    for f in sources.iter().chain(&headers) {
        println!("cargo:rerun-if-changed={}", f.display());
    }
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let mut cxx = words(&env::var("CXX").unwrap_or_default());
    if cxx.is_empty() {
        cxx.push("c++".to_owned());
    }
    let mut flags: Vec<String> = cxx.split_off(1);
    flags.extend(
        ["-std=c++20", "-fvisibility=hidden", "-fPIC", "-c"]
            .iter()
            .map(|s| s.to_string()),
    );
    // The level Cargo asks for. Proc-macros follow the profile's
    // build-override settings (opt-level 0 by default, in release too), which
    // keeps a clean build cheap; `[profile.release.build-override]
    // opt-level = 2` buys a faster engine for a slower build.
    flags.push(opt_flag(&env::var("OPT_LEVEL").unwrap_or_default()).to_owned());
    if env::var("DEBUG")
        .map(|d| d != "false" && d != "0")
        .unwrap_or(false)
    {
        flags.push("-g".to_owned());
    }
    flags.push(format!("-I{}", src.display()));
    flags.extend(words(&env::var("CXXFLAGS").unwrap_or_default()));

    let obj_dir = out_dir.join("obj");
    // A change of compiler or flags invalidates every object.
    let stamp = obj_dir.join("flags");
    let stamp_text = format!("{}\n{}\n", cxx[0], flags.join("\n"));
    if fs::read_to_string(&stamp).ok().as_deref() != Some(stamp_text.as_str()) {
        let _ = fs::remove_dir_all(&obj_dir);
    }
    fs::create_dir_all(&obj_dir).expect("create the object directory");
    fs::write(&stamp, &stamp_text).expect("write the flags stamp");

    let newest_header = headers.iter().filter_map(|h| modified(h)).max();
    // The sources are compiled in as many chunks as Cargo gives this build
    // jobs, each chunk one translation unit that includes its sources: the
    // standard headers and their templates are then compiled once a chunk
    // instead of once a source, which is most of the cost at -O0.
    let threads = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(4)
        .clamp(1, sources.len());
    let chunks = chunk(&sources, threads);
    let jobs: Vec<Job> = chunks
        .into_iter()
        .enumerate()
        .map(|(i, members)| {
            let unit = obj_dir.join(format!("chunk{i}.cc"));
            let text: String = members
                .iter()
                .map(|m| format!("#include \"{}\"\n", m.display()))
                .collect();
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, &text).expect("write a chunk of the engine");
            }
            Job {
                object: unit.with_extension("o"),
                unit,
                members,
            }
        })
        .collect();
    compile_all(&cxx[0], &flags, &jobs, newest_header, threads);

    let archive = out_dir.join("libflubbox_engine.a");
    let _ = fs::remove_file(&archive);
    let ar = env::var("AR")
        .ok()
        .filter(|s| !s.trim().is_empty())
        .unwrap_or_else(|| "ar".to_owned());
    let mut cmd = Command::new(ar.trim());
    cmd.arg("crs")
        .arg(&archive)
        .args(jobs.iter().map(|j| &j.object));
    check(&mut cmd, "archive the engine");

    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let stdlib = env::var("CXXSTDLIB")
        .ok()
        .filter(|s| !s.is_empty())
        .unwrap_or_else(|| {
            match target_os.as_str() {
                "macos" | "ios" | "freebsd" | "openbsd" | "netbsd" => "c++",
                _ => "stdc++",
            }
            .to_owned()
        });
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=flubbox_engine");
    println!("cargo:rustc-link-lib={stdlib}");
}

fn words(s: &str) -> Vec<String> {
    s.split_whitespace().map(str::to_owned).collect()
}

fn opt_flag(level: &str) -> &'static str {
    match level {
        "0" | "" => "-O0",
        "1" => "-O1",
        "s" | "z" => "-Os",
        _ => "-O2",
    }
}

fn collect(dir: &Path, sources: &mut Vec<PathBuf>, headers: &mut Vec<PathBuf>) {
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("read {}: {e}", dir.display()));
    for entry in entries {
        let path = entry.expect("directory entry").path();
        if path.is_dir() {
            collect(&path, sources, headers);
        } else {
            match path.extension().and_then(|e| e.to_str()) {
                // The lexer reads source text for the tests and the expand
                // tool; the macro gets its tokens from the compiler.
                Some("cc") if path.file_name().is_some_and(|n| n == "lexer.cc") => {}
                Some("cc") => sources.push(path),
                Some("h") => headers.push(path),
                _ => {}
            }
        }
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// One translation unit: a generated file that includes `members`.
struct Job {
    unit: PathBuf,
    object: PathBuf,
    members: Vec<PathBuf>,
}

/// Splits the sources into `n` chunks of about equal size, largest first
/// into the lightest chunk; each chunk keeps the sources in path order.
fn chunk(sources: &[PathBuf], n: usize) -> Vec<Vec<PathBuf>> {
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut chunks: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); n];
    for (size, src) in by_size {
        let lightest = chunks
            .iter_mut()
            .min_by_key(|(total, _)| *total)
            .expect("at least one chunk");
        lightest.0 += size;
        lightest.1.push(src.clone());
    }
    chunks
        .into_iter()
        .map(|(_, mut members)| {
            members.sort();
            members
        })
        .filter(|m| !m.is_empty())
        .collect()
}

/// Compiles the chunks whose object is missing or older than the chunk,
/// one of its sources or any header, on as many threads as Cargo allows.
fn compile_all(
    cxx: &str,
    flags: &[String],
    jobs: &[Job],
    newest_header: Option<SystemTime>,
    threads: usize,
) {
    let stale: Vec<&Job> = jobs
        .iter()
        .filter(|j| match modified(&j.object) {
            None => true,
            Some(o) => {
                std::iter::once(&j.unit)
                    .chain(&j.members)
                    .any(|s| modified(s).is_none_or(|s| s >= o))
                    || newest_header.is_some_and(|h| h >= o)
            }
        })
        .collect();
    let threads = threads.clamp(1, stale.len().max(1));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(job) = stale.get(i) else {
                    break;
                };
                let mut cmd = Command::new(cxx);
                cmd.args(flags).arg(&job.unit).arg("-o").arg(&job.object);
                match cmd.output() {
                    Ok(out) if out.status.success() => relay_warnings(&out),
                    Ok(out) => failures
                        .lock()
                        .expect("lock")
                        .push(format!("{cmd:?}\n{}", String::from_utf8_lossy(&out.stderr))),
                    Err(e) => failures.lock().expect("lock").push(format!(
                        "cannot run {cxx} ({e}); set CXX to a C++20 compiler"
                    )),
                }
            });
        }
    });
    let failures = failures.into_inner().expect("lock");
    if !failures.is_empty() {
        panic!("compiling the C++ engine failed:\n{}", failures.join("\n"));
    }
}

fn relay_warnings(out: &Output) {
    for line in String::from_utf8_lossy(&out.stderr).lines() {
        if !line.trim().is_empty() {
            println!("cargo:warning={line}");
        }
    }
}

fn check(cmd: &mut Command, what: &str) {
    match cmd.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => panic!(
            "{what}: {cmd:?} failed\n{}",
            String::from_utf8_lossy(&out.stderr)
        ),
        Err(e) => panic!("{what}: cannot run {cmd:?}: {e}"),
    }
}
