//! Whether the unstable generic member access of `core::error::Error`
//! (`provide` and `Request`) is open to the build: the one question that
//! the build scripts of both crates ask, so that they answer it alike.
//! `flubbox`'s (`flubbox/build.rs`) turns on the real forwarding of
//! `provide`; `flubbox-derive`'s (`bridge/build.rs`) leaves `provide` out
//! of the generated code where no crate of the build can have it. Each
//! package holds this file, `flubbox/provide_probe.rs` and
//! `bridge/provide_probe.rs`, the same bytes (the tests check it).
//!
//! The derive's script asks in the same run whether the compiler's spans of
//! parts of literals (`proc_macro::Literal::subspan`, nightly only) are
//! open to it: `start(true)` adds them to the probe, named as
//! `flubbox_derive` then, and the answer is `Here` only where both are
//! open to that crate. Whether `provide` is closed everywhere is the same
//! question under either name.
//!
//! The compiler is asked to compile `PROBE` to metadata only, with the
//! flags and the target of the crate's own compile, named as `flubbox`, so
//! that it succeeds exactly when the runtime may enable the feature: on a
//! nightly compiler, or on any compiler when `RUSTC_BOOTSTRAP` allows
//! unstable features (everywhere, or in `flubbox`), unless the flags close
//! it (`-Z allow-features=` without it). `start` starts the compiler and
//! `finish` waits for it, so that the derive's build script compiles the
//! engine meanwhile.
//!
//! Both scripts are compiled in every clean build, so this keeps to one
//! child process and the few calls of std it needs, in plain loops and
//! matches (no `?`, closure or range iterator).

use std::env::var_os;
use std::ffi::OsString;
use std::process::{Child, Command, Stdio};

/// What `__private::FlubboxProvide` uses of the API. No `std`: the crate
/// may be built for a target without it. A macro, so that `PARTS_PROBE`
/// is one literal too.
macro_rules! probe {
    () => {
        "#![no_std]\n\
        #![feature(error_generic_member_access)]\n\
        pub fn forward<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {\n\
        \x20   error.provide(request);\n\
        }\n"
    };
}
const PROBE: &str = probe!();

/// `PROBE` and what the derive's codec uses of literals where the compiler
/// has it.
const PARTS_PROBE: &str = concat!(
    "#![feature(proc_macro_span)]\n",
    probe!(),
    "extern crate proc_macro;\n\
    pub fn part(literal: &proc_macro::Literal) -> Option<proc_macro::Span> {\n\
    \x20   literal.subspan(1..2)\n\
    }\n"
);

/// Where the build has the API.
pub enum Provide {
    /// Open to `flubbox` (and so to every crate that the same flags and
    /// `RUSTC_BOOTSTRAP` open it to).
    Here,
    /// Closed to `flubbox`, but maybe open to another crate of the build:
    /// the compiler allows unstable features but the flags close this one,
    /// or `RUSTC_BOOTSTRAP` names other crates.
    Elsewhere,
    /// Closed to every crate: a stable or beta compiler with no
    /// `RUSTC_BOOTSTRAP` (or `RUSTC_BOOTSTRAP=-1`), or a probe that could
    /// not run.
    Nowhere,
}

/// The compiler at work on the probe, and what `finish` needs to read its
/// answer.
pub struct Probe {
    child: Option<Child>,
    bootstrap: Option<OsString>,
}

/// Writes the probe into `OUT_DIR` and starts the compiler on it, as
/// Cargo's variables describe the build: `RUSTC`,
/// `CARGO_ENCODED_RUSTFLAGS`, `TARGET` and `OUT_DIR`; the compiler inherits
/// `RUSTC_BOOTSTRAP`. With `literal_parts`, as the derive's script asks.
pub fn start(literal_parts: bool) -> Probe {
    let bootstrap = var_os("RUSTC_BOOTSTRAP");
    let (Some(out_dir), Some(target)) = (var_os("OUT_DIR"), var_os("TARGET")) else {
        return Probe {
            child: None,
            bootstrap,
        };
    };
    let mut source = out_dir.clone();
    source.push("/probe.rs");
    if std::fs::write(&source, if literal_parts { PARTS_PROBE } else { PROBE }).is_err() {
        return Probe {
            child: None,
            bootstrap,
        };
    }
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
    // Named as the crate that would enable the features, so that
    // `RUSTC_BOOTSTRAP=flubbox` lets the runtime's in. Lints capped: a
    // `-D warnings` in the flags must not fail it.
    let name = if literal_parts {
        "--crate-name=flubbox_derive"
    } else {
        "--crate-name=flubbox"
    };
    cmd.arg("--edition=2021")
        .arg(name)
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--cap-lints=allow")
        .arg("--target")
        .arg(&target)
        .arg("--out-dir")
        .arg(&out_dir)
        .arg(&source)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::piped());
    Probe {
        child: cmd.spawn().ok(),
        bootstrap,
    }
}

/// Waits for the compiler and reads its answer.
pub fn finish(probe: Probe) -> Provide {
    let out = match probe.child {
        Some(child) => child.wait_with_output(),
        None => return Provide::Nowhere,
    };
    let out = match out {
        Ok(out) => out,
        Err(_) => return Provide::Nowhere,
    };
    if out.status.success() {
        return Provide::Here;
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
        return Provide::Elsewhere;
    }
    match probe.bootstrap {
        Some(v) if !v.is_empty() && v != "-1" => Provide::Elsewhere,
        _ => Provide::Nowhere,
    }
}
