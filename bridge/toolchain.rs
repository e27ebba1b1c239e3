//! The command lines of the engine's build: which compiler, archiver and
//! flags the build script runs, read from the variables Rust users already
//! set for C++ builds; where Visual Studio keeps its compiler; what the
//! objects are made for.
//! Kept apart from `build.rs` so that they can be tested (the
//! `build_commands` test target), and free of side effects: the build
//! script does the reading, printing and running, through `System`.
//!
//! Every build of the macro compiles this file first, so it is written to
//! compile quickly: plain loops over bytes and `String`s, no generic
//! helpers, closures or iterator adapters (each is compiled anew for its
//! types), and command lines as `String`s (the paths come from UTF-8
//! variables). std's searchers and splitters in their place cost the
//! script's compile a fifth more instructions and CPU time.
//!
//! A build script runs on the host it was built for, and a proc macro's
//! target is that host, so what only another host needs is left out of it:
//! the MSVC lookup and lib.exe (Windows), Apple's flags (Apple's systems).
//! That takes 115 million instructions off the compile (rustc's, measured
//! on Linux; 655 million are left, `fn main() {}` takes 33). The tests
//! (`cfg(test)`) and the build script built with `--cfg
//! flubbox_every_host` (scripts/test-all.sh, which runs it for every host
//! on one machine) keep all of it, each part chosen by the variables Cargo
//! sets, as on that host.

// Cargo does not know `flubbox_every_host`.
#![allow(unexpected_cfgs)]

/// The file that includes the engine's sources, relative to the package.
pub const ENGINE: &str = "bridge/engine.cc";

/// Flags of every GNU-style build, before the optimisation level.
const GNU_FLAGS: &[&str] = &[
    "-std=c++17",
    "-fno-exceptions",
    "-fno-rtti",
    // The engine's own check of its output records is left out: `decode` in
    // flubbox-codec checks what it needs of each record it turns into a
    // token (kind, delimiter, text in range and UTF-8, punctuation, literal
    // syntax, span and origin ids in range, a copy equal to its origin, group
    // ends within their parent), so nothing malformed reaches the compiler.
    "-DFB_CALLER_CHECKS_OUTPUT",
    "-fvisibility=hidden",
];

/// The same for cl.exe and clang-cl (no symbol leaves a DLL unless it is
/// exported, so nothing stands for `-fvisibility=hidden`).
const MSVC_FLAGS: &[&str] = &[
    "/nologo",
    "/TP",
    "/EHs-c-",
    "/GR-",
    "/DFB_CALLER_CHECKS_OUTPUT",
];

/// Compiler caches and distributors that take the compiler as their first
/// argument.
const LAUNCHERS: &[&str] = &[
    "ccache",
    "sccache",
    "distcc",
    "icecc",
    "cachepot",
    "buildcache",
];

/// The compiler caches that a `RUSTC_WRAPPER` may name and that cache C++
/// compiles too, so that they launch the engine's compiler as well.
const CACHES: &[&str] = &["sccache", "cachepot", "buildcache"];

/// Names of GNU-style drivers: a compiler whose name holds one of them
/// takes GNU flags even for an MSVC target.
const GNU_DRIVERS: &[&str] = &["gcc", "g++", "clang", "c++", "icpx", "icpc"];

/// What the build script reads of the machine: variables, files and the
/// output of a program (these two for the MSVC lookup only). The build
/// script's implementation is the real one; tests give a made-up machine.
pub trait System {
    /// The variable `name`, when it is set (and Unicode).
    fn var(&self, name: &str) -> Option<String>;
    fn is_file(&self, path: &str) -> bool;
    /// The file's text, when it can be read (and is UTF-8).
    #[cfg(any(windows, test, flubbox_every_host))]
    fn read(&self, path: &str) -> Option<String>;
    /// What `program` with `args` prints on stdout, when it succeeds.
    #[cfg(any(windows, test, flubbox_every_host))]
    fn run(&self, program: &str, args: &[&str]) -> Option<String>;
}

/// What Cargo says of the build.
pub struct Build {
    pub target: String,
    pub host: String,
    /// `CARGO_CFG_TARGET_ENV` is `msvc`.
    pub msvc: bool,
    /// `CARGO_CFG_TARGET_OS` is `windows`.
    pub windows: bool,
    /// `CARGO_CFG_TARGET_FEATURE` holds `crt-static`.
    pub crt_static: bool,
    /// `OPT_LEVEL`.
    pub opt_level: String,
    /// `CRATE_CC_NO_DEFAULTS` is set: only the flags that the engine needs
    /// to compile and link, none of the optimisation, code model and target
    /// flags the build would choose.
    pub no_defaults: bool,
    /// The macOS version the objects are made for (Apple hosts): what
    /// rustc links the macro for.
    #[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
    pub macos_min: String,
}

