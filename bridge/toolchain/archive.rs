//! The archive the objects go into: its name, the archiver of the
//! target's toolchain and its command line.

use super::env::{Build, System};
use super::text::{concat, copy, push_all, push_copies, stem};
use super::tool::Tool;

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
    push_copies(&mut args, objects);
    args
}
