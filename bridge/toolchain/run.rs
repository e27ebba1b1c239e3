//! What the build script does to the machine: reads Cargo's variables,
//! starts the compilers and the archiver, and collects what Cargo is told.
//! The choices are made by the other modules; this one is left out of their
//! tests.

use super::archive::{archive_args, default_archiver};
use super::args::{compile_args, parts_mask, unit_count, ENGINE};
use super::env::{is_set, Build, Flags, Setting, System, OTHER_VARS, TOOL_VARS};
use super::object::check_object;
use super::text::{concat, contains, next_line, trim};
use super::tool::{default_compilers, Tool};
use crate::provide_probe::{self, Provide};
use std::fs::File;
use std::io::ErrorKind;
use std::process::{exit, Child, Command, Stdio};

/// What Cargo says of this build, and what the build is made from.
pub struct Cargo {
    root: String,
    out_dir: String,
    build: Build,
}

impl Cargo {
    /// Reads the variables Cargo sets for a build script.
    pub fn read() -> Cargo {
        let target = cfg("TARGET");
        let build = Build {
            host: cfg("HOST"),
            msvc: cfg("CARGO_CFG_TARGET_ENV") == "msvc",
            windows: cfg("CARGO_CFG_TARGET_OS") == "windows",
            #[cfg(any(windows, flubbox_every_host))]
            crt_static: contains(
                &concat(&[",", &cfg("CARGO_CFG_TARGET_FEATURE"), ","]),
                ",crt-static,",
            ),
            opt_level: cfg("OPT_LEVEL"),
            no_defaults: is_set(var("CRATE_CC_NO_DEFAULTS").as_deref()),
            shell_escaped: var("CC_SHELL_ESCAPED_FLAGS").is_some(),
            #[cfg(any(target_vendor = "apple", flubbox_every_host))]
            macos_min: super::env::macos_min(&target, var("MACOSX_DEPLOYMENT_TARGET").as_deref()),
            target,
        };
        // An Apple host in a build for iOS (Xcode's) has SDKROOT name the
        // iPhoneOS SDK, which the macro, built for macOS, is kept from.
        #[cfg(any(target_vendor = "apple", flubbox_every_host))]
        if build.apple() && super::env::foreign_sdk(var("SDKROOT").as_deref()) {
            std::env::remove_var("SDKROOT");
        }
        Cargo {
            root: required("CARGO_MANIFEST_DIR"),
            out_dir: required("OUT_DIR"),
            build,
        }
    }

    /// What makes Cargo run the build script again: the engine's sources
    /// and the variables the build is made from.
    pub fn rerun_lines(&self) -> String {
        // Cargo checks every file under a directory named here.
        let mut said = String::from("cargo:rerun-if-changed=src\n");
        say(&mut said, "rerun-if-changed=", ENGINE);
        for base in TOOL_VARS {
            for name in &self.build.var_names(base) {
                say(&mut said, "rerun-if-env-changed=", name);
            }
        }
        for name in OTHER_VARS {
            say(&mut said, "rerun-if-env-changed=", name);
        }
        said
    }

    /// Compiles the engine with the compiler the variables name, else the
    /// host's default, and archives it; ends the build script when no
    /// compiler builds it or the archiver fails.
    pub fn build_engine(&self, said: &mut String) {
        let build = &self.build;
        let sys = RealSystem;
        let flags = build.flags("CXXFLAGS", &sys);
        let engine = Engine {
            build,
            src: join(&self.root, "src"),
            root: &self.root,
            out_dir: &self.out_dir,
            flags: match &flags {
                Some(flags) => &flags.words,
                None => &[],
            },
            jobs: var("NUM_JOBS"),
        };
        // With no CXX, the host's compilers in turn (see `default_compilers`):
        // the next when one is missing or cannot build the engine.
        let wrapper = var("RUSTC_WRAPPER");
        let mut msvc_lib = None;
        let chosen = build.lookup("CXX", &sys);
        let defaults = match &chosen {
            None if !build.msvc => default_compilers(build),
            _ => &[],
        };
        let mut cxx = match &chosen {
            Some(cxx) => Tool::parse(&cxx.value, &sys),
            None if build.msvc => msvc_compiler(&build.host, said, &mut msvc_lib),
            None => Tool::new(defaults[0]),
        }
        .through_cache(wrapper.as_deref());
        let origin = Origin {
            compiler: &chosen,
            flags: &flags,
        };
        let mut next = 1;
        loop {
            let failure = match engine.compile(&cxx, &origin, said) {
                Ok(objects) => return self.archive(&cxx, msvc_lib, &objects, said),
                Err(failure) => failure,
            };
            if next >= defaults.len() || matches!(failure.kind, Kind::Fatal) {
                fail(said, &failure.message);
            }
            if matches!(failure.kind, Kind::Failed) {
                let mut first = "";
                let mut rest = failure.message.as_str();
                while !rest.is_empty() {
                    let (line, after) = next_line(rest);
                    if contains(line, "error") {
                        first = line;
                        break;
                    }
                    rest = after;
                }
                let text = concat(&[
                    defaults[next - 1],
                    " cannot build the engine, so ",
                    defaults[next],
                    " builds it instead (",
                    first,
                    ")",
                ]);
                say(said, "warning=", &text);
            }
            cxx = Tool::new(defaults[next]).through_cache(wrapper.as_deref());
            next += 1;
        }
    }

