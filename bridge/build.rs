//! Builds the C++ expansion engine into a static archive and links it into
//! the macro. The engine uses no exceptions, no RTTI and no part of the C++
//! standard library beyond the C one, so nothing but libc is linked.
//!
//! The compiler, its flags and the archiver come from the variables the
//! `cc` crate reads (see `toolchain.rs`): `CXX`, `CXXFLAGS` and `AR`, each
//! also as `CXX_<target>`, `CXX_<target_with_underscores>` and `HOST_CXX`,
//! which win in that order. A proc macro runs on the host, so a cross build
//! that sets `CXX` for its target and `HOST_CXX` for the host compiles the
//! engine with the host's compiler. `CXX` may start with a launcher
//! (`ccache g++`). With none set: `cl.exe` for MSVC targets, `c++` for other
//! Windows targets, else `clang++` (about half of g++'s compile time) when it
//! is installed and builds the engine, else `c++`. `CXXSTDLIB` links a C++
//! standard library all the same (for a `CXXFLAGS` that needs one, such as a
//! sanitizer runtime's dependencies).
//!
//! `bridge/engine.cc` includes the sources in eight parts; they are compiled
//! in 1, 2, 4 or 8 units side by side, by the jobs Cargo allows (clang++ in
//! at most 4).

mod toolchain;

use std::env;
use std::path::{Path, PathBuf};
use std::process::{exit, Command, Stdio};
use toolchain::{Build, Tool};

fn main() {
    let var = |name: &str| env::var(name).ok();
    let root = PathBuf::from(var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(var("OUT_DIR").expect("OUT_DIR"));
    let cfg = |name: &str| var(name).unwrap_or_default();
    let build = Build {
        target: cfg("TARGET"),
        host: cfg("HOST"),
        msvc: cfg("CARGO_CFG_TARGET_ENV") == "msvc",
        windows: cfg("CARGO_CFG_TARGET_OS") == "windows",
        crt_static: toolchain::contains(
            &format!(",{},", cfg("CARGO_CFG_TARGET_FEATURE")),
            ",crt-static,",
        ),
        opt_level: cfg("OPT_LEVEL"),
    };
    // Cargo checks every file under a directory named here.
    println!("cargo:rerun-if-changed=src");
    println!("cargo:rerun-if-changed={}", toolchain::ENGINE);
    for base in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        for name in build.var_names(base) {
            println!("cargo:rerun-if-env-changed={name}");
        }
    }

    let is_file = |path: &str| Path::new(path).is_file();
    let flags = build.lookup("CXXFLAGS", &var).unwrap_or_default();
    let jobs = var("NUM_JOBS");
    let engine = Engine {
        build: &build,
        root: &root,
        out_dir: &out_dir,
        flags: &flags,
        jobs: jobs.as_deref(),
    };
    let (cxx, objects) = match build.lookup("CXX", &var) {
        Some(cxx) => engine.compile(Tool::parse(&cxx, &is_file)),
        None if build.msvc => engine.compile(Tool::new("cl.exe")),
        // A clang++ on Windows may well make objects for MSVC.
        None if build.windows => engine.compile(Tool::new("c++")),
        None => engine.compile_with_fallback(),
    };

    let archive = out_dir.join(build.archive_name());
    let _ = std::fs::remove_file(&archive);
    let ar = match build.lookup("AR", &var) {
        Some(ar) => Tool::parse(&ar, &is_file),
        None => toolchain::default_archiver(&build, &cxx),
    };
    let mut cmd = Command::new(&ar.program);
    cmd.args(toolchain::archive_args(&ar, &archive, &objects));
    match cmd.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(&format!(
            "the archiver `{}` failed ({}):\n{cmd:?}\n{}{}",
            ar.program,
            out.status,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) => fail(&format!(
            "cannot run the archiver `{}` ({e}); set AR",
            ar.program
        )),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=flubbox_engine");
    if let Some(stdlib) = build.lookup("CXXSTDLIB", &var) {
        println!("cargo:rustc-link-lib={}", stdlib.trim());
    }
}

struct Engine<'a> {
    build: &'a Build,
    root: &'a Path,
    out_dir: &'a Path,
    flags: &'a str,
    jobs: Option<&'a str>,
}

