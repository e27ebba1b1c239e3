//@ rustc-env: RUSTC_BOOTSTRAP=1
// A `#[backtrace]` field of a type that holds no backtrace: offering it
// through `provide`, and filling it in `From`, fail at the field's type,
// not at the derive.
#![feature(error_generic_member_access)]

use flubbox::Error;

#[derive(Error, Debug)]
#[error("busy")]
pub struct Busy;

#[derive(Error, Debug)]
#[error("query failed")]
pub struct QueryError {
    #[from]
    source: Busy,
    #[backtrace]
    trace: u32,
}

#[derive(Error, Debug)]
pub enum StoreError {
    #[error("locked")]
    Locked {
        #[backtrace]
        trace: Option<String>,
    },
}
