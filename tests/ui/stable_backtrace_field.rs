// A backtrace field without the unstable `provide` API: each derive gives
// the compiler's own "use of unstable library feature" error and nothing
// that names the derive's support code, with or without a source whose
// backtrace is forwarded. (The case enables no feature, so a compiler that
// allows unstable features through RUSTC_BOOTSTRAP says the same.)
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
