//! The tests of the build's modules (the `build_commands` test target), in
//! a file of their own so that the build script, which does not compile
//! them, does not parse them either.

use super::archive::*;
use super::args::*;
use super::env::*;
use super::msvc::*;
use super::object::*;
use super::text::*;
use super::tool::*;
use std::collections::HashMap;
use std::path::PathBuf;

/// A made-up machine: variables, files with their text, and what
/// programs print (by the program's path).
#[derive(Default)]
struct Fake {
    vars: HashMap<String, String>,
    files: HashMap<String, String>,
    runs: HashMap<String, String>,
}

impl Fake {
    fn with(vars: &[(&str, &str)]) -> Fake {
        let mut fake = Fake::default();
        for (name, value) in vars {
            fake.vars.insert(name.to_string(), value.to_string());
        }
        fake
    }
}

impl System for Fake {
    fn var(&self, name: &str) -> Option<String> {
        self.vars.get(name).cloned()
    }
    fn is_file(&self, path: &str) -> bool {
        self.files.contains_key(path)
    }
    fn read(&self, path: &str) -> Option<String> {
        self.files.get(path).cloned()
    }
    fn list(&self, dir: &str) -> Vec<String> {
        let prefix = format!("{dir}/");
        let mut names: Vec<String> = self
            .files
            .keys()
            .filter_map(|f| Some(f.strip_prefix(&prefix)?.split('/').next()?.to_owned()))
            .collect();
        names.sort();
        names.dedup();
        names
    }
    fn run(&self, program: &str, args: &[&str]) -> Option<String> {
        // Every installation, Previews too, in UTF-8, newest first.
        for arg in ["-prerelease", "-utf8", "-sort", "installationPath"] {
            assert!(args.contains(&arg), "{args:?}");
        }
        assert!(!args.contains(&"-requires") && !args.contains(&"-latest"));
        self.runs.get(program).cloned()
    }
}

fn build(target: &str) -> Build {
    Build {
        target: target.to_owned(),
        host: target.to_owned(),
        msvc: target.ends_with("-msvc"),
        windows: target.contains("-windows-"),
        crt_static: false,
        opt_level: "0".to_owned(),
        no_defaults: false,
        shell_escaped: false,
        macos_min: macos_min(target, None),
    }
}

fn words(args: &[String]) -> String {
    args.join(" ")
}