/// A variable that is set, and its value.
pub struct Setting {
    pub name: String,
    pub value: String,
}

impl Build {
    /// The variables that set the tool `base` (`CXX`, `CXXFLAGS`, `AR`, ...),
    /// the first set one winning: `CXX_<target>`, `CXX_<target with
    /// underscores>`, `HOST_CXX` (`TARGET_CXX` when cross-compiling), `CXX`.
    pub fn var_names(&self, base: &str) -> [String; 4] {
        let kind = if self.target == self.host {
            "HOST_"
        } else {
            "TARGET_"
        };
        let mut underscored = concat(&[base, "_"]);
        for c in self.target.chars() {
            underscored.push(if c == '-' { '_' } else { c });
        }
        [
            concat(&[base, "_", &self.target]),
            underscored,
            concat(&[kind, base]),
            base.to_owned(),
        ]
    }

    /// The first of `var_names(base)` that is set and not blank.
    pub fn lookup(&self, base: &str, sys: &dyn System) -> Option<Setting> {
        for name in &self.var_names(base) {
            if let Some(value) = sys.var(name) {
                if !trim(&value).is_empty() {
                    let name = name.clone();
                    return Some(Setting { name, value });
                }
            }
        }
        None
    }

    /// The flags of every one of `var_names(base)` that is set, as the
    /// `cc` crate combines them: the least specific first (`CXXFLAGS`,
    /// `HOST_CXXFLAGS`, then the target's two), so that a later flag wins.
    /// The setting's name lists the variables, for messages.
    pub fn flags(&self, base: &str, sys: &dyn System) -> Option<Setting> {
        let names = self.var_names(base);
        let mut found: Option<Setting> = None;
        let mut at = names.len();
        while at > 0 {
            at -= 1;
            let value = match sys.var(&names[at]) {
                Some(value) if !trim(&value).is_empty() => value,
                _ => continue,
            };
            match &mut found {
                None => {
                    found = Some(Setting {
                        name: names[at].clone(),
                        value,
                    })
                }
                Some(all) => {
                    all.name.push_str(" and ");
                    all.name.push_str(&names[at]);
                    all.value.push(' ');
                    all.value.push_str(&value);
                }
            }
        }
        found
    }

    /// The name of the archive the target's linker looks for.
    pub fn archive_name(&self) -> &'static str {
        if self.msvc {
            "flubbox_engine.lib"
        } else {
            "libflubbox_engine.a"
        }
    }

    #[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
    fn apple(&self) -> bool {
        contains(&self.target, "-apple-")
    }
}

/// The macOS version rustc links for: `MACOSX_DEPLOYMENT_TARGET`, else its
/// default for the architecture (11.0 for Apple silicon, 10.12 before).
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
pub fn macos_min(target: &str, deployment_target: Option<&str>) -> String {
    if let Some(version) = deployment_target {
        if !trim(version).is_empty() {
            return trim(version).to_owned();
        }
    }
    if arch(target) == "aarch64" {
        "11.0"
    } else {
        "10.12"
    }
    .to_owned()
}

/// A compiler or archiver as a variable names it: a program and the words
/// that follow it (a launcher's compiler, flags).
pub struct Tool {
    pub program: String,
    pub args: Vec<String>,
    /// The `PATH` it runs with, when not the build script's own (the tools'
    /// folder of Visual Studio first).
    pub path: Option<String>,
}

impl Tool {
    /// Splits `value` on whitespace, unless the whole of it names a file
    /// (a path with spaces in it).
    pub fn parse(value: &str, sys: &dyn System) -> Tool {
        let value = trim(value);
        let (program, rest) = next_word(value);
        if !trim(rest).is_empty() && sys.is_file(value) {
            return Tool::new(value);
        }
        let mut tool = Tool::new(program);
        push_words(&mut tool.args, rest);
        tool
    }

    pub fn new(program: &str) -> Tool {
        Tool {
            program: program.to_owned(),
            args: Vec::new(),
            path: None,
        }
    }

    /// The tool run through the compiler cache that `RUSTC_WRAPPER` names,
    /// when it names one and the tool has no launcher of its own.
    pub fn through_cache(self, rustc_wrapper: Option<&str>) -> Tool {
        let wrapper = trim(rustc_wrapper.unwrap_or(""));
        if wrapper.is_empty() || !is_one_of(&stem(wrapper), CACHES) || self.launcher() {
            return self;
        }
        // Without `Vec::insert`, whose generic code would be compiled in.
        let mut args = Vec::new();
        args.push(self.program);
        for arg in &self.args {
            args.push(arg.clone());
        }
        Tool {
            program: wrapper.to_owned(),
            args,
            path: self.path,
        }
    }

