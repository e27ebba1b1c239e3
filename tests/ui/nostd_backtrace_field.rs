//@ flubbox-features: core-error
//@ rustc-env: RUSTC_BOOTSTRAP=1
// A backtrace field in a crate without std, against flubbox without its
// `std` feature: each field that is offered as a backtrace gets an error at
// its type as written (inside an Option, the type held), saying that it
// needs that feature and naming the type (here the crate's own `Backtrace`,
// and `Trace` under `#[backtrace]`); one that `From` captures a backtrace
// for gets a second one there, for the capture, and nothing else.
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