fn split(flags: &str) -> Vec<String> {
    let mut out = Vec::new();
    push_words(&mut out, flags);
    out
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
        let found = build(linux).lookup("CXX", &Fake::with(vars));
        assert_eq!(found.map(|s| s.value).as_deref(), *want, "{vars:?}");
    }
    // Flags add up, the most specific last; the name lists the variables.
    let vars = Fake::with(&[
        ("CXXFLAGS_x86_64-unknown-linux-gnu", "-O3"),
        ("CXXFLAGS", "-g -O1"),
        ("HOST_CXXFLAGS", " "),
        ("CXXFLAGS_x86_64_unknown_linux_gnu", "-Wall"),
    ]);
    let flags = build(linux).flags("CXXFLAGS", &vars).expect("flags");
    assert_eq!(flags.value, "-g -O1 -Wall -O3");
    assert_eq!(flags.words, ["-g", "-O1", "-Wall", "-O3"]);
    assert_eq!(
        flags.names,
        "CXXFLAGS and CXXFLAGS_x86_64_unknown_linux_gnu and CXXFLAGS_x86_64-unknown-linux-gnu"
    );
    assert!(build(linux).flags("CXXFLAGS", &Fake::default()).is_none());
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
fn switches_and_shell_escaped_flags() {
    for (value, on) in [
        (None, false),
        (Some(""), false),
        (Some("0"), false),
        (Some("false"), false),
        (Some("no"), false),
        (Some("1"), true),
        (Some("yes"), true),
        (Some("true"), true),
    ] {
        assert_eq!(is_set(value), on, "{value:?}");
    }
    let cases: &[(&str, &[&str])] = &[
        ("", &[]),
        (" -O1\t-g ", &["-O1", "-g"]),
        (r#"-DNAME="a b" -I'/my dir'"#, &["-DNAME=a b", "-I/my dir"]),
        (r"-I/my\ dir -DQ=\'", &["-I/my dir", "-DQ='"]),
        // Inside double quotes only \", \\, \$ and \` are escapes.
        (r#""-DA=\"x\" \n \\""#, &[r#"-DA="x" \n \"#]),
        ("'' -g", &["", "-g"]),
        ("-g # a comment\n-O1 a#b", &["-g", "-O1", "a#b"]),
        ("-I'open", &["-Iopen"]),
        ("a\\\nb", &["ab"]),
    ];
    for (text, want) in cases {
        let mut got = Vec::new();
        push_shell_words(&mut got, text);
        assert_eq!(got, *want, "{text:?}");
    }
    // Each variable on its own: a quote left open does not reach the next.
    let mut b = build("x86_64-unknown-linux-gnu");
    b.shell_escaped = true;
    let vars = Fake::with(&[("CXXFLAGS", "-DA='1 2"), ("HOST_CXXFLAGS", "'-g'")]);
    let flags = b.flags("CXXFLAGS", &vars).expect("flags");
    assert_eq!(flags.words, ["-DA=1 2", "-g"]);
}

#[test]
fn compiler_command_lines() {
    let linux = build("x86_64-unknown-linux-gnu");
    let msvc = build("x86_64-pc-windows-msvc");
    let mingw = build("x86_64-pc-windows-gnu");
    let no_file = Fake::default();
    let src = "/p/src";
    let obj = "/o/e_0.o";
    let gnu_tail =
        "-std=c++17 -fno-exceptions -fno-rtti -DFB_CALLER_CHECKS_OUTPUT -fvisibility=hidden";
    let gnu_end = "-fno-lto -c bridge/engine.cc -o /o/e_0.o";
    let cl_flags = "/nologo /TP /EHs-c- /GR- /DFB_CALLER_CHECKS_OUTPUT";
    let cl_head = &format!("{cl_flags} /std:c++17 /MD");
    let cl_end = "/GL- /c bridge/engine.cc /Fo/o/e_0.o";
    let mac = build("aarch64-apple-darwin");
    let mut mac_old = build("x86_64-apple-darwin");
    mac_old.macos_min = macos_min("x86_64-apple-darwin", Some("10.15 "));
    let mut bare = build("x86_64-unknown-linux-gnu");
    bare.no_defaults = true;
    let mut bare_msvc = build("x86_64-pc-windows-msvc");
    bare_msvc.no_defaults = true;
    let cases: &[(&str, &Build, &str, &str, &str)] = &[
        (
            "g++",
            &linux,
            "-g -Wall",
            "g++",
            &format!("{gnu_tail} -fPIC -O0 -I/p/src -DFB_PARTS=3 -g -Wall {gnu_end}"),
        ),
        // A launcher runs with the compiler and its flags.
        (
            "ccache  clang++ -stdlib=libc++",
            &linux,
            "",
            "ccache",
            &format!("clang++ -stdlib=libc++ {gnu_tail} -fPIC -O0 -I/p/src -DFB_PARTS=3 {gnu_end}"),
        ),
        // No -fPIC for Windows, where all code is position independent.
        (
            "x86_64-w64-mingw32-g++",
            &mingw,
            "",
            "x86_64-w64-mingw32-g++",
            &format!("{gnu_tail} -O0 -I/p/src -DFB_PARTS=3 {gnu_end}"),
        ),
        (
            "cl.exe",
            &msvc,
            "/W4",
            "cl.exe",
            &format!("{cl_head} /Od /I/p/src /DFB_PARTS=3 /W4 {cl_end}"),
        ),
        // clang-cl by its name, for any target, behind a launcher too.
        (
            "sccache clang-cl-14 --target=x86_64-unknown-linux-gnu",
            &linux,
            "",
            "sccache",
            &format!("clang-cl-14 --target=x86_64-unknown-linux-gnu {cl_flags} /Zl /clang:-std=c++17 /clang:-fvisibility=hidden /clang:-fPIC /clang:-O0 /I/p/src /DFB_PARTS=3 -fno-lto /c bridge/engine.cc /Fo/o/e_0.o"),
        ),
        (
            r"C:\LLVM\bin\CLANG-CL.EXE",
            &msvc,
            "",
            r"C:\LLVM\bin\CLANG-CL.EXE",
            &format!("{cl_head} /Od /I/p/src /DFB_PARTS=3 -fno-lto /c bridge/engine.cc /Fo/o/e_0.o"),
        ),
        // Apple: the host's architecture and the macOS version rustc
        // links for.
        (
            "clang++",
            &mac,
            "",
            "clang++",
            &format!("{gnu_tail} -arch arm64 -mmacosx-version-min=11.0 -fPIC -O0 -I/p/src -DFB_PARTS=3 {gnu_end}"),
        ),
        (
            "c++",
            &mac_old,
            "",
            "c++",
            &format!("{gnu_tail} -arch x86_64 -mmacosx-version-min=10.15 -fPIC -O0 -I/p/src -DFB_PARTS=3 {gnu_end}"),
        ),
        (
            "g++-14",
            &mac,
            "",
            "g++-14",
            &format!("{gnu_tail} -mmacosx-version-min=11.0 -fPIC -O0 -I/p/src -DFB_PARTS=3 {gnu_end}"),
        ),
        // CRATE_CC_NO_DEFAULTS: what the engine needs (-fPIC, for the
        // macro is a shared library), and the user's flags.
        (
            "g++",
            &bare,
            "-O3",
            "g++",
            &format!("{gnu_tail} -fPIC -I/p/src -DFB_PARTS=3 -O3 {gnu_end}"),
        ),
        (
            "clang-cl",
            &bare,
            "",
            "clang-cl",
            &format!("{cl_flags} /Zl /clang:-std=c++17 /clang:-fvisibility=hidden /clang:-fPIC /I/p/src /DFB_PARTS=3 -fno-lto /c bridge/engine.cc /Fo/o/e_0.o"),
        ),
        (
            "cl",
            &bare_msvc,
            "",
            "cl",
            &format!("{cl_flags} /std:c++17 /I/p/src /DFB_PARTS=3 {cl_end}"),
        ),
        // An MSVC target's compiler of unknown name takes cl's flags; a
        // GNU-style driver's name keeps GNU flags there.
        (
            "my-wrapper",
            &msvc,
            "",
            "my-wrapper",
            &format!("{cl_head} /Od /I/p/src /DFB_PARTS=3 {cl_end}"),
        ),
        (
            "clang++",
            &msvc,
            "",
            "clang++",
            &format!("{gnu_tail} -O0 -I/p/src -DFB_PARTS=3 {gnu_end}"),
        ),
    ];
    for (cxx, build, flags, program, args) in cases {
        let tool = Tool::parse(cxx, &no_file);
        assert_eq!(tool.program, *program, "{cxx}");
        assert_eq!(
            words(&compile_args(&tool, build, &split(flags), src, 3, obj)),
            *args,
            "{cxx}"
        );
    }

    // A path with spaces that names a file is one word.
    let spaced = r"C:\Program Files\LLVM\bin\clang-cl.exe";
    let mut has_file = Fake::default();
    has_file.files.insert(spaced.to_owned(), String::new());
    let tool = Tool::parse(spaced, &has_file);
    assert_eq!((tool.program.as_str(), tool.args.len()), (spaced, 0));
    assert!(tool.is_cl(&msvc));
}

#[test]
fn a_compiler_cache_of_rustc_wrapper_launches_the_compiler() {
    let linux = build("x86_64-unknown-linux-gnu");
    let cases = [
        ("g++", None, "g++"),
        ("g++", Some("sccache"), "sccache g++"),
        (
            "clang++ -w",
            Some("/opt/bin/cachepot"),
            "/opt/bin/cachepot clang++ -w",
        ),
        (
            "cl.exe",
            Some(r"C:\tools\BuildCache.exe"),
            r"C:\tools\BuildCache.exe cl.exe",
        ),
        // Not a compiler cache, or a launcher there already.
        ("g++", Some("clippy-driver"), "g++"),
        ("g++", Some(" "), "g++"),
        ("ccache g++", Some("sccache"), "ccache g++"),
    ];
    for (cxx, wrapper, want) in cases {
        let tool = Tool::parse(cxx, &Fake::default()).through_cache(wrapper);
        let mut got = vec![tool.program.clone()];
        got.extend(tool.args.iter().cloned());
        assert_eq!(got.join(" "), want, "{cxx} {wrapper:?}");
        // The compiler is the word after the cache.
        assert_eq!(tool.is_cl(&linux), cxx.starts_with("cl."), "{cxx}");
    }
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
            let args = words(&compile_args(&Tool::new(cxx), &b, &[], "s", 1, "o"));
            assert!(
                args.split(' ').any(|a| a == want),
                "{cxx} at {level}: {args}"
            );
            assert_eq!(args.contains("/MT"), cxx == "cl", "{args}");
            let last_flag = if cxx == "cl" { "/GL-" } else { "-fno-lto" };
            assert!(args.contains(last_flag), "{args}");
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
            || default_archiver(build, &cxx, None, &Fake::default()),
            |a| Tool::parse(a, &Fake::default()),
        );
        let archive = concat(&["/o/", build.archive_name()]);
        assert_eq!(ar.program, *program);
        assert_eq!(words(&archive_args(&ar, &archive, &objects)), *args);
    }
    let clang_cl = Tool::new("clang-cl");
    let none = Fake::default();
    assert_eq!(
        default_archiver(&msvc, &clang_cl, None, &none).program,
        "llvm-lib"
    );
    assert_eq!(
        default_archiver(&linux, &clang_cl, None, &none).program,
        "ar"
    );
    // Beside a cl.exe named by its path, when it is there.
    let mut vs = Fake::default();
    vs.files.insert(r"C:\VS\bin\lib.exe".into(), String::new());
    for (cl, lib) in [
        (r"C:\VS\bin\cl.exe", r"C:\VS\bin\lib.exe"),
        (r"C:\VS\bin\CL.EXE", r"C:\VS\bin\lib.exe"),
        (r"D:\cl.exe", "lib.exe"),
    ] {
        assert_eq!(
            default_archiver(&msvc, &Tool::new(cl), None, &vs).program,
            lib
        );
    }
    // The installation's, with its PATH, over the one beside cl.exe.
    let mut found = Tool::new(r"C:\VS\2022\bin\lib.exe");
    found.path = Some(r"C:\VS\2022\bin;C:\Windows".to_owned());
    let lib = default_archiver(&msvc, &Tool::new(r"C:\VS\bin\cl.exe"), Some(found), &vs);
    assert_eq!(lib.program, r"C:\VS\2022\bin\lib.exe");
    assert_eq!(lib.path.as_deref(), Some(r"C:\VS\2022\bin;C:\Windows"));
}