    /// Puts the objects that `cxx` compiled into the archive the macro
    /// links, with the archiver the variables name, else the target's
    /// (`msvc_lib`, when Visual Studio's installation gave one).
    fn archive(&self, cxx: &Tool, msvc_lib: Option<Tool>, objects: &[String], said: &str) {
        let sys = RealSystem;
        let build = &self.build;
        let archive = join(&self.out_dir, build.archive_name());
        let _ = std::fs::remove_file(&archive);
        let ar = match build.lookup("AR", &sys) {
            Some(ar) => Tool::parse(&ar.value, &sys),
            None => default_archiver(build, cxx, msvc_lib, &sys),
        };
        let args = archive_args(&ar, &archive, objects);
        let log = join(&self.out_dir, "flubbox_engine_archive.log");
        let (out, err) = match log_file(&log) {
            Ok(streams) => streams,
            Err(message) => fail(said, &message),
        };
        let mut child = match start(&ar, &args, &self.root, out, err) {
            Ok(child) => child,
            Err(e) => {
                let e = e.to_string();
                let text = concat(&[
                    "cannot run the archiver `",
                    &ar.program,
                    "` (",
                    &e,
                    "); set AR",
                ]);
                fail(said, &text);
            }
        };
        let (ok, status, text) = finish(&mut child, &log);
        if !ok {
            let command = shown(&self.root, &ar.program, &args);
            let head = concat(&["the archiver `", &ar.program, "` failed (", &status, "):\n"]);
            fail(said, &concat(&[&head, &command, &text]));
        }
    }

    /// Starts the compiler on the probe of the `provide` API
    /// (`provide_probe.rs`) in the package's directory, as the engine's
    /// compilers, its output in a file; none when it cannot be asked.
    // Without `?`, whose generic code would be compiled into the script.
    #[allow(clippy::question_mark)]
    pub fn start_probe(&self) -> Option<Child> {
        let mut cmd = match provide_probe::command(&self.out_dir, "bridge/probe.rs", "flubbox_derive") {
            Some(cmd) => cmd,
            None => return None,
        };
        let (out, err) = match log_file(&join(&self.out_dir, PROBE_LOG)) {
            Ok(streams) => streams,
            Err(_) => return None,
        };
        cmd.current_dir(self.root.as_str())
            .stdout(out)
            .stderr(err)
            .spawn()
            .ok()
    }

    /// Waits for the probe that `start_probe` started, and reads its answer.
    pub fn finish_probe(&self, probe: Option<Child>) -> Provide {
        let mut child = match probe {
            Some(child) => child,
            None => return Provide::Nowhere,
        };
        let (ok, _, messages) = finish(&mut child, &join(&self.out_dir, PROBE_LOG));
        provide_probe::answer(ok, contains(&messages, provide_probe::CLOSED_CHANNEL))
    }

    /// Tells Cargo to link the archive (and a C++ library, when
    /// `CXXSTDLIB` names one).
    pub fn link_lines(&self, said: &mut String) {
        say(said, "rustc-link-search=native=", &self.out_dir);
        said.push_str("cargo:rustc-link-lib=static=flubbox_engine\n");
        if let Some(stdlib) = self.build.lookup("CXXSTDLIB", &RealSystem) {
            say(said, "rustc-link-lib=", trim(&stdlib.value));
        }
    }
}

