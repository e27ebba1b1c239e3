//! Where Visual Studio keeps cl.exe and lib.exe, for a build with no `CXX`
//! on an MSVC host.

use super::env::System;
use super::text::{arch, concat, first_line, trim};

/// The tools of a Visual Studio installation for the host.
pub struct Msvc {
    pub cl: String,
    pub lib: String,
    /// The `PATH` to run them with: their folder first.
    pub path: String,
}

/// Where cl.exe is, for a build with no `CXX` on an MSVC host.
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