    /// Whether the program is a launcher, the compiler the word after it.
    fn launcher(&self) -> bool {
        !self.args.is_empty() && is_one_of(&stem(&self.program), LAUNCHERS)
    }

    /// The compiler's file name without `.exe`, in lower case: the word
    /// after a launcher, else the program.
    fn compiler_name(&self) -> String {
        if self.launcher() {
            return stem(&self.args[0]);
        }
        stem(&self.program)
    }

    /// Whether the compiler takes cl.exe's flags: cl and clang-cl by name,
    /// any other compiler of an MSVC target whose name is not that of a
    /// GNU-style driver.
    pub fn is_cl(&self, build: &Build) -> bool {
        let name = self.compiler_name();
        if name == "cl" || name.starts_with("clang-cl") {
            return true;
        }
        if !build.msvc {
            return false;
        }
        for driver in GNU_DRIVERS {
            if contains(&name, driver) {
                return false;
            }
        }
        true
    }
}

/// Whether `text` holds `part` (without the generic searchers of `str`,
/// which would double the build script's compile time).
pub fn contains(text: &str, part: &str) -> bool {
    find(text.as_bytes(), part.as_bytes()).is_some()
}

/// Where `part` first starts in `text`.
fn find(text: &[u8], part: &[u8]) -> Option<usize> {
    let first = match part.first() {
        Some(&b) => b,
        None => return Some(0),
    };
    let mut at = 0;
    while at + part.len() <= text.len() {
        if text[at] == first && &text[at..at + part.len()] == part {
            return Some(at);
        }
        at += 1;
    }
    None
}

/// Whether `word` is one of `words`.
fn is_one_of(word: &str, words: &[&str]) -> bool {
    for w in words {
        if word == *w {
            return true;
        }
    }
    false
}

/// The pieces, one after another.
pub fn concat(pieces: &[&str]) -> String {
    let mut out = String::new();
    for piece in pieces {
        out.push_str(piece);
    }
    out
}

/// `text` without the whitespace it starts or ends with.
pub fn trim(text: &str) -> &str {
    let mut start = text.len();
    let mut end = 0;
    let mut at = 0;
    for c in text.chars() {
        let next = at + c.len_utf8();
        if !c.is_whitespace() {
            if start > at {
                start = at;
            }
            end = next;
        }
        at = next;
    }
    if start < end {
        &text[start..end]
    } else {
        ""
    }
}

/// The first word of `text` (words are split on whitespace), and the text
/// after it.
fn next_word(text: &str) -> (&str, &str) {
    let mut start = None;
    let mut at = 0;
    for c in text.chars() {
        let space = c.is_whitespace();
        match start {
            None if !space => start = Some(at),
            Some(start) if space => return (&text[start..at], &text[at..]),
            _ => {}
        }
        at += c.len_utf8();
    }
    match start {
        Some(start) => (&text[start..], ""),
        None => ("", ""),
    }
}

/// Appends the words of `text` to `out`.
fn push_words(out: &mut Vec<String>, text: &str) {
    let mut rest = text;
    loop {
        let (word, after) = next_word(rest);
        if word.is_empty() {
            return;
        }
        out.push(word.to_owned());
        rest = after;
    }
}

/// The first line of `text`, without its `\n` or `\r\n`, and the text
/// after it (as `str::lines` splits, without its generic searcher).
pub fn next_line(text: &str) -> (&str, &str) {
    let bytes = text.as_bytes();
    let mut end = 0;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    if end == bytes.len() {
        return (text, "");
    }
    let rest = &text[end + 1..];
    if end > 0 && bytes[end - 1] == b'\r' {
        end -= 1;
    }
    (&text[..end], rest)
}

/// The first line of `text` that is not blank, trimmed.
#[cfg(any(windows, test, flubbox_every_host))]
fn first_line(text: &str) -> &str {
    let mut rest = text;
    while !rest.is_empty() {
        let (line, after) = next_line(rest);
        if !trim(line).is_empty() {
            return trim(line);
        }
        rest = after;
    }
    ""
}

/// `path`'s file name, without `.exe`, in lower case.
fn stem(path: &str) -> String {
    let bytes = path.as_bytes();
    let mut start = bytes.len();
    while start > 0 && bytes[start - 1] != b'/' && bytes[start - 1] != b'\\' {
        start -= 1;
    }
    let mut name = path[start..].to_ascii_lowercase();
    if name.len() >= 4 && &name.as_bytes()[name.len() - 4..] == b".exe" {
        name.truncate(name.len() - 4);
    }
    name
}

