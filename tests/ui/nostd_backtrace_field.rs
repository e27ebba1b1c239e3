//@ flubbox-features: core-error
//@ rustc-env: RUSTC_BOOTSTRAP=1
// A backtrace field in a crate without std, against flubbox without its
// `std` feature: the error says that a backtrace needs that feature, at each
// derive that offers one (followed, where `From` captures a backtrace, by
// the compiler's note that the type it stands for has no `capture`).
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
}
