//! The command lines of the engine's build: which compiler, archiver and
//! flags the build script runs, read from the variables Rust users already
//! set for C++ builds. Kept apart from `build.rs` so that they can be
//! tested (the `build_commands` test target), and free of side effects:
//! the build script does the reading, printing and running.
//!
//! Every build of the macro compiles this file first, so it is written to
//! compile quickly: plain loops over bytes and `String`s, no generic
//! helpers, closures or iterator adapters (each is compiled anew for its
//! types), and command lines as `String`s (the paths come from UTF-8
//! variables).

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

/// Names of GNU-style drivers: a compiler whose name holds one of them
/// takes GNU flags even for an MSVC target.
const GNU_DRIVERS: &[&str] = &["gcc", "g++", "clang", "c++", "icpx", "icpc"];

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

    /// The value of the first of `var_names(base)` that is set and not blank.
    pub fn lookup(&self, base: &str, get: &dyn Fn(&str) -> Option<String>) -> Option<String> {
        for name in &self.var_names(base) {
            if let Some(value) = get(name) {
                if !trim(value.as_str()).is_empty() {
                    return Some(value);
                }
            }
        }
        None
    }

    /// The name of the archive the target's linker looks for.
    pub fn archive_name(&self) -> &'static str {
        if self.msvc {
            "flubbox_engine.lib"
        } else {
            "libflubbox_engine.a"
        }
    }
}

/// A compiler or archiver as a variable names it: a program and the words
/// that follow it (a launcher's compiler, flags).
pub struct Tool {
    pub program: String,
    pub args: Vec<String>,
}

impl Tool {
    /// Splits `value` on whitespace, unless the whole of it names a file
    /// (a path with spaces in it).
    pub fn parse(value: &str, is_file: &dyn Fn(&str) -> bool) -> Tool {
        let value = trim(value);
        let (program, rest) = next_word(value);
        if !trim(rest).is_empty() && is_file(value) {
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
        }
    }

    /// The compiler's file name without `.exe`, in lower case: the word
    /// after a launcher, else the program.
    fn compiler_name(&self) -> String {
        let name = stem(&self.program);
        if !self.args.is_empty() && is_one_of(&name, LAUNCHERS) {
            return stem(&self.args[0]);
        }
        name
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
    let (text, part) = (text.as_bytes(), part.as_bytes());
    let mut at = 0;
    while at + part.len() <= text.len() {
        if &text[at..at + part.len()] == part {
            return true;
        }
        at += 1;
    }
    false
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
/// `flags` last but for the file names.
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
            // The C runtime Rust links: its DLL unless `crt-static`.
            let crt = if build.crt_static { "/MT" } else { "/MD" };
            let opt = match build.opt_level.as_str() {
                "0" | "" => "/Od",
                "1" | "s" | "z" => "/O1",
                _ => "/O2",
            };
            push_all(&mut args, &[crt, "/std:c++17", opt]);
        } else {
            // clang-cl for another target: no C runtime named in the
            // objects (the linker would look for it), and in clang's
            // spelling what that target needs (it leaves /std: and /O unused).
            args.push("/Zl".to_owned());
            for flag in &["-std=c++17", "-fPIC", "-fvisibility=hidden", gnu_opt] {
                args.push(concat(&["/clang:", flag]));
            }
        }
        args.push(concat(&["/I", src]));
        args.push(concat(&["/DFB_PARTS=", &parts]));
        push_words(&mut args, flags);
        // A relative path: on Unix an absolute one would read as an option.
        push_all(&mut args, &["/c", ENGINE]);
        args.push(concat(&["/Fo", object]));
    } else {
        push_all(&mut args, GNU_FLAGS);
        if !build.windows {
            args.push("-fPIC".to_owned());
        }
        args.push(gnu_opt.to_owned());
        args.push(concat(&["-I", src]));
        args.push(concat(&["-DFB_PARTS=", &parts]));
        push_words(&mut args, flags);
        push_all(&mut args, &["-c", ENGINE, "-o", object]);
    }
    args
}