/// The architecture of a target triple: its first part.
fn arch(triple: &str) -> &str {
    let bytes = triple.as_bytes();
    let mut end = 0;
    while end < bytes.len() && bytes[end] != b'-' {
        end += 1;
    }
    &triple[..end]
}

/// How many units `cxx` compiles the engine in, by the jobs Cargo allows:
/// 1, 2, 4 or 8 units of 8, 4, 2 or 1 of the eight parts. Each unit parses
/// the headers again, so CPU time grows with the units (measured at -O0,
/// 1 to 8 units: g++ 2.0, 2.3, 2.7, 3.3 s; clang 1.0, 1.2, 1.5, 2.0 s). From
/// four to eight units clang saves a tenth of a second of wall time or
/// nothing at all, so it stops at four; g++ saves a quarter of a second.
pub fn unit_count(num_jobs: Option<&str>, cxx: &Tool) -> u32 {
    let digits = match num_jobs {
        Some(text) => trim(text).as_bytes(),
        None => b"",
    };
    if digits.is_empty() {
        return 1;
    }
    // The jobs, counted up to 8.
    let mut jobs = 0;
    for &b in digits {
        if !b.is_ascii_digit() {
            return 1;
        }
        if jobs < 8 {
            jobs = jobs * 10 + u32::from(b - b'0');
        }
    }
    match jobs {
        0..=1 => 1,
        2..=3 => 2,
        4..=7 => 4,
        _ if contains(&cxx.compiler_name(), "clang") => 4,
        _ => 8,
    }
}

fn strip_prefix<'a>(text: &'a str, prefix: &str) -> Option<&'a str> {
    if text.len() >= prefix.len() && &text.as_bytes()[..prefix.len()] == prefix.as_bytes() {
        Some(&text[prefix.len()..])
    } else {
        None
    }
}

/// The parts of unit `unit` out of `units`, as the bit mask of `FB_PARTS`.
pub fn parts_mask(unit: u32, units: u32) -> u32 {
    let per = 8 / units;
    ((1u32 << per) - 1) << (unit * per)
}

/// `n` in decimal.
pub fn decimal(mut n: u32) -> String {
    let mut digits = [0u8; 10];
    let mut at = digits.len();
    loop {
        at -= 1;
        digits[at] = b'0' + (n % 10) as u8;
        n /= 10;
        if n == 0 {
            break;
        }
    }
    let mut out = String::new();
    for &d in &digits[at..] {
        out.push(char::from(d));
    }
    out
}

/// Appends each of `items` to `args`.
fn push_all(args: &mut Vec<String>, items: &[&str]) {
    for item in items {
        args.push((*item).to_owned());
    }
}

