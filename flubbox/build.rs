//! Probes whether the compiler accepts the unstable generic member access
//! of `std::error::Error` (`provide` and `std::error::Request`), and sets
//! `cfg(error_generic_member_access)` when it does: on a nightly compiler,
//! or on any compiler when `RUSTC_BOOTSTRAP` allows unstable features.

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
    if probe() {
        println!("cargo:rustc-cfg=error_generic_member_access");
    }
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
        .arg("--crate-name=flubbox_probe")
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
    cmd.status().map(|s| s.success()).unwrap_or(false)
}
