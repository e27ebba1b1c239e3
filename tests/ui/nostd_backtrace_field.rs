//@ flubbox-features: core-error
//@ rustc-env: RUSTC_BOOTSTRAP=1
// A backtrace field in a crate without std, against flubbox without its
// `std` feature: each derive that offers a backtrace says that it needs
// that feature, naming the field's type (here the crate's own `Backtrace`,
// and `Trace` under `#[backtrace]`), and one that captures one in `From`
// says so once more, for the capture, and nothing else. (The compiler
// places both at the derive: what generated code writes about the field
// carries the derive's span as well.)
#![no_std]
#![feature(error_generic_member_access)]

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