/// The compiler's arguments (after `cxx.program`) for one unit: `parts`
/// of the engine into `object`, with the sources under `src`, the user's
/// `flags` last but for what keeps the objects native code (after them, so
/// that a packager's `-flto` makes no bitcode that rustc's linker cannot
/// read) and the file names.
pub fn compile_args(
    cxx: &Tool,
    build: &Build,
    flags: &str,
    src: &str,
    parts: u32,
    object: &str,
) -> Vec<String> {
    let mut args = copy(&cxx.args);
    let parts = decimal(parts);
    let defaults = !build.no_defaults;
    // Cargo's level for the build script: a proc macro follows the profile's
    // build-override settings (opt-level 0 by default, in release too),
    // which keeps a clean build cheap. No debug info even when Cargo asks
    // for it: it costs a third of the compile time, and the engine is
    // debugged in the CMake build (or with `CXXFLAGS=-g`).
    let gnu_opt = match build.opt_level.as_str() {
        "0" | "" => "-O0",
        "1" => "-O1",
        "s" | "z" => "-Os",
        _ => "-O2",
    };
    if cxx.is_cl(build) {
        push_all(&mut args, MSVC_FLAGS);
        if build.msvc {
            args.push("/std:c++17".to_owned());
            if defaults {
                // The C runtime Rust links: its DLL unless `crt-static`.
                let crt = if build.crt_static { "/MT" } else { "/MD" };
                let opt = match build.opt_level.as_str() {
                    "0" | "" => "/Od",
                    "1" | "s" | "z" => "/O1",
                    _ => "/O2",
                };
                push_all(&mut args, &[crt, opt]);
            }
        } else {
            // clang-cl for another target: no C runtime named in the
            // objects (the linker would look for it), and in clang's
            // spelling what that target needs (it leaves /std: and /O unused).
            push_all(
                &mut args,
                &["/Zl", "/clang:-std=c++17", "/clang:-fvisibility=hidden"],
            );
            if defaults {
                args.push("/clang:-fPIC".to_owned());
                args.push(concat(&["/clang:", gnu_opt]));
            }
        }
        args.push(concat(&["/I", src]));
        args.push(concat(&["/DFB_PARTS=", &parts]));
        push_words(&mut args, flags);
        // cl.exe's whole-program optimisation makes objects only its own
        // linker reads; clang-cl takes clang's flag (and would warn about
        // the unused /GL-).
        let native = if cxx.compiler_name().starts_with("clang-cl") {
            "-fno-lto"
        } else {
            "/GL-"
        };
        // A relative path: on Unix an absolute one would read as an option.
        push_all(&mut args, &[native, "/c", ENGINE]);
        args.push(concat(&["/Fo", object]));
    } else {
        push_all(&mut args, GNU_FLAGS);
        if defaults {
            // Only a build script that runs on an Apple system builds for one.
            #[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
            if build.apple() {
                // GCC takes no -arch (Apple's g++ is clang by another name,
                // and makes the host's code without it too).
                let name = cxx.compiler_name();
                let gcc = contains(&name, "g++") || contains(&name, "gcc");
                if !gcc || contains(&name, "clang") {
                    let arch = match arch(&build.host) {
                        "aarch64" => "arm64",
                        other => other,
                    };
                    push_all(&mut args, &["-arch", arch]);
                }
                args.push(concat(&["-mmacosx-version-min=", &build.macos_min]));
            }
            if !build.windows {
                args.push("-fPIC".to_owned());
            }
            args.push(gnu_opt.to_owned());
        }
        args.push(concat(&["-I", src]));
        args.push(concat(&["-DFB_PARTS=", &parts]));
        push_words(&mut args, flags);
        push_all(&mut args, &["-fno-lto", "-c", ENGINE, "-o", object]);
    }
    args
}

/// The archiver the target's toolchain has: lib.exe (`msvc_lib`, the one
/// beside the compiler that Visual Studio's installation gave, or llvm-lib
/// beside clang-cl) for MSVC targets, else ar. clang-cl makes the objects
/// of its target, so for a GNU target it is archived with ar too.
pub fn default_archiver(
    build: &Build,
    cxx: &Tool,
    msvc_lib: Option<Tool>,
    sys: &dyn System,
) -> Tool {
    if !build.msvc {
        return Tool::new("ar");
    }
    msvc_archiver(cxx, msvc_lib, sys)
}

/// lib.exe for an MSVC target, as `default_archiver` says.
#[cfg(any(windows, test, flubbox_every_host))]
fn msvc_archiver(cxx: &Tool, msvc_lib: Option<Tool>, sys: &dyn System) -> Tool {
    let name = cxx.compiler_name();
    if name.starts_with("clang-cl") {
        return Tool::new("llvm-lib");
    }
    if let Some(lib) = msvc_lib {
        return lib;
    }
    // The lib.exe beside a cl.exe that CXX names by its path.
    let cl = if cxx.launcher() {
        &cxx.args[0]
    } else {
        &cxx.program
    };
    if name == "cl" && cl.len() > 6 {
        let lib = concat(&[&cl[..cl.len() - 6], "lib.exe"]);
        if sys.is_file(&lib) {
            return Tool::new(&lib);
        }
    }
    Tool::new("lib.exe")
}

/// Only a Windows host has an MSVC target (see `find_msvc`): elsewhere the
/// lib.exe of `PATH`, should it be one all the same.
#[cfg(not(any(windows, test, flubbox_every_host)))]
fn msvc_archiver(_cxx: &Tool, _msvc_lib: Option<Tool>, _sys: &dyn System) -> Tool {
    Tool::new("lib.exe")
}

/// The archiver's arguments to put `objects` into `archive`, in lib.exe's
/// spelling for lib and llvm-lib, in ar's for every other archiver.
pub fn archive_args(ar: &Tool, archive: &str, objects: &[String]) -> Vec<String> {
    let mut args = copy(&ar.args);
    let name = stem(&ar.program);
    if name == "lib" || name.starts_with("llvm-lib") {
        args.push("/NOLOGO".to_owned());
        args.push(concat(&["/OUT:", archive]));
    } else {
        push_all(&mut args, &["crs", archive]);
    }
    for object in objects {
        args.push(object.clone());
    }
    args
}

/// A copy of `words` (without the generic `Vec::clone`).
fn copy(words: &[String]) -> Vec<String> {
    let mut out = Vec::new();
    for word in words {
        out.push(word.clone());
    }
    out
}