/// The file of the probe's output, in `OUT_DIR`.
const PROBE_LOG: &str = "flubbox_provide_probe.log";

/// The machine the build script runs on.
struct RealSystem;

impl System for RealSystem {
    fn var(&self, name: &str) -> Option<String> {
        var(name)
    }

    fn is_file(&self, path: &str) -> bool {
        std::path::Path::new(path).is_file()
    }

    #[cfg(any(windows, flubbox_every_host))]
    fn read(&self, path: &str) -> Option<String> {
        std::fs::read_to_string(path).ok()
    }

    #[cfg(any(windows, flubbox_every_host))]
    fn list(&self, dir: &str) -> Vec<String> {
        let mut names = Vec::new();
        if let Ok(entries) = std::fs::read_dir(dir) {
            for entry in entries {
                let name = match entry {
                    Ok(entry) => entry.file_name(),
                    Err(_) => continue,
                };
                if let Ok(name) = name.into_string() {
                    names.push(name);
                }
            }
        }
        names
    }

    #[cfg(any(windows, flubbox_every_host))]
    fn run(&self, program: &str, args: &[&str]) -> Option<String> {
        use super::text::push_all;
        let mut words = Vec::new();
        push_all(&mut words, args);
        let out = match start(
            &Tool::new(program),
            &words,
            ".",
            Stdio::piped(),
            Stdio::piped(),
        ) {
            Ok(child) => child.wait_with_output(),
            Err(e) => Err(e),
        };
        match out {
            Ok(out) if out.status.success() => {
                Some(String::from_utf8_lossy(&out.stdout).into_owned())
            }
            _ => None,
        }
    }
}

/// cl.exe for a build with no `CXX` on an MSVC host: that of a Developer
/// prompt, else that of a Visual Studio installation, whose lib.exe goes to
/// `lib` (see `msvc.rs`); else the build ends with what to install.
#[cfg(any(windows, flubbox_every_host))]
fn msvc_compiler(host: &str, said: &str, lib: &mut Option<Tool>) -> Tool {
    use super::msvc::{find_msvc, MsvcLookup};
    match find_msvc(host, std::path::MAIN_SEPARATOR_STR, &RealSystem) {
        MsvcLookup::FromPath(cl) => Tool::new(&cl),
        MsvcLookup::Found(found) => {
            let mut cl = Tool::new(&found.cl);
            cl.path = Some(found.path.clone());
            let mut archiver = Tool::new(&found.lib);
            archiver.path = Some(found.path);
            *lib = Some(archiver);
            cl
        }
        MsvcLookup::Missing(why) => fail(said, &why),
    }
}

/// Elsewhere, an MSVC target is not the host's, and so not the target of
/// a build script (which Cargo runs where it was built): the cl.exe of
/// `PATH`, should it be one all the same.
#[cfg(not(any(windows, flubbox_every_host)))]
fn msvc_compiler(_host: &str, _said: &str, _lib: &mut Option<Tool>) -> Tool {
    Tool::new("cl.exe")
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

/// Starts `tool`'s program with `args` in `dir`, with the tool's `PATH`,
/// its output to `out` and `err`.
fn start(
    tool: &Tool,
    args: &[String],
    dir: &str,
    out: Stdio,
    err: Stdio,
) -> std::io::Result<Child> {
    let mut cmd = Command::new(tool.program.as_str());
    for arg in args {
        cmd.arg(arg);
    }
    if let Some(path) = &tool.path {
        cmd.env("PATH", path.as_str());
    }
    cmd.current_dir(dir).stdout(out).stderr(err).spawn()
}

/// The output streams of a program, both to the file `log`; else what
/// keeps it from being written.
fn log_file(log: &str) -> Result<(Stdio, Stdio), String> {
    let opened = match File::create(log) {
        Ok(out) => match out.try_clone() {
            Ok(err) => return Ok((Stdio::from(out), Stdio::from(err))),
            Err(e) => e,
        },
        Err(e) => e,
    };
    let e = opened.to_string();
    Err(concat(&["cannot write ", log, ": ", &e]))
}

/// Waits for a program that `start` ran with its output in `log`: whether
/// it succeeded, its exit status, and what it wrote.
fn finish(child: &mut Child, log: &str) -> (bool, String, String) {
    let (ok, status) = match child.wait() {
        Ok(status) => (status.success(), status.to_string()),
        Err(e) => (false, e.to_string()),
    };
    let text = match std::fs::read(log) {
        Ok(bytes) => String::from_utf8_lossy(&bytes).into_owned(),
        Err(e) => e.to_string(),
    };
    (ok, status, text)
}

/// Ends the compilers that were started: killed, waited for.
fn stop(children: &mut [Child]) {
    for child in children {
        let _ = child.kill();
        let _ = child.wait();
    }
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
    flags: &'a [String],
    jobs: Option<String>,
}

/// Where the compiler and its flags came from: the variables that set
/// them, for the message about objects that are not for the host.
struct Origin<'a> {
    compiler: &'a Option<Setting>,
    flags: &'a Option<Flags>,
}

