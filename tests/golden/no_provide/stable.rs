// Expanded as for a compiler without the provide API (stable Rust): the
// error impls keep `source` and lose only `provide`, while the From impls
// still capture the backtrace and the messages still show it.
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("cannot read the spool\n{backtrace}")]
pub struct Spool {
    #[from]
    source: std::io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("traced")]
pub struct Traced(#[from] #[backtrace] Inner);

#[derive(Error, Debug)]
pub enum Job {
    #[error("parse failed")]
    Parse {
        #[from]
        source: ParseError,
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error("inner: {0}")]
    Inner(#[from] #[backtrace] Inner),
    #[error("stopped")]
    Stopped,
}
