//! Where Visual Studio keeps cl.exe and lib.exe, for a build with no `CXX`
//! on an MSVC host, found as the `cc` crate (and so rustc, for its linker)
//! finds them, so that any terminal builds the macro:
//!
//! 1. A Developer prompt for the host (`VCINSTALLDIR`, with
//!    `VSCMD_ARG_TGT_ARCH` the host's architecture or unset): the cl.exe of
//!    `PATH`. With none there, the prompt's variables are stale, and the
//!    lookup goes on.
//! 2. The prompt's own installation (`VSINSTALLDIR`), with the tools'
//!    version it chose (`VCToolsVersion`), for a prompt of any architecture.
//! 3. Every installation, the latest first: as `vswhere.exe` (at its fixed
//!    place under `%ProgramFiles(x86)%`) lists them, Previews included;
//!    without it, as the installer's records of its instances
//!    (`%ProgramData%\Microsoft\VisualStudio\Packages\_Instances\<id>\
//!    state.json`) name them. The first whose tools for the host are all
//!    there is taken.
//! 4. Outside a prompt, a cl.exe on `PATH`.
//!
//! In an installation, the default tools' version is in
//! `VC\Auxiliary\Build\Microsoft.VCToolsVersion.default.txt` (else in that
//! of the newest older toolset, `Microsoft.VCToolsVersion.v142.default.txt`,
//! when only such a toolset is installed), and the tools in
//! `VC\Tools\MSVC\<version>\bin\Host<host>\<arch>`: on an arm64 host the
//! native folder, then those of x64 and x86, which run emulated (before
//! Visual Studio 2022 17.4 there is no other). The message when nothing is
//! found names every place looked at.
//!
//! Only a Windows host looks, so `PATH` is a `;` list whatever `sep` (the
//! file system's separator) is: the tests run it on Linux with `/`.

use super::env::System;
use super::text::{arch, concat, find, first_line, next_line, trim};

/// The tools of a Visual Studio installation for the host.
pub struct Msvc {
    pub cl: String,
    pub lib: String,
    /// The `PATH` to run them with: their folders first.
    pub path: String,
}

/// Where cl.exe is, for a build with no `CXX` on an MSVC host.
pub enum MsvcLookup {
    /// The cl.exe of `PATH` (the path of it): that of a Developer prompt
    /// for the host, or, with no installation found, any.
    FromPath(String),
    Found(Msvc),
    /// Nothing usable: what was looked at, and what to do about it.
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

/// The folders `Host<name>` whose tools run on a host of `arch`, in the
/// order they are tried.
fn host_dirs(arch: &str) -> &'static [&'static str] {
    match arch {
        "arm64" => &["arm64", "x64", "x86"],
        "x64" => &["x64"],
        "x86" => &["x86"],
        _ => &["arm"],
    }
}

