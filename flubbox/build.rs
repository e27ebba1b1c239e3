//! Probes whether the compiler accepts the unstable generic member access
//! of `std::error::Error` (`provide` and `std::error::Request`) in this
//! crate (`provide_probe.rs`, the same file as in the derive's build
//! script), and sets `cfg(error_generic_member_access)` when it does: on a
//! nightly compiler, or on any compiler when `RUSTC_BOOTSTRAP` allows
//! unstable features.
//!
//! When it does not, but another crate of the build may still have the
//! API (a compiler that allows unstable features but not this one, or
//! `RUSTC_BOOTSTRAP` naming crates), it sets
//! `cfg(flubbox_provide_unavailable)`, under which forwarding a source's
//! backtrace is a compile error rather than a no-op.
//!
//! Every clean build compiles this script, so it is kept to one child
//! process and the few calls of std that it needs (see
//! `provide_probe.rs`; docs/PERFORMANCE.md has what it costs).

mod provide_probe;

use provide_probe::Provide;

fn main() {
    println!(
        "cargo:rerun-if-changed=build.rs\n\
         cargo:rerun-if-changed=provide_probe.rs\n\
         cargo:rerun-if-changed=probe.rs\n\
         cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
         cargo::rustc-check-cfg=cfg(error_generic_member_access)\n\
         cargo::rustc-check-cfg=cfg(flubbox_provide_unavailable)"
    );
    match probe() {
        Provide::Here => println!("cargo:rustc-cfg=error_generic_member_access"),
        Provide::Elsewhere => println!("cargo:rustc-cfg=flubbox_provide_unavailable"),
        Provide::Nowhere => {}
    }
}

/// Runs the probe's compiler and reads its answer.
fn probe() -> Provide {
    let command = match std::env::var("OUT_DIR") {
        Ok(out_dir) => provide_probe::command(&out_dir, "probe.rs", "flubbox"),
        Err(_) => None,
    };
    let mut cmd = match command {
        Some(cmd) => cmd,
        None => return Provide::Nowhere,
    };
    // Its standard input closed, its output kept, as `output` runs it.
    match cmd.output() {
        Ok(out) => {
            let closed = holds(&out.stderr, provide_probe::CLOSED_CHANNEL.as_bytes());
            provide_probe::answer(out.status.success(), closed)
        }
        Err(_) => Provide::Nowhere,
    }
}

/// Whether `text` holds `part`.
fn holds(text: &[u8], part: &[u8]) -> bool {
    let mut k = 0;
    while k + part.len() <= text.len() {
        if &text[k..k + part.len()] == part {
            return true;
        }
        k += 1;
    }
    false
}
