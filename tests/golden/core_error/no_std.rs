// Expanded with the core-error option: every path to the error trait, its
// request type and the backtrace type, in a struct and in an enum.
#![no_std]

use flubbox::Error;

#[derive(Error, Debug)]
#[error("read {path} at {offset:#x}")]
pub struct ReadError<E> {
    path: &'static str,
    offset: u32,
    #[source]
    cause: Option<E>,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque<T>(T);

#[derive(Error, Debug)]
#[error("traced")]
pub struct Traced {
    #[from]
    source: Inner,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
pub enum Fetch<E> {
    #[error("no route to {0}")]
    NoRoute(u32),
    #[error("inner")]
    Inner(#[from] Inner, #[backtrace] Option<Backtrace>),
    #[error("marked")]
    Marked {
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error(transparent)]
    Other(E),
}
