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
//! in 1, 2, 4 or 8 units side by side (child processes, waited for in turn),
//! by the jobs Cargo allows (clang++ in at most 4).
//!
//! Every clean build compiles this script before anything of the engine can
//! start, so, like `toolchain.rs`, it keeps to few non-generic functions:
//! what it tells Cargo is collected in one `String` and printed once, and
//! every program is started from `start`.

mod toolchain;

use std::mem::ManuallyDrop;
use std::process::{exit, Child, Command, Stdio};
use toolchain::{concat, Build, Tool};

fn main() {
    let root = required("CARGO_MANIFEST_DIR");
    let out_dir = required("OUT_DIR");
    let build = Build {
        target: cfg("TARGET"),
        host: cfg("HOST"),
        msvc: cfg("CARGO_CFG_TARGET_ENV") == "msvc",
        windows: cfg("CARGO_CFG_TARGET_OS") == "windows",
        crt_static: toolchain::contains(
            &concat(&[",", &cfg("CARGO_CFG_TARGET_FEATURE"), ","]),
            ",crt-static,",
        ),
        opt_level: cfg("OPT_LEVEL"),
    };
    // What Cargo is told, printed at the end (or before the error).
    // Cargo checks every file under a directory named here.
    let mut said = String::from("cargo:rerun-if-changed=src\n");
    say(&mut said, "rerun-if-changed=", toolchain::ENGINE);
    for base in &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        for name in &build.var_names(base) {
            say(&mut said, "rerun-if-env-changed=", name);
        }
    }

    let engine = Engine {
        build: &build,
        src: join(&root, "src"),
        root: &root,
        out_dir: &out_dir,
        flags: build.lookup("CXXFLAGS", &var).unwrap_or_default(),
        jobs: var("NUM_JOBS"),
    };
    // clang++ compiles the engine in about half of g++'s time; when it is
    // missing or cannot build the engine (say, without a C++ library's
    // headers), `c++` does.
    let mut fallback = false;
    let mut cxx = match build.lookup("CXX", &var) {
        Some(cxx) => Tool::parse(&cxx, &is_file),
        None if build.msvc => Tool::new("cl.exe"),
        // A clang++ on Windows may well make objects for MSVC.
        None if build.windows => Tool::new("c++"),
        None => {
            fallback = true;
            Tool::new("clang++")
        }
    };
    let mut compiled = engine.compile(&cxx, &mut said);
    if fallback {
        if let Err(failure) = &compiled {
            if !failure.missing {
                let mut first = "";
                let mut rest = failure.message.as_str();
                while !rest.is_empty() {
                    let (line, after) = toolchain::next_line(rest);
                    if toolchain::contains(line, "error") {
                        first = line;
                        break;
                    }
                    rest = after;
                }
                let text = concat(&[
                    "clang++ cannot build the engine, so c++ builds it instead (",
                    first,
                    ")",
                ]);
                say(&mut said, "warning=", &text);
            }
            cxx = Tool::new("c++");
            compiled = engine.compile(&cxx, &mut said);
        }
    }
    let objects = match compiled {
        Ok(objects) => objects,
        Err(failure) => fail(&said, &failure.message),
    };

    let archive = join(&out_dir, build.archive_name());
    let _ = std::fs::remove_file(&archive);
    let ar = match build.lookup("AR", &var) {
        Some(ar) => Tool::parse(&ar, &is_file),
        None => toolchain::default_archiver(&build, &cxx),
    };
    let args = toolchain::archive_args(&ar, &archive, &objects);
    let archived = match start(&ar.program, &args, &root) {
        Ok(child) => child.wait_with_output(),
        Err(e) => Err(e),
    };
    match archived {
        Ok(out) if out.status.success() => {}
        Ok(out) => {
            let mut text = shown(&root, &ar.program, &args);
            text.push_str(&String::from_utf8_lossy(&out.stdout));
            text.push_str(&String::from_utf8_lossy(&out.stderr));
            let status = out.status.to_string();
            let head = concat(&["the archiver `", &ar.program, "` failed (", &status, "):\n"]);
            fail(&said, &concat(&[&head, &text]));
        }
        Err(e) => {
            let e = e.to_string();
            let text = concat(&[
                "cannot run the archiver `",
                &ar.program,
                "` (",
                &e,
                "); set AR",
            ]);
            fail(&said, &text);
        }
    }

    say(&mut said, "rustc-link-search=native=", &out_dir);
    said.push_str("cargo:rustc-link-lib=static=flubbox_engine\n");
    if let Some(stdlib) = build.lookup("CXXSTDLIB", &var) {
        say(&mut said, "rustc-link-lib=", toolchain::trim(&stdlib));
    }
    print!("{said}");
}

/// The variable `name`, when it is set (and Unicode).
fn var(name: &str) -> Option<String> {
    std::env::var(name).ok()
}

/// The variable `name`, or nothing.
fn cfg(name: &str) -> String {
    var(name).unwrap_or_default()
}

