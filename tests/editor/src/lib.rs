//! What an editor shows of flubbox's derives: `lsp_check.py` opens this
//! crate in rust-analyzer, compares each derive's expansion there with
//! flubbox-expand's, and asks for the diagnostics, hovers and definitions
//! of the code in `uses`, which type-checks only with the generated impls.
//! The backtrace fields need the unstable `provide` API, so this crate is
//! built with `RUSTC_BOOTSTRAP=1`.
#![feature(error_generic_member_access)]
#![deny(warnings)]
#![allow(dead_code)]

pub mod shapes;
pub mod uses;
// Derives that rustc refuses: rust-analyzer alone is given the cfg.
#[cfg(flubbox_editor_refused)]
pub mod refused;
