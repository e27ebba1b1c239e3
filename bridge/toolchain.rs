//! The command lines of the engine's build: which compiler, archiver and
//! flags the build script runs, read from the variables Rust users already
//! set for C++ builds. Kept apart from `build.rs` so that they can be
//! tested (the `build_commands` test target), and free of side effects:
//! the build script does the reading, printing and running.

use std::ffi::OsString;
use std::path::Path;

/// The file that includes the engine's sources, relative to the package.
pub const ENGINE: &str = "bridge/engine.cc";

/// Flags of every GNU-style build, before the optimisation level.
const GNU_FLAGS: &[&str] = &[
    "-std=c++17",
    "-fno-exceptions",
    "-fno-rtti",
    // `decode` in flubbox-codec checks every record of the engine's output,
    // so the engine need not check them once more before handing them over.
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
            "HOST"
        } else {
            "TARGET"
        };
        [
            format!("{base}_{}", self.target),
            format!("{base}_{}", underscored(&self.target)),
            format!("{kind}_{base}"),
            base.to_owned(),
        ]
    }

    /// The value of the first of `var_names(base)` that is set and not blank.
    pub fn lookup(&self, base: &str, get: &dyn Fn(&str) -> Option<String>) -> Option<String> {
        self.var_names(base)
            .iter()
            .filter_map(|name| get(name))
            .find(|value| !value.trim().is_empty())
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
        let value = value.trim();
        if value.split_whitespace().nth(1).is_some() && is_file(value) {
            return Tool::new(value);
        }
        let mut words = value.split_whitespace().map(str::to_owned);
        let program = words.next().unwrap_or_default();
        Tool {
            program,
            args: words.collect(),
        }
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
        let mut words = std::iter::once(&self.program).chain(&self.args);
        let mut word = words.next().expect("a program");
        if LAUNCHERS.contains(&stem(word).as_str()) {
            word = words.next().unwrap_or(word);
        }
        stem(word)
    }

    /// Whether the compiler takes cl.exe's flags: cl and clang-cl by name,
    /// any other compiler of an MSVC target whose name is not that of a
    /// GNU-style driver.
    pub fn is_cl(&self, build: &Build) -> bool {
        let name = self.compiler_name();
        if name == "cl" || name.starts_with("clang-cl") {
            return true;
        }
        let gnu = ["gcc", "g++", "clang", "c++", "icpx", "icpc"];
        build.msvc && !gnu.iter().any(|g| contains(&name, g))
    }
}

/// Whether `text` holds `part` (without the generic searchers of `str`,
/// which would double the build script's compile time).
pub fn contains(text: &str, part: &str) -> bool {
    text.as_bytes()
        .windows(part.len())
        .any(|w| w == part.as_bytes())
}

/// `text` with `_` for each `-`.
fn underscored(text: &str) -> String {
    let mut out = String::with_capacity(text.len());
    for c in text.chars() {
        out.push(if c == '-' { '_' } else { c });
    }
    out
}

/// `path`'s file name, without `.exe`, in lower case.
fn stem(path: &str) -> String {
    let start = path.rfind(['/', '\\']).map_or(0, |i| i + 1);
    let name = path[start..].to_ascii_lowercase();
    match name.strip_suffix(".exe") {
        Some(stem) => stem.to_owned(),
        None => name,
    }
}

/// How many units `cxx` compiles the engine in, by the jobs Cargo allows:
/// 1, 2, 4 or 8 units of 8, 4, 2 or 1 of the eight parts. Each unit parses
/// the headers again, so CPU time grows with the units (measured at -O0,
/// 1 to 8 units: g++ 2.0, 2.3, 2.7, 3.3 s; clang 1.0, 1.2, 1.5, 2.0 s). From
/// four to eight units clang saves a tenth of a second of wall time or
/// nothing at all, so it stops at four; g++ saves a quarter of a second.
pub fn unit_count(num_jobs: Option<&str>, cxx: &Tool) -> u32 {
    let digits = num_jobs.unwrap_or("").trim();
    if digits.is_empty() || !digits.bytes().all(|b| b.is_ascii_digit()) {
        return 1;
    }
    let units = match digits.trim_start_matches('0').len() {
        0 | 1 => match digits.as_bytes()[digits.len() - 1] {
            b'0'..=b'1' => 1,
            b'2'..=b'3' => 2,
            b'4'..=b'7' => 4,
            _ => 8,
        },
        _ => 8,
    };
    if units == 8 && contains(&cxx.compiler_name(), "clang") {
        4
    } else {
        units
    }
}