/// The variable `name`, which Cargo always sets.
fn required(name: &str) -> String {
    match var(name) {
        Some(value) => value,
        None => fail(
            "",
            &concat(&[
                name,
                " is not set (or not Unicode): run the build script through Cargo",
            ]),
        ),
    }
}

fn is_file(path: &str) -> bool {
    std::path::Path::new(path).is_file()
}

/// `dir`/`name`, with the platform's separator.
fn join(dir: &str, name: &str) -> String {
    let mut path = String::from(dir);
    let last = dir.as_bytes().last().copied();
    if last != Some(b'/') && last != Some(std::path::MAIN_SEPARATOR as u8) {
        path.push(std::path::MAIN_SEPARATOR);
    }
    path.push_str(name);
    path
}

/// Adds the instruction `cargo:{key}{value}` to `said`.
fn say(said: &mut String, key: &str, value: &str) {
    said.push_str("cargo:");
    said.push_str(key);
    said.push_str(value);
    said.push('\n');
}

/// Starts `program` with `args` in `dir`, its output piped.
fn start(program: &str, args: &[String], dir: &str) -> std::io::Result<Child> {
    // Never dropped: the few commands of a build leak a few kilobytes until
    // the script ends, where dropping one compiles the drop code of its
    // environment map into the script (a twentieth of its compile time).
    let mut cmd = ManuallyDrop::new(Command::new(program));
    for arg in args {
        cmd.arg(arg);
    }
    cmd.current_dir(dir)
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
}

/// The command line as `start` runs it in `dir`, quoted, and a line break.
fn shown(dir: &str, program: &str, args: &[String]) -> String {
    let mut line = concat(&["cd \"", dir, "\" && \"", program, "\""]);
    for arg in args {
        line.push_str(" \"");
        line.push_str(arg);
        line.push('"');
    }
    line.push('\n');
    line
}

/// Prints what was said to Cargo so far and `message`, and ends the build
/// script with an error.
fn fail(said: &str, message: &str) -> ! {
    print!("{said}");
    eprintln!("flubbox-derive: {message}");
    exit(1)
}

struct Engine<'a> {
    build: &'a Build,
    root: &'a str,
    src: String,
    out_dir: &'a str,
    flags: String,
    jobs: Option<String>,
}

/// Why a compiler did not build the engine: it could not be started
/// (`missing`), or it failed; `message` says what happened.
struct Failure {
    missing: bool,
    message: String,
}

impl Engine<'_> {
    /// Compiles the units with `cxx` side by side, and the objects; adds
    /// the compiler's warnings to `said` when all of them succeed.
    fn compile(&self, cxx: &Tool, said: &mut String) -> Result<Vec<String>, Failure> {
        let ext = if cxx.is_cl(self.build) { ".obj" } else { ".o" };
        let units = toolchain::unit_count(self.jobs.as_deref(), cxx);
        let mut running = Vec::new();
        let mut objects = Vec::new();
        let mut commands = Vec::new();
        for unit in 0..units {
            let name = concat(&["flubbox_engine_", &toolchain::decimal(unit), ext]);
            let object = join(self.out_dir, &name);
            let parts = toolchain::parts_mask(unit, units);
            let args =
                toolchain::compile_args(cxx, self.build, &self.flags, &self.src, parts, &object);
            match start(&cxx.program, &args, self.root) {
                Ok(child) => running.push(child),
                Err(e) => {
                    for child in &mut running {
                        let _ = child.wait();
                    }
                    let e = e.to_string();
                    let message = concat(&[
                        "cannot run the C++ compiler `",
                        &cxx.program,
                        "` (",
                        &e,
                        "); install a C++17 compiler or set CXX",
                    ]);
                    return Err(Failure {
                        missing: true,
                        message,
                    });
                }
            }
            commands.push(shown(self.root, &cxx.program, &args));
            objects.push(object);
        }
        let mut warnings = String::new();
        let mut failed = String::new();
        for (unit, child) in running.into_iter().enumerate() {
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
            let mut rest = text.as_str();
            while !rest.is_empty() {
                let (line, after) = toolchain::next_line(rest);
                let trimmed = toolchain::trim(line);
                if !trimmed.is_empty() && trimmed != "engine.cc" {
                    lines.push_str(line);
                    lines.push('\n');
                }
                rest = after;
            }
            if !ok && failed.is_empty() {
                failed = concat(&[
                    "the C++ compiler `",
                    &cxx.program,
                    "` failed (",
                    &status,
                    ") building the engine:\n",
                    &commands[unit],
                    &lines,
                ]);
            }
            warnings.push_str(&lines);
        }
        if !failed.is_empty() {
            return Err(Failure {
                missing: false,
                message: failed,
            });
        }
        let mut rest = warnings.as_str();
        while !rest.is_empty() {
            let (line, after) = toolchain::next_line(rest);
            say(said, "warning=", line);
            rest = after;
        }
        Ok(objects)
    }
}