/// Finds cl.exe and lib.exe for `host` (see the module's comment). `sep` is
/// the file system's separator (`\` on Windows).
pub fn find_msvc(host: &str, sep: &str, sys: &dyn System) -> MsvcLookup {
    let arch = msvc_arch(host);
    // Every place looked at, for the message.
    let mut looked = String::new();
    let in_prompt = non_blank(sys, "VCINSTALLDIR").is_some();
    let prompt_arch = match sys.var("VSCMD_ARG_TGT_ARCH") {
        Some(value) if in_prompt => trim(&value).to_ascii_lowercase(),
        _ => String::new(),
    };
    let other_arch = !prompt_arch.is_empty() && prompt_arch != arch;
    if in_prompt && !other_arch {
        if let Some(cl) = on_path(sep, sys) {
            return MsvcLookup::FromPath(cl);
        }
        note(
            &mut looked,
            "the Developer prompt's variables (VCINSTALLDIR) are set, but no cl.exe is on PATH",
        );
    }
    if other_arch {
        note(
            &mut looked,
            &concat(&[
                "this is a Developer prompt for ",
                &prompt_arch,
                " (VSCMD_ARG_TGT_ARCH), whose cl.exe makes code for that architecture, but the macro runs on this ",
                arch,
                " host: open the prompt for ",
                arch,
                ", or an ordinary terminal",
            ]),
        );
    }
    if arch.is_empty() {
        note(
            &mut looked,
            "Visual Studio has no tools that run on this host",
        );
    } else {
        if let Some(install) = non_blank(sys, "VSINSTALLDIR") {
            let version = sys.var("VCToolsVersion");
            match tools(&install, version.as_deref(), arch, sep, sys) {
                Ok(msvc) => return MsvcLookup::Found(msvc),
                Err(why) => note(
                    &mut looked,
                    &concat(&[
                        "the Developer prompt's installation ",
                        trim(&install),
                        ": ",
                        &why,
                    ]),
                ),
            }
        }
        for install in &installations(sep, sys, &mut looked) {
            match tools(install, None, arch, sep, sys) {
                Ok(msvc) => return MsvcLookup::Found(msvc),
                Err(why) => note(
                    &mut looked,
                    &concat(&["the installation ", install, ": ", &why]),
                ),
            }
        }
    }
    if !in_prompt {
        if let Some(cl) = on_path(sep, sys) {
            return MsvcLookup::FromPath(cl);
        }
        note(&mut looked, "no cl.exe on PATH");
    }
    MsvcLookup::Missing(concat(&[
        "no MSVC C++ compiler (cl.exe) for ",
        arch,
        " found: ",
        &looked,
        ". Install Visual Studio Build Tools with the \"Desktop development with C++\" workload \
         (then any terminal builds the macro), or build with LLVM: set CXX=clang-cl and AR=llvm-lib",
    ]))
}

/// The variable `name`, when it is set to something but blanks.
fn non_blank(sys: &dyn System, name: &str) -> Option<String> {
    match sys.var(name) {
        Some(value) if !trim(&value).is_empty() => Some(value),
        _ => None,
    }
}

/// Adds `what` to the places looked at.
fn note(looked: &mut String, what: &str) {
    if !looked.is_empty() {
        looked.push_str("; ");
    }
    looked.push_str(what);
}

/// `dir` and `parts`, joined by `sep` (a separator that `dir` ends with
/// is not doubled).
fn join(dir: &str, parts: &[&str], sep: &str) -> String {
    let dir = trim(dir);
    let mut end = dir.len();
    while end > 0 && matches!(dir.as_bytes()[end - 1], b'\\' | b'/') {
        end -= 1;
    }
    let mut path = String::from(&dir[..end]);
    for part in parts {
        path.push_str(sep);
        path.push_str(part);
    }
    path
}

/// The cl.exe of the first folder of `PATH` that has one.
fn on_path(sep: &str, sys: &dyn System) -> Option<String> {
    let path = sys.var("PATH").unwrap_or_default();
    let mut rest = path.as_str();
    while !rest.is_empty() {
        let bytes = rest.as_bytes();
        let mut end = 0;
        while end < bytes.len() && bytes[end] != b';' {
            end += 1;
        }
        let dir = trim(&rest[..end]);
        if !dir.is_empty() {
            let cl = join(dir, &["cl.exe"], sep);
            if sys.is_file(&cl) {
                return Some(cl);
            }
        }
        rest = rest.get(end + 1..).unwrap_or("");
    }
    None
}

