//! Sets `cfg(error_generic_member_access)` when the compiler accepts the
//! unstable `provide` API of `std::error::Error` (nightly, or any compiler
//! with `RUSTC_BOOTSTRAP=1`), so that backtrace tests build only there;
//! names the compiler to the tests as `FLUBBOX_E2E_RUSTC`.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::{Command, Stdio};

const PROBE: &str = "#![feature(error_generic_member_access)]\n\
    pub fn probe(e: &dyn std::error::Error) -> Option<&u8> { std::error::request_ref::<u8>(e) }\n";

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo::rustc-check-cfg=cfg(error_generic_member_access)");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let file = out_dir.join("probe.rs");
    fs::write(&file, PROBE).expect("write the probe");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    // The compiler of this build, for tests that start it themselves.
    println!("cargo:rustc-env=FLUBBOX_E2E_RUSTC={}", rustc.to_string_lossy());
    let ok = Command::new(&rustc)
        .args([
            "--edition=2021",
            "--crate-type=lib",
            "--crate-name=e2e_probe",
            "--emit=metadata",
        ])
        .arg("--out-dir")
        .arg(&out_dir)
        .arg(&file)
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status()
        .map(|s| s.success())
        .unwrap_or(false);
    if ok {
        println!("cargo:rustc-cfg=error_generic_member_access");
    }
}