/// The tools of a Visual Studio installation for the host.
#[cfg(any(windows, test, flubbox_every_host))]
pub struct Msvc {
    pub cl: String,
    pub lib: String,
    /// The `PATH` to run them with: their folder first.
    pub path: String,
}

/// Where cl.exe is, for a build with no `CXX` on an MSVC host.
#[cfg(any(windows, test, flubbox_every_host))]
pub enum MsvcLookup {
    /// cl.exe of `PATH`: a Developer prompt for the host, or no
    /// installation found but a cl.exe on `PATH`.
    FromPath,
    Found(Msvc),
    /// Nothing usable: what to do about it.
    Missing(String),
}

/// MSVC's name of the host's architecture, as folders and Developer
/// prompts spell it.
#[cfg(any(windows, test, flubbox_every_host))]
fn msvc_arch(host: &str) -> &'static str {
    match arch(host) {
        "x86_64" => "x64",
        "i686" | "i586" | "i386" => "x86",
        "aarch64" => "arm64",
        "thumbv7a" | "armv7" | "arm" => "arm",
        _ => "",
    }
}

/// Finds cl.exe and lib.exe for `host` as the `cc` crate and rustc find
/// MSVC's tools outside a Developer prompt: a prompt for the host's
/// architecture (`VCINSTALLDIR`, `VSCMD_ARG_TGT_ARCH`) keeps `PATH`;
/// otherwise `vswhere.exe`, at its fixed place, names the latest
/// installation with the C++ tools, whose default tools version (or
/// `VCToolsVersion`) gives the folder `VC\Tools\MSVC\<version>\bin\
/// Host<arch>\<arch>`. Then a cl.exe on `PATH`. `sep` is the file system's
/// separator (`\` on Windows).
#[cfg(any(windows, test, flubbox_every_host))]
pub fn find_msvc(host: &str, sep: &str, sys: &dyn System) -> MsvcLookup {
    let arch = msvc_arch(host);
    let prompt = match sys.var("VCINSTALLDIR") {
        Some(dir) if !trim(&dir).is_empty() => sys.var("VSCMD_ARG_TGT_ARCH").unwrap_or_default(),
        _ => String::new(),
    };
    if !prompt.is_empty() && trim(&prompt).to_ascii_lowercase() == arch {
        return MsvcLookup::FromPath;
    }
    let mut why = if prompt.is_empty() {
        String::new()
    } else {
        concat(&[
            "this is a Developer prompt for ",
            trim(&prompt),
            " (VSCMD_ARG_TGT_ARCH), whose cl.exe makes code for that architecture, but the macro runs on this ",
            arch,
            " host: open the prompt for ",
            arch,
            ", or an ordinary terminal; ",
        ])
    };
    match vs_tools(arch, sep, sys) {
        Ok(msvc) => return MsvcLookup::Found(msvc),
        Err(reason) => why.push_str(&reason),
    }
    if prompt.is_empty() {
        let list = if sep == "\\" { b';' } else { b':' };
        let path = sys.var("PATH").unwrap_or_default();
        let mut rest = path.as_str();
        while !rest.is_empty() {
            let bytes = rest.as_bytes();
            let mut end = 0;
            while end < bytes.len() && bytes[end] != list {
                end += 1;
            }
            let dir = trim(&rest[..end]);
            if !dir.is_empty() && sys.is_file(&concat(&[dir, sep, "cl.exe"])) {
                return MsvcLookup::FromPath;
            }
            rest = rest.get(end + 1..).unwrap_or("");
        }
    }
    MsvcLookup::Missing(concat(&[
        "no MSVC C++ compiler (cl.exe) for ",
        arch,
        " found: ",
        &why,
        ". Install Visual Studio Build Tools with the \"Desktop development with C++\" workload \
         (then any terminal builds the macro), or build with LLVM: set CXX=clang-cl and AR=llvm-lib",
    ]))
}

