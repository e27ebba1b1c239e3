//@ rustc-env: RUSTC_BOOTSTRAP=1
// A backtrace field where the compiler has the unstable `provide` API but
// the crate does not enable it: each derive gives the compiler's own "use
// of unstable library feature" error and nothing that names the derive's
// support code, with or without a source whose backtrace is forwarded. (On
// a compiler without the API the derive writes no `provide`, and the same
// types build: see tests/e2e/tests/backtrace_fields.rs.)
use flubbox::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("query failed")]
pub struct QueryError {
    #[from]
    source: std::io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("timed out")]
pub struct Timeout {
    #[backtrace]
    trace: Option<Backtrace>,
}

#[derive(Error, Debug)]
pub enum StoreError {
    #[error("read failed")]
    Read {
        #[backtrace]
        source: QueryError,
    },
    #[error("write failed")]
    Write(#[from] std::fmt::Error, Backtrace),
    #[error("full")]
    Full,
}
