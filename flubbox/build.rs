//! Probes whether the compiler accepts the unstable generic member access
//! of `std::error::Error` (`provide` and `std::error::Request`) in this
//! crate, and sets `cfg(error_generic_member_access)` when it does: on a
//! nightly compiler, or on any compiler when `RUSTC_BOOTSTRAP` allows
//! unstable features. The probe (`probe.rs`) is compiled to metadata only,
//! with the flags and the target of this crate's own compile, so that it
//! succeeds exactly when the crate may enable the feature.
//!
//! When it does not, but another crate of the build may still have the
//! API (a compiler that allows unstable features but not this one, or
//! `RUSTC_BOOTSTRAP` naming crates), it sets
//! `cfg(flubbox_provide_unavailable)`, under which forwarding a source's
//! backtrace is a compile error rather than a no-op.
//!
//! Every clean build compiles this script, so it is kept to one child
//! process and the few calls of std that it needs, in plain loops and
//! matches (no `?`, closure or range iterator): each generic of std it uses
//! is compiled into it. Its compile takes about 180 million instructions
//! of rustc: `fn main() {}` 33 million, one `Command` made and dropped 125.

use std::env::var_os;
use std::process::{Command, Stdio};

fn main() {
    println!(
        "cargo:rerun-if-changed=build.rs\n\
         cargo:rerun-if-changed=probe.rs\n\
         cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
         cargo::rustc-check-cfg=cfg(error_generic_member_access)\n\
         cargo::rustc-check-cfg=cfg(flubbox_provide_unavailable)"
    );
    match probe() {
        Some(true) => println!("cargo:rustc-cfg=error_generic_member_access"),
        Some(false) => println!("cargo:rustc-cfg=flubbox_provide_unavailable"),
        None => {}
    }
}

/// Whether the probe compiles (`Some(true)`); else whether a crate of the
/// build other than this one may still have the API (`Some(false)`), or
/// not (`None`).
fn probe() -> Option<bool> {
    let (Some(out_dir), Some(target)) = (var_os("OUT_DIR"), var_os("TARGET")) else {
        return None;
    };
    let mut cmd = match var_os("RUSTC") {
        Some(rustc) => Command::new(rustc),
        None => Command::new("rustc"),
    };
    // The flags of the real compile, `-Z allow-features` for one, in
    // Cargo's encoding: separated by 0x1f.
    if let Some(flags) = var_os("CARGO_ENCODED_RUSTFLAGS") {
        if let Some(flags) = flags.to_str() {
            let b = flags.as_bytes();
            let mut start = 0;
            let mut k = 0;
            while k <= b.len() {
                if k == b.len() || b[k] == 0x1f {
                    if k > start {
                        cmd.arg(&flags[start..k]);
                    }
                    start = k + 1;
                }
                k += 1;
            }
        }
    }
    // Named as this crate, so that `RUSTC_BOOTSTRAP=flubbox` lets it in;
    // RUSTC_BOOTSTRAP reaches it through the inherited environment. Lints
    // capped: a `-D warnings` in the flags must not fail it.
    cmd.arg("--edition=2021")
        .arg("--crate-name=flubbox")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--cap-lints=allow")
        .arg("--target")
        .arg(&target)
        .arg("--out-dir")
        .arg(&out_dir)
        // Cargo runs build scripts in their package's directory.
        .arg("probe.rs")
        .stdin(Stdio::null())
        .stdout(Stdio::null());
    let out = match cmd.output() {
        Ok(out) => out,
        Err(_) => return None,
    };
    if out.status.success() {
        return Some(true);
    }
    // E0554: no `#![feature]` on this release channel (stable, beta, or
    // RUSTC_BOOTSTRAP=-1). Then only crates that RUSTC_BOOTSTRAP names may
    // have the API. Any other failure comes from a compiler that allows
    // unstable features, in some crate at least.
    let e = out.stderr.as_slice();
    let mut k = 0;
    while k + 5 <= e.len() && &e[k..k + 5] != b"E0554" {
        k += 1;
    }
    if k + 5 > e.len() {
        return Some(false);
    }
    match var_os("RUSTC_BOOTSTRAP") {
        Some(v) if !v.is_empty() && v != "-1" => Some(false),
        _ => None,
    }
}