enum Kind {
    /// The compiler could not be found.
    Missing,
    /// It failed.
    Failed,
    /// Something that another compiler would not mend: a compiler that
    /// cannot be started for another reason than not being there, or
    /// objects that are not native code for the host.
    Fatal,
}

/// Why a compiler did not build the engine; `message` says what happened.
struct Failure {
    kind: Kind,
    message: String,
}

impl Engine<'_> {
    /// Compiles the units with `cxx` side by side and checks the objects;
    /// adds the compiler's warnings to `said` when all of them succeed.
    // Without `?` and `unwrap_or_default`, whose generic code would be
    // compiled into the script.
    #[allow(clippy::question_mark, clippy::manual_unwrap_or_default)]
    fn compile(
        &self,
        cxx: &Tool,
        origin: &Origin,
        said: &mut String,
    ) -> Result<Vec<String>, Failure> {
        let units = unit_count(self.jobs.as_deref(), cxx);
        let compiled = self.compile_units(cxx, units, said);
        let objects = match compiled {
            Ok(objects) => objects,
            Err(failure) => return Err(failure),
        };
        for object in &objects {
            let bytes = match std::fs::read(object.as_str()) {
                Ok(bytes) => bytes,
                Err(_) => Vec::new(),
            };
            if let Err(what) = check_object(&bytes, &self.build.host) {
                return Err(Failure {
                    kind: Kind::Fatal,
                    message: self.not_native(object, &what, cxx, origin, ""),
                });
            }
            #[cfg(any(target_vendor = "apple", flubbox_every_host))]
            if let Err(what) = super::object::check_platform(&bytes, &self.build.host) {
                let mut remedy = String::new();
                for name in super::env::OTHER_PLATFORM_VARS {
                    if let Some(value) = var(name) {
                        remedy = concat(&[
                            ". The compiler takes the platform from ",
                            name,
                            " (`",
                            &value,
                            "`) when it is not told macOS's version (CRATE_CC_NO_DEFAULTS leaves that out): unset it for this build",
                        ]);
                        break;
                    }
                }
                if remedy.is_empty() {
                    remedy
                        .push_str(". Set HOST_CXXFLAGS to build for macOS (-mmacosx-version-min)");
                }
                let message = self.not_native(object, &what, cxx, origin, &remedy);
                return Err(Failure {
                    kind: Kind::Fatal,
                    message,
                });
            }
        }
        Ok(objects)
    }

    /// The message about an object that is not native code for the host,
    /// with `remedy` (else how to set a compiler for the host).
    fn not_native(
        &self,
        object: &str,
        what: &str,
        cxx: &Tool,
        origin: &Origin,
        remedy: &str,
    ) -> String {
        let (from, compiler) = match origin.compiler {
            Some(set) => ("from ", set.name.as_str()),
            None => ("the default", ""),
        };
        let (flags_of, names, open, value, close) = match origin.flags {
            Some(set) => (
                " with the flags of ",
                set.names.as_str(),
                " (`",
                trim(&set.value),
                "`)",
            ),
            None => (" with no flags of CXXFLAGS", "", "", "", ""),
        };
        let (remedy, host, rest) = if remedy.is_empty() {
            (
                ". Set HOST_CXX and HOST_CXXFLAGS to a compiler and flags for this host (",
                self.build.host.as_str(),
                "); flags for another machine belong in TARGET_CXXFLAGS or CXXFLAGS_<target>, which the host's build does not read",
            )
        } else {
            (remedy, "", "")
        };
        concat(&[
            "the engine's object ",
            object,
            " is ",
            what,
            ", which the macro cannot be linked with. It was compiled by `",
            &cxx.program,
            "` (",
            from,
            compiler,
            ")",
            flags_of,
            names,
            open,
            value,
            close,
            remedy,
            host,
            rest,
        ])
    }

    /// Compiles the engine in `units` units side by side, each compiler's
    /// output in a file (so that none waits on a full pipe).
    fn compile_units(
        &self,
        cxx: &Tool,
        units: u32,
        said: &mut String,
    ) -> Result<Vec<String>, Failure> {
        let ext = if cxx.is_cl(self.build) { ".obj" } else { ".o" };
        let mut running = Vec::new();
        let mut objects = Vec::new();
        for unit in 0..units {
            let object = self.unit_file(unit, ext);
            let args = self.unit_args(cxx, unit, units, &object);
            match self.start_unit(cxx, &args, &self.unit_file(unit, ".log"), unit, units) {
                Ok(child) => running.push(child),
                Err(failure) => {
                    stop(&mut running);
                    return Err(failure);
                }
            }
            objects.push(object);
        }
        // What the compilers wrote, as Cargo's warnings, told once all succeed.
        let mut warnings = String::new();
        let mut failure = String::new();
        for unit in 0..units {
            let at = unit as usize;
            let (ok, status, text) = finish(&mut running[at], &self.unit_file(unit, ".log"));
            let mut lines = String::new();
            let mut rest = text.as_str();
            while !rest.is_empty() {
                let (line, after) = next_line(rest);
                let trimmed = trim(line);
                // cl.exe prints the file's name.
                if !trimmed.is_empty() && trimmed != "engine.cc" {
                    lines.push_str(line);
                    lines.push('\n');
                    say(&mut warnings, "warning=", line);
                }
                rest = after;
            }
            if !ok && failure.is_empty() {
                failure = concat(&[
                    "the C++ compiler `",
                    &cxx.program,
                    "` failed (",
                    &status,
                    ") building the engine:\n",
                    &shown(
                        self.root,
                        &cxx.program,
                        &self.unit_args(cxx, unit, units, &objects[at]),
                    ),
                    &lines,
                ]);
            }
        }
        if !failure.is_empty() {
            return Err(Failure {
                kind: Kind::Failed,
                message: failure,
            });
        }
        said.push_str(&warnings);
        Ok(objects)
    }

    /// The file of unit `unit` with the extension `ext`, in `OUT_DIR`.
    fn unit_file(&self, unit: u32, ext: &str) -> String {
        join(
            self.out_dir,
            &concat(&["flubbox_engine_", &unit.to_string(), ext]),
        )
    }

    /// The compiler's arguments for unit `unit` of `units`, into `object`.
    fn unit_args(&self, cxx: &Tool, unit: u32, units: u32, object: &str) -> Vec<String> {
        let parts = parts_mask(unit, units);
        compile_args(cxx, self.build, self.flags, &self.src, parts, object)
    }

    /// Starts one unit's compiler, its output to the file `log`.
    fn start_unit(
        &self,
        cxx: &Tool,
        args: &[String],
        log: &str,
        unit: u32,
        units: u32,
    ) -> Result<Child, Failure> {
        let started = match log_file(log) {
            Ok((out, err)) => start(cxx, args, self.root, out, err),
            Err(message) => {
                return Err(Failure {
                    kind: Kind::Fatal,
                    message,
                })
            }
        };
        match started {
            Ok(child) => Ok(child),
            Err(e) => {
                let missing = e.kind() == ErrorKind::NotFound;
                let e = e.to_string();
                let message = if missing {
                    concat(&[
                        "cannot run the C++ compiler `",
                        &cxx.program,
                        "` (",
                        &e,
                        "); install a C++17 compiler or set CXX",
                    ])
                } else {
                    concat(&[
                        "cannot start the C++ compiler `",
                        &cxx.program,
                        "` for unit ",
                        &(unit + 1).to_string(),
                        " of ",
                        &units.to_string(),
                        " of the engine: ",
                        &e,
                    ])
                };
                let kind = if missing { Kind::Missing } else { Kind::Fatal };
                Err(Failure { kind, message })
            }
        }
    }
}
