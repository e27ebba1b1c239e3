//! The compiler's command lines: the flags every unit gets, the
//! optimisation and target flags the build chooses, the user's flags, and
//! the units the engine is compiled in.

use super::env::Build;
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
use super::text::arch;
use super::text::{concat, contains, copy, push_all, push_copies, trim};
use super::tool::Tool;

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

/// How many units `cxx` compiles the engine in, by the jobs Cargo allows:
/// 1, 2, 4 or 8 units of 8, 4, 2 or 1 of the eight parts. Each unit parses
/// the headers again, so CPU time grows with the units. From four to eight
/// units clang saves little wall time or none, so it stops at four; g++
/// still saves some (docs/PERFORMANCE.md has the engine's compile by units).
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

/// cl.exe's flags for an MSVC target: C++17, and but for
/// `CRATE_CC_NO_DEFAULTS` the C runtime Rust links (its DLL unless
/// `crt-static`) and the optimisation level.
#[cfg(any(windows, test, flubbox_every_host))]
fn push_msvc_flags(args: &mut Vec<String>, build: &Build, defaults: bool) {
    args.push("/std:c++17".to_owned());
    if defaults {
        let crt = if build.crt_static { "/MT" } else { "/MD" };
        let opt = match build.opt_level.as_str() {
            "0" | "" => "/Od",
            "1" | "s" | "z" => "/O1",
            _ => "/O2",
        };
        push_all(args, &[crt, opt]);
    }
}

/// Only a Windows host has an MSVC target (see `find_msvc`), so a build
/// script built for another host has none to give flags for.
#[cfg(not(any(windows, test, flubbox_every_host)))]
fn push_msvc_flags(_args: &mut Vec<String>, _build: &Build, _defaults: bool) {}

/// The compiler's arguments (after `cxx.program`) for one unit: `parts`
/// of the engine into `object`, with the sources under `src`, the user's
/// `flags` last but for what keeps the objects native code (after them, so
/// that a packager's `-flto` makes no bitcode that rustc's linker cannot
/// read) and the file names.
pub fn compile_args(
    cxx: &Tool,
    build: &Build,
    flags: &[String],
    src: &str,
    parts: u32,
    object: &str,
) -> Vec<String> {
    let mut args = copy(&cxx.args);
    let parts = parts.to_string();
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
            push_msvc_flags(&mut args, build, defaults);
        } else {
            // clang-cl for another target: no C runtime named in the
            // objects (the linker would look for it), and in clang's
            // spelling what that target needs (it leaves /std: and /O unused).
            push_all(
                &mut args,
                &["/Zl", "/clang:-std=c++17", "/clang:-fvisibility=hidden"],
            );
            // Code that a shared library can hold, with or without the
            // defaults (see below).
            if defaults || !build.windows {
                args.push("/clang:-fPIC".to_owned());
            }
            if defaults {
                args.push(concat(&["/clang:", gnu_opt]));
            }
        }
        args.push(concat(&["/I", src]));
        args.push(concat(&["/DFB_PARTS=", &parts]));
        push_copies(&mut args, flags);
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
        }
        // The macro is a shared library: without -fPIC (which on Windows all
        // code is) its thread-local and global accesses cannot be linked
        // into one, so it stays with CRATE_CC_NO_DEFAULTS too.
        if !build.windows {
            args.push("-fPIC".to_owned());
        }
        if defaults {
            args.push(gnu_opt.to_owned());
        }
        args.push(concat(&["-I", src]));
        args.push(concat(&["-DFB_PARTS=", &parts]));
        push_copies(&mut args, flags);
        push_all(&mut args, &["-fno-lto", "-c", ENGINE, "-o", object]);
    }
    args
}
