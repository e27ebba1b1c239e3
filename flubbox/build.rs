//! Probes whether the compiler accepts the unstable generic member access
//! of `std::error::Error` (`provide` and `std::error::Request`) in this
//! crate, and sets `cfg(error_generic_member_access)` when it does: on a
//! nightly compiler, or on any compiler when `RUSTC_BOOTSTRAP` allows
//! unstable features.
//!
//! When it does not, but another crate of the build may still have the
//! API (a nightly compiler, or `RUSTC_BOOTSTRAP` naming crates), it sets
//! `cfg(flubbox_provide_unavailable)`, under which forwarding a source's
//! backtrace is a compile error rather than a no-op.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::{Command, Stdio};

const PROBE: &str = r#"
#![feature(error_generic_member_access)]
use std::error::{Error, Request};
use std::fmt;

#[derive(Debug)]
struct Probe;

impl fmt::Display for Probe {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("probe")
    }
}

impl Error for Probe {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<Probe>(self);
    }
}

pub fn probe(e: &dyn Error) -> Option<&Probe> {
    std::error::request_ref::<Probe>(e)
}
"#;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo::rustc-check-cfg=cfg(error_generic_member_access)");
    println!("cargo::rustc-check-cfg=cfg(flubbox_provide_unavailable)");
    if probe() {
        println!("cargo:rustc-cfg=error_generic_member_access");
    } else if unstable_elsewhere() {
        println!("cargo:rustc-cfg=flubbox_provide_unavailable");
    }
}

/// Whether some crate of the build may use unstable features although this
/// one cannot: `RUSTC_BOOTSTRAP` set to crate names (`-1` forbids them
/// everywhere), or a nightly or development compiler.
fn unstable_elsewhere() -> bool {
    match env::var("RUSTC_BOOTSTRAP") {
        Ok(v) if v.trim() == "-1" => return false,
        Ok(v) if !v.trim().is_empty() => return true,
        _ => {}
    }
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    Command::new(rustc)
        .arg("-vV")
        .stderr(Stdio::null())
        .output()
        .ok()
        .and_then(|out| String::from_utf8(out.stdout).ok())
        .and_then(|text| {
            text.lines()
                .find_map(|l| l.strip_prefix("release:").map(|r| r.trim().to_owned()))
        })
        .is_some_and(|release| release.contains("-nightly") || release.contains("-dev"))
}

fn probe() -> bool {
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let file = out_dir.join("probe.rs");
    if fs::write(&file, PROBE).is_err() {
        return false;
    }
    let mut cmd = Command::new(rustc);
    cmd.arg("--edition=2021")
        // Named as this crate, so that `RUSTC_BOOTSTRAP=flubbox` lets it in.
        .arg("--crate-name=flubbox")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--out-dir")
        .arg(&out_dir)
        .arg(&file)
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    if let Ok(target) = env::var("TARGET") {
        cmd.arg("--target").arg(target);
    }
    // RUSTC_BOOTSTRAP reaches the child through the inherited environment.
    cmd.status().is_ok_and(|s| s.success())
}