/// The archiver the target's toolchain has: lib.exe (llvm-lib beside
/// clang-cl) for MSVC targets, else ar. clang-cl makes the objects of its
/// target, so for a GNU target it is archived with ar too.
pub fn default_archiver(build: &Build, cxx: &Tool) -> Tool {
    if !build.msvc {
        Tool::new("ar")
    } else if cxx.compiler_name().starts_with("clang-cl") {
        Tool::new("llvm-lib")
    } else {
        Tool::new("lib.exe")
    }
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

#[cfg(test)]
mod tests {
    use super::*;
    use std::collections::HashMap;
    use std::path::PathBuf;

    fn build(target: &str) -> Build {
        Build {
            target: target.to_owned(),
            host: target.to_owned(),
            msvc: target.ends_with("-msvc"),
            windows: target.contains("-windows-"),
            crt_static: false,
            opt_level: "0".to_owned(),
        }
    }

    fn words(args: &[String]) -> String {
        args.join(" ")
    }

    #[test]
    fn the_first_set_variable_wins() {
        let linux = "x86_64-unknown-linux-gnu";
        type Vars<'a> = &'a [(&'a str, &'a str)];
        let cases: &[(Vars, Option<&str>)] = &[
            (&[], None),
            (&[("CXX", "g++")], Some("g++")),
            // A cross setup: CXX for the target, HOST_CXX for the macro.
            (
                &[("CXX", "aarch64-linux-gnu-g++"), ("HOST_CXX", "g++")],
                Some("g++"),
            ),
            (
                &[
                    ("HOST_CXX", "g++"),
                    ("CXX_x86_64_unknown_linux_gnu", "clang++"),
                ],
                Some("clang++"),
            ),
            (
                &[
                    ("CXX_x86_64_unknown_linux_gnu", "clang++"),
                    ("CXX_x86_64-unknown-linux-gnu", "g++-12"),
                ],
                Some("g++-12"),
            ),
            // A blank value counts as unset.
            (&[("HOST_CXX", " "), ("CXX", "g++")], Some("g++")),
            // Another target's variable is not read.
            (
                &[("CXX_aarch64_unknown_linux_gnu", "aarch64-linux-gnu-g++")],
                None,
            ),
            (&[("TARGET_CXX", "aarch64-linux-gnu-g++")], None),
        ];
        for (vars, want) in cases {
            let vars: HashMap<&str, &str> = vars.iter().copied().collect();
            let get = |name: &str| vars.get(name).map(|v| v.to_string());
            assert_eq!(
                build(linux).lookup("CXX", &get).as_deref(),
                *want,
                "{vars:?}"
            );
        }
        let mut cross = build("aarch64-unknown-linux-gnu");
        cross.host = linux.to_owned();
        assert_eq!(
            cross.var_names("AR"),
            [
                "AR_aarch64-unknown-linux-gnu",
                "AR_aarch64_unknown_linux_gnu",
                "TARGET_AR",
                "AR"
            ]
        );
    }

    #[test]
    fn compiler_command_lines() {
        let linux = build("x86_64-unknown-linux-gnu");
        let msvc = build("x86_64-pc-windows-msvc");
        let mingw = build("x86_64-pc-windows-gnu");
        let no_file = |_: &str| false;
        let src = "/p/src";
        let obj = "/o/e_0.o";
        let gnu_tail =
            "-std=c++17 -fno-exceptions -fno-rtti -DFB_CALLER_CHECKS_OUTPUT -fvisibility=hidden";
        let cl_flags = "/nologo /TP /EHs-c- /GR- /DFB_CALLER_CHECKS_OUTPUT";
        let cl_head = &format!("{cl_flags} /MD /std:c++17");
        let cases: &[(&str, &Build, &str, &str, &str)] = &[
            (
                "g++",
                &linux,
                "-g -Wall",
                "g++",
                &format!("{gnu_tail} -fPIC -O0 -I/p/src -DFB_PARTS=3 -g -Wall -c bridge/engine.cc -o /o/e_0.o"),
            ),
            // A launcher runs with the compiler and its flags.
            (
                "ccache  clang++ -stdlib=libc++",
                &linux,
                "",
                "ccache",
                &format!("clang++ -stdlib=libc++ {gnu_tail} -fPIC -O0 -I/p/src -DFB_PARTS=3 -c bridge/engine.cc -o /o/e_0.o"),
            ),
            // No -fPIC for Windows, where all code is position independent.
            (
                "x86_64-w64-mingw32-g++",
                &mingw,
                "",
                "x86_64-w64-mingw32-g++",
                &format!("{gnu_tail} -O0 -I/p/src -DFB_PARTS=3 -c bridge/engine.cc -o /o/e_0.o"),
            ),
            (
                "cl.exe",
                &msvc,
                "/W4",
                "cl.exe",
                &format!("{cl_head} /Od /I/p/src /DFB_PARTS=3 /W4 /c bridge/engine.cc /Fo/o/e_0.o"),
            ),
            // clang-cl by its name, for any target, behind a launcher too.
            (
                "sccache clang-cl-14 --target=x86_64-unknown-linux-gnu",
                &linux,
                "",
                "sccache",
                &format!("clang-cl-14 --target=x86_64-unknown-linux-gnu {cl_flags} /Zl /clang:-std=c++17 /clang:-fPIC /clang:-fvisibility=hidden /clang:-O0 /I/p/src /DFB_PARTS=3 /c bridge/engine.cc /Fo/o/e_0.o"),
            ),
            (
                r"C:\LLVM\bin\CLANG-CL.EXE",
                &msvc,
                "",
                r"C:\LLVM\bin\CLANG-CL.EXE",
                &format!("{cl_head} /Od /I/p/src /DFB_PARTS=3 /c bridge/engine.cc /Fo/o/e_0.o"),
            ),
            // An MSVC target's compiler of unknown name takes cl's flags; a
            // GNU-style driver's name keeps GNU flags there.
            (
                "my-wrapper",
                &msvc,
                "",
                "my-wrapper",
                &format!("{cl_head} /Od /I/p/src /DFB_PARTS=3 /c bridge/engine.cc /Fo/o/e_0.o"),
            ),
            (
                "clang++",
                &msvc,
                "",
                "clang++",
                &format!("{gnu_tail} -O0 -I/p/src -DFB_PARTS=3 -c bridge/engine.cc -o /o/e_0.o"),
            ),
        ];
        for (cxx, build, flags, program, args) in cases {
            let tool = Tool::parse(cxx, &no_file);
            assert_eq!(tool.program, *program, "{cxx}");
            assert_eq!(
                words(&compile_args(&tool, build, flags, src, 3, obj)),
                *args,
                "{cxx}"
            );
        }

        // A path with spaces that names a file is one word.
        let spaced = r"C:\Program Files\LLVM\bin\clang-cl.exe";
        let tool = Tool::parse(spaced, &|p| p == spaced);
        assert_eq!((tool.program.as_str(), tool.args.len()), (spaced, 0));
        assert!(tool.is_cl(&msvc));
    }

    #[test]
    fn optimisation_levels() {
        let cases = [
            ("0", "-O0", "/Od"),
            ("1", "-O1", "/O1"),
            ("2", "-O2", "/O2"),
            ("3", "-O2", "/O2"),
            ("s", "-Os", "/O1"),
            ("z", "-Os", "/O1"),
        ];
        let mut b = build("x86_64-pc-windows-msvc");
        b.crt_static = true;
        for (level, gnu, cl) in cases {
            b.opt_level = level.to_owned();
            for (cxx, want) in [("g++", gnu), ("cl", cl)] {
                let args = words(&compile_args(&Tool::new(cxx), &b, "", "s", 1, "o"));
                assert!(
                    args.split(' ').any(|a| a == want),
                    "{cxx} at {level}: {args}"
                );
                assert_eq!(args.contains("/MT"), cxx == "cl", "{args}");
            }
        }
    }

    #[test]
    fn archiver_command_lines() {
        let objects = ["/o/e_0.obj".to_owned(), "/o/e_1.obj".to_owned()];
        let msvc = build("x86_64-pc-windows-msvc");
        let linux = build("x86_64-unknown-linux-gnu");
        let cases: &[(&Build, Option<&str>, &str, &str)] = &[
            (
                &msvc,
                None,
                "lib.exe",
                "/NOLOGO /OUT:/o/flubbox_engine.lib /o/e_0.obj /o/e_1.obj",
            ),
            (
                &msvc,
                Some("llvm-lib-14"),
                "llvm-lib-14",
                "/NOLOGO /OUT:/o/flubbox_engine.lib /o/e_0.obj /o/e_1.obj",
            ),
            (
                &msvc,
                Some(r"C:\VS\LIB.EXE /LTCG"),
                r"C:\VS\LIB.EXE",
                "/LTCG /NOLOGO /OUT:/o/flubbox_engine.lib /o/e_0.obj /o/e_1.obj",
            ),
            (
                &linux,
                None,
                "ar",
                "crs /o/libflubbox_engine.a /o/e_0.obj /o/e_1.obj",
            ),
            (
                &linux,
                Some("llvm-ar-14"),
                "llvm-ar-14",
                "crs /o/libflubbox_engine.a /o/e_0.obj /o/e_1.obj",
            ),
        ];
        for (build, ar, program, args) in cases {
            let cxx = Tool::new("cl");
            let ar = ar.map_or_else(
                || default_archiver(build, &cxx),
                |a| Tool::parse(a, &|_| false),
            );
            let archive = concat(&["/o/", build.archive_name()]);
            assert_eq!(ar.program, *program);
            assert_eq!(words(&archive_args(&ar, &archive, &objects)), *args);
        }
        let clang_cl = Tool::new("clang-cl");
        assert_eq!(default_archiver(&msvc, &clang_cl).program, "llvm-lib");
        assert_eq!(default_archiver(&linux, &clang_cl).program, "ar");
    }

    #[test]
    fn units_split_the_eight_parts() {
        let gcc = Tool::new("g++");
        let clang = Tool::parse("ccache clang++-14", &|_| false);
        let cases = [
            (None, &gcc, 1),
            (Some("1"), &gcc, 1),
            (Some("2"), &gcc, 2),
            (Some("3"), &clang, 2),
            (Some("4"), &gcc, 4),
            (Some("08"), &gcc, 8),
            (Some("15"), &gcc, 8),
            (Some("15"), &clang, 4),
            (Some("0"), &gcc, 1),
            (Some("many"), &gcc, 1),
        ];
        for (jobs, cxx, units) in cases {
            assert_eq!(unit_count(jobs, cxx), units, "{jobs:?} {}", cxx.program);
            let masks: Vec<u32> = (0..units).map(|u| parts_mask(u, units)).collect();
            assert_eq!(masks.iter().fold(0, |all, m| all | m), 0xff, "{masks:?}");
            assert_eq!(
                masks.iter().map(|m| m.count_ones()).sum::<u32>(),
                8,
                "{masks:?}"
            );
        }
    }

    #[test]
    fn text_helpers() {
        for (n, want) in [
            (0, "0"),
            (7, "7"),
            (10, "10"),
            (240, "240"),
            (u32::MAX, "4294967295"),
        ] {
            assert_eq!(decimal(n), want);
        }
        for (text, want) in [
            ("", ""),
            (" \t\n", ""),
            ("  g++ ", "g++"),
            ("\u{a0}clang++\u{3000}", "clang++"),
            ("a b", "a b"),
        ] {
            assert_eq!(trim(text), want, "{text:?}");
        }
        let mut words = Vec::new();
        push_words(&mut words, " -O1\t-g\n\u{a0}-Wall  ");
        assert_eq!(words, ["-O1", "-g", "-Wall"]);
        for text in ["", "a", "a\n", "a\r\nb\n\nc", "\n\r\n", "a\rb\r"] {
            let mut lines = Vec::new();
            let mut rest = text;
            while !rest.is_empty() {
                let (line, after) = next_line(rest);
                lines.push(line);
                rest = after;
            }
            assert_eq!(lines, text.lines().collect::<Vec<_>>(), "{text:?}");
        }
        for (text, part, want) in [
            ("clang++-14", "clang", true),
            ("cl", "clang", false),
            ("", "", true),
            ("gcc", "", true),
        ] {
            assert_eq!(contains(text, part), want, "{text} {part}");
        }
    }

    /// The engine file includes every source under src/ but the lexer, once.
    #[test]
    fn the_engine_includes_every_source() {
        let root = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
        let text = std::fs::read_to_string(root.join(ENGINE)).expect("the engine file");
        let mut included: Vec<String> = text
            .lines()
            .filter_map(|l| l.strip_prefix("#include \"")?.strip_suffix('"'))
            .map(str::to_owned)
            .collect();
        included.sort();
        let mut sources = Vec::new();
        let mut dirs = vec![root.join("src")];
        while let Some(dir) = dirs.pop() {
            for entry in std::fs::read_dir(&dir).expect("src/").flatten() {
                let path = entry.path();
                if path.is_dir() {
                    dirs.push(path);
                } else if path.extension().is_some_and(|e| e == "cc") {
                    let rel = path.strip_prefix(root.join("src")).expect("under src/");
                    sources.push(rel.to_string_lossy().replace('\\', "/"));
                }
            }
        }
        sources.retain(|s| s != "tokens/lexer.cc");
        sources.sort();
        assert_eq!(included, sources);
    }
}