/// Why a compiler did not build the engine: it could not be started
/// (`missing`), or it failed; `message` says what happened.
struct Failure {
    missing: bool,
    message: String,
}

impl Engine<'_> {
    /// The engine compiled with `cxx`, or the build script ends with its
    /// error.
    fn compile(&self, cxx: Tool) -> (Tool, Vec<PathBuf>) {
        match self.try_compile(&cxx) {
            Ok(objects) => (cxx, objects),
            Err(failure) => fail(&failure.message),
        }
    }

    /// clang++ compiles the engine in about half of g++'s time; when it is
    /// missing or cannot build the engine (say, without a C++ library's
    /// headers), `c++` does.
    fn compile_with_fallback(&self) -> (Tool, Vec<PathBuf>) {
        let clang = Tool::new("clang++");
        match self.try_compile(&clang) {
            Ok(objects) => return (clang, objects),
            Err(Failure { missing: true, .. }) => {}
            Err(Failure { message, .. }) => {
                let first = message.lines().find(|l| toolchain::contains(l, "error"));
                let first = first.unwrap_or("");
                println!("cargo:warning=clang++ cannot build the engine, so c++ builds it instead ({first})");
            }
        }
        self.compile(Tool::new("c++"))
    }

    /// Compiles the units side by side; prints the compiler's warnings
    /// when all of them succeed.
    fn try_compile(&self, cxx: &Tool) -> Result<Vec<PathBuf>, Failure> {
        let ext = if cxx.is_cl(self.build) { "obj" } else { "o" };
        let src = self.root.join("src");
        let mut running = Vec::new();
        let mut objects = Vec::new();
        let units = toolchain::unit_count(self.jobs, cxx);
        for unit in 0..units {
            let object = self.out_dir.join(format!("flubbox_engine_{unit}.{ext}"));
            let parts = toolchain::parts_mask(unit, units);
            let mut cmd = Command::new(&cxx.program);
            cmd.args(toolchain::compile_args(
                cxx, self.build, self.flags, &src, parts, &object,
            ));
            cmd.current_dir(self.root)
                .stdout(Stdio::piped())
                .stderr(Stdio::piped());
            match cmd.spawn() {
                Ok(child) => running.push((cmd, child)),
                Err(e) => {
                    for (_, mut child) in running {
                        let _ = child.wait();
                    }
                    return Err(Failure {
                        missing: true,
                        message: format!(
                            "cannot run the C++ compiler `{}` ({e}); install a C++17 compiler or set CXX",
                            cxx.program
                        ),
                    });
                }
            }
            objects.push(object);
        }
        let mut warnings = String::new();
        let mut failed = String::new();
        for (cmd, child) in running {
            let (ok, status, text) = match child.wait_with_output() {
                Ok(out) => {
                    // cl.exe writes its messages, and the file's name, to stdout.
                    let mut text = String::from_utf8_lossy(&out.stdout).into_owned();
                    text.push_str(&String::from_utf8_lossy(&out.stderr));
                    (out.status.success(), out.status.to_string(), text)
                }
                Err(e) => (false, e.to_string(), String::new()),
            };
            let mut lines = String::new();
            for line in text.lines() {
                if !line.trim().is_empty() && line.trim() != "engine.cc" {
                    lines.push_str(line);
                    lines.push('\n');
                }
            }
            if !ok && failed.is_empty() {
                failed = format!(
                    "the C++ compiler `{}` failed ({status}) building the engine:\n{cmd:?}\n{lines}",
                    cxx.program
                );
            }
            warnings.push_str(&lines);
        }
        if !failed.is_empty() {
            return Err(Failure {
                missing: false,
                message: failed,
            });
        }
        for line in warnings.lines() {
            println!("cargo:warning={line}");
        }
        Ok(objects)
    }
}

fn fail(message: &str) -> ! {
    eprintln!("flubbox-derive: {message}");
    exit(1)
}
