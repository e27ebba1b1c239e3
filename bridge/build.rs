//! Builds the C++ expansion engine into a static archive and links it into
//! the macro. The engine uses no exceptions, no RTTI and no part of the C++
//! standard library beyond the C one, so nothing but libc is linked.
//!
//! The compiler, its flags and the archiver come from the variables the
//! `cc` crate reads (`toolchain/env.rs`): `CXX`, `CXXFLAGS` and `AR`, each
//! also as `CXX_<target>`, `CXX_<target_with_underscores>` and `HOST_CXX`
//! (for the tools the first set one wins, the flags add up). A proc macro
//! runs on the host, so a cross build that sets `CXX` for its target and
//! `HOST_CXX` for the host compiles the engine with the host's compiler.
//! `CXX` may start with a launcher (`ccache g++`); a compiler cache that
//! `RUSTC_WRAPPER` names launches it too. With none set: for MSVC the
//! cl.exe of a Developer prompt, else that of a Visual Studio installation
//! (`toolchain/msvc.rs`); `c++` for other Windows targets; else `clang++`
//! (about half of g++'s compile time) when it is installed and builds the
//! engine, else `c++`. `CRATE_CC_NO_DEFAULTS` leaves out the optimisation
//! and target flags. `CXXSTDLIB` links a C++ standard library all the same
//! (for a `CXXFLAGS` that needs one, such as a sanitizer runtime's
//! dependencies). Each object is checked to be native code for the host
//! (`toolchain/object.rs`).
//!
//! `bridge/engine.cc` includes the sources in eight parts; they are compiled
//! in 1, 2, 4 or 8 units side by side (child processes, their output in
//! files), by the jobs Cargo allows (clang++ in at most 4).
//!
//! Beside the engine's units, it asks the compiler whether the unstable
//! `provide` API of `std::error::Error` is open to the build, as the
//! runtime's build script does and with the same code (`provide_probe.rs`
//! and `probe.rs`, of which the runtime has copies), and sets `cfg(flubbox_no_provide)` where
//! no crate can have it: the generated code then has no `provide()`. The
//! same run asks whether spans of parts of literals are open to the macro
//! (nightly), and sets `cfg(flubbox_literal_parts)` where they are: errors
//! about a misspelt name in a format string then point at the name.
//!
//! Every clean build compiles this script before anything of the engine can
//! start, so, like the rest of `toolchain/`, it keeps to few non-generic
//! functions: what it tells Cargo is collected in one `String` and printed
//! once, and every program but the probe (whose command `provide_probe.rs`
//! makes) is started from `run::start`.

// The runtime's build script has the same file, so that both decide alike.
mod provide_probe;
mod toolchain;

use toolchain::run::Cargo;

fn main() {
    let cargo = Cargo::read();
    // What Cargo is told, printed at the end (or before the error).
    let mut said = cargo.rerun_lines();
    // Whether the generated code may have `provide`: asked while the
    // engine compiles.
    let probe = cargo.start_probe();
    cargo.build_engine(&mut said);
    provide_cfg(cargo.finish_probe(probe), &mut said);
    cargo.link_lines(&mut said);
    print!("{said}");
}

/// `cfg(flubbox_no_provide)` where no crate of the build has the `provide`
/// API, which the macro then leaves out; `cfg(flubbox_literal_parts)` where
/// the macro may point into literals.
fn provide_cfg(provide: provide_probe::Provide, said: &mut String) {
    said.push_str(
        "cargo:rerun-if-changed=bridge/probe.rs\n\
         cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
         cargo::rustc-check-cfg=cfg(flubbox_no_provide)\n\
         cargo::rustc-check-cfg=cfg(flubbox_literal_parts)\n",
    );
    match provide {
        provide_probe::Provide::Here => said.push_str("cargo:rustc-cfg=flubbox_literal_parts\n"),
        provide_probe::Provide::Elsewhere => {}
        provide_probe::Provide::Nowhere => said.push_str("cargo:rustc-cfg=flubbox_no_provide\n"),
    }
}