/// cl.exe and lib.exe of the latest Visual Studio with the C++ tools for
/// `arch`, or why there are none.
#[cfg(any(windows, test, flubbox_every_host))]
fn vs_tools(arch: &str, sep: &str, sys: &dyn System) -> Result<Msvc, String> {
    if arch.is_empty() {
        return Err("Visual Studio has no tools that run on this host".to_owned());
    }
    let programs = match sys.var("ProgramFiles(x86)") {
        Some(dir) if !trim(&dir).is_empty() => dir,
        _ => match sys.var("ProgramFiles") {
            Some(dir) if !trim(&dir).is_empty() => dir,
            _ => return Err("neither %ProgramFiles(x86)% nor %ProgramFiles% is set".to_owned()),
        },
    };
    let installer = concat(&[&programs, sep, "Microsoft Visual Studio", sep, "Installer"]);
    let vswhere = concat(&[&installer, sep, "vswhere.exe"]);
    if !sys.is_file(&vswhere) {
        return Err(concat(&["no Visual Studio installer (no ", &vswhere, ")"]));
    }
    let component = match arch {
        "arm64" => "Microsoft.VisualStudio.Component.VC.Tools.ARM64",
        "arm" => "Microsoft.VisualStudio.Component.VC.Tools.ARM",
        _ => "Microsoft.VisualStudio.Component.VC.Tools.x86.x64",
    };
    let args = [
        "-latest",
        "-products",
        "*",
        "-requires",
        component,
        "-property",
        "installationPath",
        "-nologo",
    ];
    let out = match sys.run(&vswhere, &args) {
        Some(out) => out,
        None => return Err(concat(&[&vswhere, " failed"])),
    };
    let install = first_line(&out);
    if install.is_empty() {
        return Err(concat(&[
            "vswhere.exe knows no installation of Visual Studio with the C++ tools for ",
            arch,
            " (",
            component,
            ")",
        ]));
    }
    let vc = concat(&[install, sep, "VC"]);
    let version = match sys.var("VCToolsVersion") {
        Some(v) if !trim(&v).is_empty() => trim(&v).to_owned(),
        _ => {
            let file = concat(&[
                &vc,
                sep,
                "Auxiliary",
                sep,
                "Build",
                sep,
                "Microsoft.VCToolsVersion.default.txt",
            ]);
            match sys.read(&file) {
                Some(text) if !first_line(&text).is_empty() => first_line(&text).to_owned(),
                _ => return Err(concat(&["the C++ tools' version file is missing: ", &file])),
            }
        }
    };
    let host_dir = concat(&["Host", arch]);
    let bin = concat(&[
        &vc, sep, "Tools", sep, "MSVC", sep, &version, sep, "bin", sep, &host_dir, sep, arch,
    ]);
    let cl = concat(&[&bin, sep, "cl.exe"]);
    if !sys.is_file(&cl) {
        return Err(concat(&["the C++ tools ", &version, " have no ", &cl]));
    }
    let list = if sep == "\\" { ";" } else { ":" };
    let path = sys.var("PATH").unwrap_or_default();
    Ok(Msvc {
        lib: concat(&[&bin, sep, "lib.exe"]),
        path: concat(&[&bin, list, &path]),
        cl,
    })
}

/// The machines the objects are checked for: the architectures of target
/// triples that start with one of `prefixes`, and their numbers in ELF,
/// COFF and Mach-O (0 where the format has none).
struct Machine {
    prefixes: &'static [&'static str],
    elf: u32,
    coff: u32,
    macho: u32,
}

const MACHINES: &[Machine] = &[
    Machine {
        prefixes: &["x86_64"],
        elf: 62,
        coff: 0x8664,
        macho: 0x0100_0007,
    },
    Machine {
        prefixes: &["i686", "i586", "i386"],
        elf: 3,
        coff: 0x14c,
        macho: 7,
    },
    Machine {
        prefixes: &["aarch64", "arm64"],
        elf: 183,
        coff: 0xaa64,
        macho: 0x0100_000c,
    },
    Machine {
        prefixes: &["arm", "thumb"],
        elf: 40,
        coff: 0x1c4,
        macho: 12,
    },
    Machine {
        prefixes: &["riscv"],
        elf: 243,
        coff: 0,
        macho: 0,
    },
    Machine {
        prefixes: &["powerpc64"],
        elf: 21,
        coff: 0,
        macho: 0,
    },
    Machine {
        prefixes: &["powerpc"],
        elf: 20,
        coff: 0,
        macho: 0,
    },
    Machine {
        prefixes: &["s390x"],
        elf: 22,
        coff: 0,
        macho: 0,
    },
    Machine {
        prefixes: &["loongarch64"],
        elf: 258,
        coff: 0,
        macho: 0,
    },
    Machine {
        prefixes: &["sparc64"],
        elf: 43,
        coff: 0,
        macho: 0,
    },
    Machine {
        prefixes: &["mips"],
        elf: 8,
        coff: 0,
        macho: 0,
    },
];

/// The machine number of `arch` in `format`, 0 when the check does not know it.
fn machine_number(arch: &str, format: &str) -> u32 {
    for m in MACHINES {
        for prefix in m.prefixes {
            if strip_prefix(arch, prefix).is_some() {
                return match format {
                    "ELF" => m.elf,
                    "COFF" => m.coff,
                    _ => m.macho,
                };
            }
        }
    }
    0
}

