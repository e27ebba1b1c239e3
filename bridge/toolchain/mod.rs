//! The engine's build, one module per job: what the build is made from
//! (`env`: Cargo's description of it and the variables of C++ builds), the
//! compiler and archiver as those name them (`tool`), the compiler's
//! command lines (`args`), the archive (`archive`), where Visual Studio
//! keeps its tools (`msvc`), what the objects are made for (`object`), and
//! the string helpers all of them use (`text`). These read the machine
//! only through `env::System` and start nothing, so that they can be tested
//! (the `build_commands` test target, whose root this file is); `run` does
//! the reading, running and printing for the build script.
//!
//! Every build of the macro compiles this code first, so it is written to
//! compile quickly: plain loops over bytes and `String`s, no generic
//! helpers, closures or iterator adapters (each is compiled anew for its
//! types), and command lines as `String`s (the paths come from UTF-8
//! variables). std's searchers and splitters in their place cost the
//! script's compile more (docs/PERFORMANCE.md has the figure).
//!
//! A build script runs on the host it was built for, and a proc macro's
//! target is that host, so what only another host needs is left out of it:
//! the MSVC lookup and lib.exe (Windows), Apple's flags and checks (Apple's
//! systems); docs/PERFORMANCE.md has what that saves. The tests
//! (`cfg(test)`) and the build script built with `--cfg
//! flubbox_every_host` (scripts/test-all.sh, which runs it for every host
//! on one machine) keep all of it, each part chosen by the variables Cargo
//! sets, as on that host.

// Cargo does not know `flubbox_every_host`.
#![allow(unexpected_cfgs)]

pub mod archive;
pub mod args;
pub mod env;
#[cfg(any(windows, test, flubbox_every_host))]
pub mod msvc;
pub mod object;
#[cfg(not(test))]
pub mod run;
pub mod text;
pub mod tool;

#[cfg(test)]
mod tests;