#[test]
fn units_split_the_eight_parts() {
    let gcc = Tool::new("g++");
    let clang = Tool::parse("ccache clang++-14", &Fake::default());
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

/// Adds an installation of Visual Studio at `vs` to `fake`: the tools'
/// version in the default file (`default` names another file, as
/// `v142`), and cl.exe and lib.exe in each of `folders` (`Hostx64/arm64`)
/// of `VC/Tools/MSVC/<version>/bin`.
fn add_vs(fake: &mut Fake, vs: &str, default: &str, version: &str, folders: &[&str]) {
    let name = if default.is_empty() {
        String::new()
    } else {
        format!(".{default}")
    };
    fake.files.insert(
        format!("{vs}/VC/Auxiliary/Build/Microsoft.VCToolsVersion{name}.default.txt"),
        format!("{version}\r\n"),
    );
    for folder in folders {
        let bin = format!("{vs}/VC/Tools/MSVC/{version}/bin/{folder}");
        fake.files.insert(format!("{bin}/cl.exe"), String::new());
        fake.files.insert(format!("{bin}/lib.exe"), String::new());
    }
}

/// A machine whose vswhere.exe, under `/pf` (for `%ProgramFiles(x86)%`),
/// lists `installs`, with `/` as separator.
fn vswhere(installs: &[&str]) -> Fake {
    let mut fake = Fake::with(&[("ProgramFiles(x86)", "/pf"), ("PATH", r"C:\Windows")]);
    let vswhere = "/pf/Microsoft Visual Studio/Installer/vswhere.exe";
    fake.files.insert(vswhere.to_owned(), String::new());
    let mut out = String::new();
    for install in installs {
        out.push_str(install);
        out.push_str("\r\n");
    }
    fake.runs.insert(vswhere.to_owned(), out);
    fake
}

/// What `find_msvc` finds: the cl.exe and the PATH it runs with, `PATH:`
/// and the cl.exe found there, or `missing:` and why.
fn lookup(fake: &Fake, host: &str) -> String {
    match find_msvc(host, "/", fake) {
        MsvcLookup::Found(m) => {
            assert_eq!(m.lib, m.cl.replace("/cl.exe", "/lib.exe"));
            format!("{} with {}", m.cl, m.path)
        }
        MsvcLookup::FromPath(cl) => format!("PATH: {cl}"),
        MsvcLookup::Missing(why) => format!("missing: {why}"),
    }
}

#[test]
fn msvc_is_found_in_every_layout_of_visual_studio() {
    const X64: &str = "x86_64-pc-windows-msvc";
    const ARM64: &str = "aarch64-pc-windows-msvc";
    let vs22 = "/vs/2022/BuildTools";
    let vs19 = "/vs/2019/Community";
    let bin22 = format!("{vs22}/VC/Tools/MSVC/14.38.1/bin");
    let bin19 = format!("{vs19}/VC/Tools/MSVC/14.29.3/bin");

    let mut common = vswhere(&[vs22]);
    add_vs(
        &mut common,
        vs22,
        "",
        "14.38.1",
        &["Hostx64/x64", "Hostx86/x86"],
    );
    let mut x86 = vswhere(&[vs22]);
    add_vs(
        &mut x86,
        vs22,
        "",
        "14.38.1",
        &["Hostx64/x64", "Hostx86/x86"],
    );
    x86.vars.remove("ProgramFiles(x86)");
    x86.vars.insert("ProgramFiles".into(), "/pf".into());
    // An arm64 host before VS 2022 17.4: only x64's and x86's compilers
    // for arm64, which need their own host's folder on PATH.
    let mut arm64_2019 = vswhere(&[vs19]);
    add_vs(
        &mut arm64_2019,
        vs19,
        "",
        "14.29.3",
        &["Hostx86/arm64", "Hostx64/arm64"],
    );
    let mut arm64_native = vswhere(&[vs22]);
    add_vs(
        &mut arm64_native,
        vs22,
        "",
        "14.38.1",
        &["Hostarm64/arm64", "Hostx64/arm64"],
    );
    // An x86 prompt of VS 2019, VS 2022 the latest: the prompt's own
    // installation and tools' version.
    let mut prompt_2019 = vswhere(&[vs22, vs19]);
    add_vs(&mut prompt_2019, vs22, "", "14.38.1", &["Hostx64/x64"]);
    add_vs(
        &mut prompt_2019,
        vs19,
        "",
        "14.29.3",
        &["Hostx64/x64", "Hostx86/x86"],
    );
    for (name, value) in [
        ("VCINSTALLDIR", r"C:\VS19\VC\"),
        ("VSCMD_ARG_TGT_ARCH", "x86"),
        ("VSINSTALLDIR", &format!("{vs19}/")),
        ("VCToolsVersion", "14.29.3"),
    ] {
        prompt_2019.vars.insert(name.into(), value.into());
    }
    // Stale prompt variables, no cl.exe on PATH: the lookup goes on.
    let mut stale = vswhere(&[vs22]);
    add_vs(&mut stale, vs22, "", "14.38.1", &["Hostx64/x64"]);
    stale
        .vars
        .insert("VCINSTALLDIR".into(), r"C:\VS\VC\".into());
    stale.vars.insert("VSCMD_ARG_TGT_ARCH".into(), "x64".into());
    // The latest without the host's tools (a partial installation), then
    // one without a version file, then a complete one.
    let mut partial = vswhere(&["/vs/2022/Preview", vs22, vs19]);
    add_vs(
        &mut partial,
        "/vs/2022/Preview",
        "",
        "14.40.1",
        &["Hostx86/x86"],
    );
    add_vs(&mut partial, vs19, "", "14.29.3", &["Hostx64/x64"]);
    // VS 2022 with the v142 toolset only.
    let mut v142 = vswhere(&[vs22]);
    add_vs(&mut v142, vs22, "v142", "14.29.3", &["Hostx64/x64"]);
    add_vs(&mut v142, "/other", "v141", "14.16.2", &[]);
    v142.files.insert(
        format!("{vs22}/VC/Auxiliary/Build/Microsoft.VCToolsVersion.v141.default.txt"),
        "14.16.2".into(),
    );
    // No vswhere.exe: the installer's records, the newest first.
    let records = "/data/Microsoft/VisualStudio/Packages/_Instances";
    let mut no_vswhere = Fake::with(&[
        ("ProgramFiles(x86)", "/pf"),
        ("ProgramData", "/data"),
        ("PATH", ""),
    ]);
    let jürgen = "/Users/J\u{fc}rgen/VS";
    add_vs(&mut no_vswhere, jürgen, "", "14.38.1", &["Hostx64/x64"]);
    add_vs(&mut no_vswhere, vs19, "", "14.29.3", &["Hostx64/x64"]);
    for (id, path, version) in [
        ("1a2b", r"/vs/2019/Community", "16.11.34601.136"),
        ("9f00", r"/Users/J\u00fcrgen/VS", "17.9.34607.119"),
        ("77aa", r"/vs/2017/gone", "15.9.1"),
        ("55bb", r#"/vs/\"odd\"\\"#, "17.10.0"),
    ] {
        no_vswhere.files.insert(
            format!("{records}/{id}/state.json"),
            format!("{{\n  \"installationPath\": \"{path}\",\n  \"installationVersion\" : \"{version}\",\n  \"selectedPackages\": []\n}}"),
        );
    }
    // A Developer prompt for the host: its cl.exe on PATH, a `;` list.
    let mut prompt = Fake::with(&[
        ("VCINSTALLDIR", r"C:\VS\VC\"),
        ("VSCMD_ARG_TGT_ARCH", "x64"),
        ("PATH", "/a b/bin;;/vs/bin/"),
    ]);
    prompt.files.insert("/vs/bin/cl.exe".into(), String::new());
    // No installation, a cl.exe on PATH.
    let mut on_path = prompt.vars.clone();
    on_path.remove("VCINSTALLDIR");
    let on_path = Fake {
        vars: on_path,
        files: prompt.files.clone(),
        runs: HashMap::new(),
    };

    let cases: &[(&str, &Fake, &str, String)] = &[
        ("common", &common, X64, format!("{bin22}/Hostx64/x64/cl.exe with {bin22}/Hostx64/x64;C:\\Windows")),
        ("32-bit Windows", &x86, "i686-pc-windows-msvc", format!("{bin22}/Hostx86/x86/cl.exe with {bin22}/Hostx86/x86;C:\\Windows")),
        ("arm64, VS 2019", &arm64_2019, ARM64, format!("{bin19}/Hostx64/arm64/cl.exe with {bin19}/Hostx64/arm64;{bin19}/Hostx64/x64;C:\\Windows")),
        ("arm64, native", &arm64_native, ARM64, format!("{bin22}/Hostarm64/arm64/cl.exe with {bin22}/Hostarm64/arm64;C:\\Windows")),
        ("an x86 prompt of VS 2019", &prompt_2019, X64, format!("{bin19}/Hostx64/x64/cl.exe with {bin19}/Hostx64/x64;C:\\Windows")),
        ("stale prompt variables", &stale, X64, format!("{bin22}/Hostx64/x64/cl.exe with {bin22}/Hostx64/x64;C:\\Windows")),
        ("the latest partial", &partial, X64, format!("{bin19}/Hostx64/x64/cl.exe with {bin19}/Hostx64/x64;C:\\Windows")),
        ("v142 only", &v142, X64, format!("{vs22}/VC/Tools/MSVC/14.29.3/bin/Hostx64/x64/cl.exe with {vs22}/VC/Tools/MSVC/14.29.3/bin/Hostx64/x64;C:\\Windows")),
        ("no vswhere.exe", &no_vswhere, X64, format!("{jürgen}/VC/Tools/MSVC/14.38.1/bin/Hostx64/x64/cl.exe with {jürgen}/VC/Tools/MSVC/14.38.1/bin/Hostx64/x64;")),
        ("a prompt for the host", &prompt, X64, "PATH: /vs/bin/cl.exe".into()),
        ("cl.exe on PATH", &on_path, X64, "PATH: /vs/bin/cl.exe".into()),
    ];
    for (layout, fake, host, want) in cases {
        assert_eq!(lookup(fake, host), *want, "{layout}");
    }

    // Nothing usable: each message names every place looked at, and what
    // to install.
    let mut empty_vswhere = vswhere(&[]);
    empty_vswhere
        .vars
        .insert("ProgramData".into(), "/data".into());
    let mut failing = Fake::with(&[("ProgramFiles(x86)", "/pf")]);
    failing.files.insert(
        "/pf/Microsoft Visual Studio/Installer/vswhere.exe".into(),
        String::new(),
    );
    let mut other_prompt = partial;
    other_prompt
        .vars
        .insert("VCINSTALLDIR".into(), r"C:\VS\VC\".into());
    other_prompt
        .vars
        .insert("VSCMD_ARG_TGT_ARCH".into(), "arm64".into());
    other_prompt.files.retain(|f, _| !f.starts_with(vs19));
    let cases: &[(&str, &Fake, &[&str])] = &[
        ("nothing", &Fake::default(), &[
            "neither %ProgramFiles(x86)% nor %ProgramFiles% is set; %ProgramData% is not set; no cl.exe on PATH",
        ]),
        ("no installer, no records", &Fake::with(&[("ProgramFiles(x86)", "/pf"), ("ProgramData", "/data")]), &[
            "no Visual Studio installer (no /pf/Microsoft Visual Studio/Installer/vswhere.exe); \
             no record of an installation in /data/Microsoft/VisualStudio/Packages/_Instances; no cl.exe on PATH",
        ]),
        ("vswhere knows none", &empty_vswhere, &["vswhere.exe knows no installation of Visual Studio; no cl.exe on PATH"]),
        ("vswhere fails", &failing, &["vswhere.exe failed; %ProgramData% is not set"]),
        ("a prompt for arm64, partial installations", &other_prompt, &[
            "this is a Developer prompt for arm64 (VSCMD_ARG_TGT_ARCH), whose cl.exe makes code for that architecture, \
             but the macro runs on this x64 host: open the prompt for x64, or an ordinary terminal; ",
            "the installation /vs/2022/Preview: the C++ tools 14.40.1 have no /vs/2022/Preview/VC/Tools/MSVC/14.40.1/bin/Hostx64/x64/cl.exe; ",
            "the installation /vs/2022/BuildTools: the C++ tools' version file is missing: \
             /vs/2022/BuildTools/VC/Auxiliary/Build/Microsoft.VCToolsVersion.default.txt",
            "the installation /vs/2019/Community: the C++ tools' version file is missing",
        ]),
        ("stale prompt, nothing else", &Fake::with(&[("VCINSTALLDIR", "x"), ("VSINSTALLDIR", "/vs/gone")]), &[
            "the Developer prompt's variables (VCINSTALLDIR) are set, but no cl.exe is on PATH; \
             the Developer prompt's installation /vs/gone: the C++ tools' version file is missing",
        ]),
    ];
    for (what, fake, reasons) in cases {
        let why = lookup(fake, X64);
        assert!(
            why.starts_with("missing: no MSVC C++ compiler (cl.exe) for x64 found: "),
            "{what}: {why}"
        );
        for reason in *reasons {
            assert!(why.contains(reason), "{what}: {why}\nlacks: {reason}");
        }
        assert!(
            why.ends_with(". Install Visual Studio Build Tools with the \"Desktop development with C++\" workload \
                 (then any terminal builds the macro), or build with LLVM: set CXX=clang-cl and AR=llvm-lib"),
            "{what}: {why}"
        );
    }
    // arm64 tries each host folder, and says so.
    let mut none = vswhere(&[vs22]);
    add_vs(&mut none, vs22, "", "14.38.1", &["Hostx64/x64"]);
    let why = lookup(&none, ARM64);
    let bin = format!("{bin22}/Hostarm64/arm64/cl.exe, no {bin22}/Hostx64/arm64/cl.exe, no {bin22}/Hostx86/arm64/cl.exe");
    assert!(why.contains(&bin), "{why}");

    // Windows' own separators, and a folder that ends with one.
    let mut windows = Fake::with(&[("ProgramFiles(x86)", r"C:\Program Files (x86)\")]);
    let vswhere = r"C:\Program Files (x86)\Microsoft Visual Studio\Installer\vswhere.exe";
    windows.files.insert(vswhere.into(), String::new());
    windows.runs.insert(vswhere.into(), "D:\\VS\\\r\n".into());
    windows.files.insert(
        r"D:\VS\VC\Auxiliary\Build\Microsoft.VCToolsVersion.default.txt".into(),
        "14.40.1".into(),
    );
    for file in ["cl.exe", "lib.exe"] {
        windows.files.insert(
            format!(r"D:\VS\VC\Tools\MSVC\14.40.1\bin\Hostarm64\arm64\{file}"),
            String::new(),
        );
    }
    match find_msvc(ARM64, "\\", &windows) {
        MsvcLookup::Found(m) => {
            assert_eq!(m.path, r"D:\VS\VC\Tools\MSVC\14.40.1\bin\Hostarm64\arm64;")
        }
        _ => panic!("not found"),
    }
}

/// The first bytes of an object of each kind.
fn elf(machine: u16, big_endian: bool) -> Vec<u8> {
    let mut b = vec![0x7f, b'E', b'L', b'F', 2, if big_endian { 2 } else { 1 }, 1];
    b.resize(18, 0);
    let m = if big_endian {
        machine.to_be_bytes()
    } else {
        machine.to_le_bytes()
    };
    b.extend(m);
    b.resize(64, 0);
    b
}

fn coff(machine: u16) -> Vec<u8> {
    let mut b = machine.to_le_bytes().to_vec();
    b.resize(64, 0);
    b
}

fn macho(cputype: u32) -> Vec<u8> {
    let mut b = vec![0xcf, 0xfa, 0xed, 0xfe];
    b.extend(cputype.to_le_bytes());
    b.resize(64, 0);
    b
}

/// A 64-bit Mach-O object for x86-64 whose one load command is `cmd`,
/// with `platform` where LC_BUILD_VERSION has it.
fn macho_with(cmd: u32, platform: u32) -> Vec<u8> {
    let mut b = macho(0x0100_0007);
    b[16..20].copy_from_slice(&1u32.to_le_bytes());
    b.truncate(32);
    for word in [cmd, 24, platform, 0, 0, 0] {
        b.extend(word.to_le_bytes());
    }
    b
}

#[test]
fn apple_objects_are_for_macos() {
    let mac = "x86_64-apple-darwin";
    // A universal object whose x86-64 slice, at 64, is for iOS.
    let mut fat = vec![0xca, 0xfe, 0xba, 0xbe, 0, 0, 0, 1];
    fat.extend(0x0100_0007u32.to_be_bytes());
    fat.extend([0, 0, 0, 3, 0, 0, 0, 64]);
    fat.resize(64, 0);
    fat.extend(macho_with(0x32, 2));
    let cases: &[(&[u8], &str, Option<&str>)] = &[
        (&macho_with(0x32, 1), mac, None),
        (&macho_with(0x24, 0), mac, None),
        (&macho(0x0100_0007), mac, None),
        (
            &macho_with(0x32, 7),
            mac,
            Some("a Mach-O object for the iOS Simulator, not for macOS"),
        ),
        (
            &macho_with(0x32, 6),
            mac,
            Some("a Mach-O object for Mac Catalyst, not for macOS"),
        ),
        (
            &macho_with(0x25, 0),
            mac,
            Some("a Mach-O object for iOS, not for macOS"),
        ),
        (&fat, mac, Some("a Mach-O object for iOS, not for macOS")),
        // A load command too short to step over: what follows is not read.
        (&macho_with(0x19, 2)[..36], mac, None),
        (&macho_with(0x32, 2), "x86_64-unknown-linux-gnu", None),
    ];
    for (bytes, host, want) in cases {
        assert_eq!(
            check_platform(bytes, host).err().as_deref(),
            *want,
            "{want:?}"
        );
    }
    for (sdkroot, foreign) in [
        (None, false),
        (Some("/Applications/Xcode.app/Contents/Developer/Platforms/iPhoneOS.platform/Developer/SDKs/iPhoneOS17.0.sdk"), true),
        (Some("/Library/Developer/CommandLineTools/SDKs/MacOSX14.sdk/"), false),
        (Some("iphonesimulator"), true),
        (Some("/sdks/AppleTVOS.sdk/"), true),
        (Some("macosx"), false),
        (Some("/opt/sdk"), false),
    ] {
        assert_eq!(foreign_sdk(sdkroot), foreign, "{sdkroot:?}");
    }
}

#[test]
fn objects_are_native_code_for_the_host() {
    let linux = "x86_64-unknown-linux-gnu";
    let mut slim = elf(62, false);
    slim.extend(b"\0__gnu_lto_slim\0");
    let mut anonymous = vec![0, 0, 0xff, 0xff, 1, 0, 0x64, 0x86];
    anonymous.resize(64, 0);
    let mut bigobj = vec![0, 0, 0xff, 0xff, 2, 0, 0x64, 0x86, 0, 0, 0, 0];
    bigobj.extend(BIGOBJ);
    bigobj.resize(64, 0);
    let mut fat = vec![0xca, 0xfe, 0xba, 0xbe, 0, 0, 0, 2];
    for cpu in [0x0100_0007u32, 0x0100_000c] {
        fat.extend(cpu.to_be_bytes());
        fat.extend([0; 16]);
    }
    let ok: &[(&[u8], &str)] = &[
        (&elf(62, false), linux),
        (&elf(183, false), "aarch64-unknown-linux-gnu"),
        (&elf(62, false), "x86_64-unknown-freebsd"),
        (&elf(22, true), "s390x-unknown-linux-gnu"),
        (&elf(3, false), "i686-unknown-linux-gnu"),
        (&coff(0x8664), "x86_64-pc-windows-msvc"),
        (&coff(0x8664), "x86_64-pc-windows-gnu"),
        (&coff(0x14c), "i686-pc-windows-msvc"),
        (&coff(0xaa64), "aarch64-pc-windows-msvc"),
        (&bigobj, "x86_64-pc-windows-msvc"),
        (&macho(0x0100_000c), "aarch64-apple-darwin"),
        (&macho(0x0100_0007), "x86_64-apple-darwin"),
        (&fat, "aarch64-apple-darwin"),
        // What the check does not know, it passes.
        (&elf(999, false), "hexagon-unknown-linux-musl"),
        (b"\x01\xdf junk", "powerpc64-ibm-aix"),
    ];
    for (bytes, host) in ok {
        assert_eq!(check_object(bytes, host), Ok(()), "{host}");
    }
    let bad: &[(&[u8], &str, &str)] = &[
        (
            &elf(183, false),
            linux,
            "an ELF object for aarch64, not for this x86_64 host",
        ),
        (
            &elf(3, false),
            linux,
            "an ELF object for i686, not for this x86_64 host",
        ),
        (
            &elf(62, false),
            "aarch64-apple-darwin",
            "an ELF object, where this host links Mach-O objects",
        ),
        (
            &macho(0x0100_0007),
            "aarch64-apple-darwin",
            "a Mach-O object for x86_64, not for this aarch64 host",
        ),
        (
            &coff(0x14c),
            "x86_64-pc-windows-msvc",
            "a COFF object for i686, not for this x86_64 host",
        ),
        (
            &coff(0x8664),
            "aarch64-pc-windows-msvc",
            "a COFF object for x86_64, not for this aarch64 host",
        ),
        (b"BC\xc0\xde\x35\x14", linux, "LLVM bitcode"),
        (
            b"\xde\xc0\x17\x0b\0\0",
            "x86_64-apple-darwin",
            "LLVM bitcode",
        ),
        (&slim, linux, "GCC's intermediate code only"),
        (
            &anonymous,
            "x86_64-pc-windows-msvc",
            "whole-program optimisation (as /GL makes)",
        ),
        (
            b"",
            linux,
            "not an object file of the ELF format of this host",
        ),
        (
            b"!<arch>\n",
            "x86_64-pc-windows-msvc",
            "not an object file of the COFF format",
        ),
    ];
    for (bytes, host, want) in bad {
        match check_object(bytes, host) {
            Err(what) => assert!(what.contains(want), "{host}: {what}"),
            Ok(()) => panic!("{host}: {want}: passed"),
        }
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
