//! Whether the unstable generic member access of `core::error::Error`
//! (`provide` and `Request`) is open to the build: the one question that
//! the build scripts of both crates ask, so that they answer it alike.
//! `flubbox`'s (`flubbox/build.rs`) turns on the real forwarding of
//! `provide`; `flubbox-derive`'s (`bridge/build.rs`) leaves `provide` out
//! of the generated code where no crate of the build can have it. Each
//! package holds this file, `flubbox/provide_probe.rs` and
//! `bridge/provide_probe.rs`, the same bytes (the tests check it).
//!
//! The compiler is asked to compile `probe.rs` (in each package, beside
//! this file) to metadata only, with the flags and the target of the
//! crate's own compile, named as the crate that would enable the feature,
//! so that it succeeds exactly when that crate may: on a nightly compiler,
//! or on any compiler when `RUSTC_BOOTSTRAP` allows unstable features
//! (everywhere, or in that crate), unless the flags close it (`-Z
//! allow-features=` without it). The runtime's probe is named `flubbox`.
//! The derive's (`bridge/probe.rs`) holds the runtime's whole and also asks
//! for the compiler's spans of parts of literals (nightly only), named
//! `flubbox_derive`: its `Here` means both are open to the macro. Whether
//! the API is closed everywhere is the same answer under either name. `command` makes the compiler's command
//! and `answer` says what its outcome means; each script runs it as it
//! runs its other programs (the derive's beside the engine's compilers,
//! through the same output files).
//!
//! Both scripts are compiled in every clean build, so this keeps to the few
//! calls of std it needs, in plain loops and matches (no `?`, closure or
//! range iterator).

use std::env::{var, VarError};
use std::process::Command;

/// Where the build has the API.
pub enum Provide {
    /// Open to the crate the probe is named as (and so to every crate that
    /// the same flags and `RUSTC_BOOTSTRAP` open it to).
    Here,
    /// Closed to that crate, but maybe open to another crate of the build:
    /// the compiler allows unstable features but the flags close this one,
    /// or `RUSTC_BOOTSTRAP` names other crates.
    Elsewhere,
    /// Closed to every crate: a stable or beta compiler with no
    /// `RUSTC_BOOTSTRAP` (or `RUSTC_BOOTSTRAP=-1`), or a probe that could
    /// not run.
    Nowhere,
}

/// The compiler on the probe `source` (a path from the package's
/// directory, where Cargo runs build scripts) named `crate_name`, its
/// output into `out_dir`,
/// as Cargo's variables describe the build: `RUSTC`,
/// `CARGO_ENCODED_RUSTFLAGS` and `TARGET`. It inherits `RUSTC_BOOTSTRAP`;
/// its error output is for `answer`. None when these variables are not
/// Unicode: then the build has no API.
pub fn command(out_dir: &str, source: &str, crate_name: &str) -> Option<Command> {
    let mut cmd = match var("RUSTC") {
        Ok(rustc) => Command::new(rustc),
        Err(VarError::NotPresent) => Command::new("rustc"),
        Err(_) => return None,
    };
    // The flags of the real compile, `-Z allow-features` for one, in
    // Cargo's encoding: separated by 0x1f.
    if let Ok(flags) = var("CARGO_ENCODED_RUSTFLAGS") {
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
    // Named as the crate that would enable the feature, so that
    // `RUSTC_BOOTSTRAP=flubbox` lets the runtime's in. Lints capped: a
    // `-D warnings` in the flags must not fail it.
    cmd.arg("--edition=2021")
        .arg("--crate-name")
        .arg(crate_name)
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--cap-lints=allow")
        .arg("--target");
    match var("TARGET") {
        Ok(target) => cmd.arg(target),
        Err(_) => return None,
    };
    cmd.arg("--out-dir").arg(out_dir).arg(source);
    Some(cmd)
}

/// The error of a `#![feature]` on a release channel that has none
/// (stable, beta, or `RUSTC_BOOTSTRAP=-1`).
pub const CLOSED_CHANNEL: &str = "E0554";

/// What the compiler's outcome on the probe says: whether it `compiled`,
/// else whether its error output names `CLOSED_CHANNEL`.
pub fn answer(compiled: bool, closed_channel: bool) -> Provide {
    if compiled {
        return Provide::Here;
    }
    // On a closed channel only crates that RUSTC_BOOTSTRAP names may have
    // the API. Any other failure comes from a compiler that allows
    // unstable features, in some crate at least.
    if !closed_channel {
        return Provide::Elsewhere;
    }
    match var("RUSTC_BOOTSTRAP") {
        Ok(v) if !v.is_empty() && v != "-1" => Provide::Elsewhere,
        _ => Provide::Nowhere,
    }
}