/// The installations of Visual Studio, the latest first: as vswhere.exe
/// lists them, else as the installer's records of its instances.
fn installations(sep: &str, sys: &dyn System, looked: &mut String) -> Vec<String> {
    let mut found = Vec::new();
    let programs = match non_blank(sys, "ProgramFiles(x86)") {
        Some(dir) => Some(dir),
        None => non_blank(sys, "ProgramFiles"),
    };
    if let Some(programs) = programs {
        let vswhere = join(
            &programs,
            &["Microsoft Visual Studio", "Installer", "vswhere.exe"],
            sep,
        );
        if sys.is_file(&vswhere) {
            // Every product (Build Tools too), Previews too, newest first,
            // the paths in UTF-8 rather than the console's code page. No
            // -requires: the toolset of an older version is another
            // component, and the tools are looked for below all the same.
            let args = [
                "-products",
                "*",
                "-prerelease",
                "-sort",
                "-utf8",
                "-property",
                "installationPath",
                "-nologo",
            ];
            match sys.run(&vswhere, &args) {
                Some(out) => {
                    let mut rest = out.as_str();
                    while !rest.is_empty() {
                        let (line, after) = next_line(rest);
                        if !trim(line).is_empty() {
                            found.push(trim(line).to_owned());
                        }
                        rest = after;
                    }
                    if found.is_empty() {
                        note(
                            looked,
                            &concat(&[&vswhere, " knows no installation of Visual Studio"]),
                        );
                    }
                    return found;
                }
                None => note(looked, &concat(&[&vswhere, " failed"])),
            }
        } else {
            note(
                looked,
                &concat(&["no Visual Studio installer (no ", &vswhere, ")"]),
            );
        }
    } else {
        note(
            looked,
            "neither %ProgramFiles(x86)% nor %ProgramFiles% is set",
        );
    }
    let data = match non_blank(sys, "ProgramData") {
        Some(dir) => dir,
        None => {
            note(looked, "%ProgramData% is not set");
            return found;
        }
    };
    let records = join(
        &data,
        &["Microsoft", "VisualStudio", "Packages", "_Instances"],
        sep,
    );
    // Each instance's path, the newest first.
    let mut versions = Vec::new();
    for id in &sys.list(&records) {
        let text = match sys.read(&join(&records, &[id, "state.json"], sep)) {
            Some(text) => text,
            None => continue,
        };
        let path = match json_string(&text, "installationPath") {
            Some(path) if !trim(&path).is_empty() => path,
            _ => continue,
        };
        let version = match json_string(&text, "installationVersion") {
            Some(version) => version_key(&version),
            None => 0,
        };
        found.push(path);
        versions.push(version);
        let mut at = found.len() - 1;
        while at > 0 && versions[at - 1] < versions[at] {
            found.swap(at - 1, at);
            versions.swap(at - 1, at);
            at -= 1;
        }
    }
    if found.is_empty() {
        note(
            looked,
            &concat(&["no record of an installation in ", &records]),
        );
    }
    found
}

/// A version such as `17.9.34607.119` as a number that orders versions:
/// its first four parts, 16 bits each.
fn version_key(text: &str) -> u64 {
    let mut key = 0;
    let mut part: u64 = 0;
    let mut parts = 0;
    for b in text.bytes() {
        if b == b'.' {
            key = key << 16 | part;
            part = 0;
            parts += 1;
            if parts == 4 {
                return key;
            }
        } else if b.is_ascii_digit() && part < 0xffff {
            part = part * 10 + u64::from(b - b'0');
            if part > 0xffff {
                part = 0xffff;
            }
        }
    }
    while parts < 4 {
        key = key << 16 | part;
        part = 0;
        parts += 1;
    }
    key
}