/// The architecture that `number` stands for in `format`, for messages.
fn machine_name(number: u32, format: &str) -> String {
    for m in MACHINES {
        if number != 0 && number == machine_number(m.prefixes[0], format) {
            return m.prefixes[0].to_owned();
        }
    }
    concat(&["machine ", &decimal(number)])
}

fn byte(bytes: &[u8], at: usize) -> u32 {
    u32::from(bytes.get(at).copied().unwrap_or(0))
}

fn le16(bytes: &[u8], at: usize) -> u32 {
    byte(bytes, at) | byte(bytes, at + 1) << 8
}

fn le32(bytes: &[u8], at: usize) -> u32 {
    le16(bytes, at) | le16(bytes, at + 2) << 16
}

fn be32(bytes: &[u8], at: usize) -> u32 {
    byte(bytes, at) << 24
        | byte(bytes, at + 1) << 16
        | byte(bytes, at + 2) << 8
        | byte(bytes, at + 3)
}

/// The class GUID of a COFF object in the big-object format (`/bigobj`),
/// as the file holds it.
const BIGOBJ: &[u8] = &[
    0xc7, 0xa1, 0xba, 0xd1, 0xee, 0xba, 0xa9, 0x4b, 0xaf, 0x20, 0xfa, 0xf6, 0x6a, 0xa4, 0xdc, 0xb8,
];

/// Whether `bytes`, an object the compiler wrote, are native code for
/// `host`; else what they are instead. Objects for Windows are COFF, for
/// Apple's systems Mach-O, for the Unix-like systems ELF; a machine or
/// system that the check does not know passes what it cannot judge.
pub fn check_object(bytes: &[u8], host: &str) -> Result<(), String> {
    let magic = le32(bytes, 0);
    if magic == 0xdec0_4342 || magic == 0x0b17_c0de {
        return Err("LLVM bitcode, not machine code (as -flto or -emit-llvm make)".to_owned());
    }
    if find(bytes, b"__gnu_lto_slim").is_some() {
        return Err(
            "GCC's intermediate code only (as -flto makes without -ffat-lto-objects)".to_owned(),
        );
    }
    let arch = arch(host);
    let (format, machine) = match magic {
        0x464c_457f if byte(bytes, 5) == 2 => ("ELF", byte(bytes, 18) << 8 | byte(bytes, 19)),
        0x464c_457f => ("ELF", le16(bytes, 18)),
        0xfeed_facf | 0xfeed_face => ("Mach-O", le32(bytes, 4)),
        0xbeba_feca => {
            // A universal object: the host's among its architectures.
            let want = machine_number(arch, "Mach-O");
            let mut found = be32(bytes, 8);
            let mut i = 0;
            while i < be32(bytes, 4) && i < 8 {
                if be32(bytes, 8 + 20 * i as usize) == want {
                    found = want;
                }
                i += 1;
            }
            ("Mach-O", found)
        }
        _ if le16(bytes, 0) == 0 && le16(bytes, 2) == 0xffff => {
            if bytes.len() < 28 || bytes[12..28] != *BIGOBJ {
                return Err(
                    "an object of cl.exe's whole-program optimisation (as /GL makes), not machine code"
                        .to_owned(),
                );
            }
            ("COFF", le16(bytes, 6))
        }
        _ => ("COFF", le16(bytes, 0)),
    };
    let expected = if contains(host, "-windows") {
        "COFF"
    } else if contains(host, "-apple-") {
        "Mach-O"
    } else if contains(host, "-linux")
        || contains(host, "bsd")
        || contains(host, "-dragonfly")
        || contains(host, "-solaris")
        || contains(host, "-illumos")
    {
        "ELF"
    } else {
        ""
    };
    let known = machine_name(machine, format);
    if format == "COFF" && strip_prefix(&known, "machine ").is_some() {
        // Not a COFF header after all.
        if expected.is_empty() {
            return Ok(());
        }
        return Err(concat(&[
            "not an object file of the ",
            expected,
            " format of this host",
        ]));
    }
    let article = if format == "ELF" { "an " } else { "a " };
    if !expected.is_empty() && format != expected {
        return Err(concat(&[
            article,
            format,
            " object, where this host links ",
            expected,
            " objects",
        ]));
    }
    let want = machine_number(arch, format);
    if want == 0 || machine == want {
        return Ok(());
    }
    Err(concat(&[
        article,
        format,
        " object for ",
        &known,
        ", not for this ",
        arch,
        " host",
    ]))
}

#[cfg(test)]
#[path = "toolchain_tests.rs"]
mod tests;