/// The parts of unit `unit` out of `units`, as the bit mask of `FB_PARTS`.
pub fn parts_mask(unit: u32, units: u32) -> u32 {
    let per = 8 / units;
    ((1u32 << per) - 1) << (unit * per)
}

/// The compiler's arguments (after `cxx.program`) for one unit: `parts`
/// of the engine into `object`, with the sources under `src`, the user's
/// `flags` last but for the file names.
pub fn compile_args(
    cxx: &Tool,
    build: &Build,
    flags: &str,
    src: &Path,
    parts: u32,
    object: &Path,
) -> Vec<OsString> {
    let mut args: Vec<OsString> = cxx.args.iter().map(OsString::from).collect();
    let flags = flags.split_whitespace().map(OsString::from);
    let cat = |a: &str, b: &dyn AsRef<std::ffi::OsStr>| {
        let mut s = OsString::from(a);
        s.push(b);
        s
    };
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
        args.extend(MSVC_FLAGS.iter().map(OsString::from));
        if build.msvc {
            // The C runtime Rust links: its DLL unless `crt-static`.
            args.push((if build.crt_static { "/MT" } else { "/MD" }).into());
            args.push("/std:c++17".into());
            let opt = match build.opt_level.as_str() {
                "0" | "" => "/Od",
                "1" | "s" | "z" => "/O1",
                _ => "/O2",
            };
            args.push(opt.into());
        } else {
            // clang-cl for another target: no C runtime named in the
            // objects (the linker would look for it), and in clang's
            // spelling what that target needs (it leaves /std: and /O unused).
            args.push("/Zl".into());
            for flag in ["-std=c++17", "-fPIC", "-fvisibility=hidden", gnu_opt] {
                args.push(cat("/clang:", &flag));
            }
        }
        args.push(cat("/I", &src));
        args.push(format!("/DFB_PARTS={parts}").into());
        args.extend(flags);
        // A relative path: on Unix an absolute one would read as an option.
        args.push("/c".into());
        args.push(ENGINE.into());
        args.push(cat("/Fo", &object));
    } else {
        args.extend(GNU_FLAGS.iter().map(OsString::from));
        if !build.windows {
            args.push("-fPIC".into());
        }
        args.push(gnu_opt.into());
        args.push(cat("-I", &src));
        args.push(format!("-DFB_PARTS={parts}").into());
        args.extend(flags);
        args.push("-c".into());
        args.push(ENGINE.into());
        args.push("-o".into());
        args.push(object.into());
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
pub fn archive_args(ar: &Tool, archive: &Path, objects: &[std::path::PathBuf]) -> Vec<OsString> {
    let mut args: Vec<OsString> = ar.args.iter().map(OsString::from).collect();
    let name = stem(&ar.program);
    if name == "lib" || name.starts_with("llvm-lib") {
        args.push("/NOLOGO".into());
        let mut out = OsString::from("/OUT:");
        out.push(archive);
        args.push(out);
    } else {
        args.push("crs".into());
        args.push(archive.into());
    }
    args.extend(objects.iter().map(OsString::from));
    args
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

    fn words(args: &[OsString]) -> String {
        let words: Vec<_> = args
            .iter()
            .map(|a| a.to_string_lossy().into_owned())
            .collect();
        words.join(" ")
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
        let src = Path::new("/p/src");
        let obj = Path::new("/o/e_0.o");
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
                let args = words(&compile_args(
                    &Tool::new(cxx),
                    &b,
                    "",
                    Path::new("s"),
                    1,
                    Path::new("o"),
                ));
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
        let objects = [PathBuf::from("/o/e_0.obj"), PathBuf::from("/o/e_1.obj")];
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
            let archive = Path::new("/o").join(build.archive_name());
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