/// The string value of the first member `key` of the JSON text, with the
/// escapes a path can hold read (`\\`, `\"`, `\/`, `\u00fc`).
// Without `?`, whose generic code would be compiled into the script.
fn json_string(text: &str, key: &str) -> Option<String> {
    let quoted = concat(&["\"", key, "\""]);
    let bytes = text.as_bytes();
    let mut at = match find(bytes, quoted.as_bytes()) {
        Some(at) => at + quoted.len(),
        None => return None,
    };
    while at < bytes.len() && matches!(bytes[at], b' ' | b'\t' | b'\r' | b'\n' | b':') {
        at += 1;
    }
    if at >= bytes.len() || bytes[at] != b'"' {
        return None;
    }
    at += 1;
    let mut value = String::new();
    // The start of the text not yet copied to `value`.
    let mut start = at;
    while at < bytes.len() {
        match bytes[at] {
            b'"' => {
                value.push_str(&text[start..at]);
                return Some(value);
            }
            b'\\' if at + 1 < bytes.len() => {
                value.push_str(&text[start..at]);
                if bytes[at + 1] == b'u' && at + 6 <= bytes.len() {
                    let hex = text.get(at + 2..at + 6).unwrap_or("");
                    let code = u32::from_str_radix(hex, 16).unwrap_or(0xfffd);
                    value.push(char::from_u32(code).unwrap_or('\u{fffd}'));
                    at += 6;
                } else {
                    value.push(char::from(bytes[at + 1]));
                    at += 2;
                }
                start = at;
            }
            _ => at += 1,
        }
    }
    None
}

/// cl.exe and lib.exe for `arch` in the installation at `install`, of the
/// tools' `version` (else the installation's default), or why not.
// Without `?`, whose generic code would be compiled into the script.
#[allow(clippy::question_mark)]
fn tools(
    install: &str,
    version: Option<&str>,
    arch: &str,
    sep: &str,
    sys: &dyn System,
) -> Result<Msvc, String> {
    let vc = join(install, &["VC"], sep);
    let version = match version {
        Some(v) if !trim(v).is_empty() => trim(v).to_owned(),
        _ => match default_version(&vc, sep, sys) {
            Ok(v) => v,
            Err(why) => return Err(why),
        },
    };
    let msvc = join(&vc, &["Tools", "MSVC", &version, "bin"], sep);
    let mut missing = String::new();
    for host in host_dirs(arch) {
        let host_dir = concat(&["Host", host]);
        let bin = join(&msvc, &[&host_dir, arch], sep);
        let cl = join(&bin, &["cl.exe"], sep);
        let lib = join(&bin, &["lib.exe"], sep);
        let absent = if !sys.is_file(&cl) {
            cl
        } else if !sys.is_file(&lib) {
            lib
        } else {
            // A compiler hosted on another architecture also needs the
            // DLLs of its host's own folder.
            let mut path = bin.clone();
            if *host != arch {
                path.push(';');
                path.push_str(&join(&msvc, &[&host_dir, host], sep));
            }
            path.push(';');
            path.push_str(&sys.var("PATH").unwrap_or_default());
            return Ok(Msvc { cl, lib, path });
        };
        missing.push_str(if missing.is_empty() { "no " } else { ", no " });
        missing.push_str(&absent);
    }
    Err(concat(&["the C++ tools ", &version, " have ", &missing]))
}

/// The toolsets before the current one whose default version an
/// installation may name, the newest first.
const OLDER_TOOLSETS: &[&str] = &["v145", "v144", "v143", "v142", "v141"];

/// The version of the C++ tools that an installation's `VC` folder names
/// as its default: that of the current toolset, else that of the newest
/// older toolset installed (`Microsoft.VCToolsVersion.v142.default.txt`).
fn default_version(vc: &str, sep: &str, sys: &dyn System) -> Result<String, String> {
    let build = join(vc, &["Auxiliary", "Build"], sep);
    let default = join(&build, &["Microsoft.VCToolsVersion.default.txt"], sep);
    let mut file = default.clone();
    if !sys.is_file(&file) {
        for toolset in OLDER_TOOLSETS {
            let name = concat(&["Microsoft.VCToolsVersion.", toolset, ".default.txt"]);
            let older = join(&build, &[&name], sep);
            if sys.is_file(&older) {
                file = older;
                break;
            }
        }
    }
    match sys.read(&file) {
        Some(text) if !first_line(&text).is_empty() => Ok(first_line(&text).to_owned()),
        _ => Err(concat(&[
            "the C++ tools' version file is missing: ",
            &default,
            " (nor is there a Microsoft.VCToolsVersion.v14x.default.txt beside it)",
        ])),
    }
}
