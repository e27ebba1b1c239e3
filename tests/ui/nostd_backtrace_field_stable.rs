//@ flubbox-features: core-error
//@ rustc-env: RUSTC_BOOTSTRAP=-1
// The fields of nostd_backtrace_field.rs where the compiler has no
// `provide` API (stable Rust, which RUSTC_BOOTSTRAP=-1 stands for here):
// nothing offers them as backtraces, so the one error left is that of the
// capture in `From`, at the field's type.
#![no_std]

use flubbox::Error;

#[derive(Debug)]
pub struct Backtrace;

#[derive(Error, Debug)]
#[error("busy")]
pub struct Busy;

#[derive(Error, Debug)]
#[error("query failed")]
pub struct QueryError {
    #[from]
    source: Busy,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
pub enum StoreError {
    #[error("timed out")]
    Timeout {
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error("locked")]
    Locked {
        #[backtrace]
        trace: Trace,
    },
}

#[derive(Debug)]
pub struct Trace;
