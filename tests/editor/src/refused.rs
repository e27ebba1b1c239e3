//! Derives that the derive refuses, and code that uses their types: an
//! editor shows each derive's error where rustc does, and no follow-on
//! error, since the derive still writes `Error` and `Display` impls.

use std::error::Error as StdError;
use std::io;

use flubbox::Error;

#[derive(Error, Debug)]
#[error("{0}")]
pub struct Twice(#[source] io::Error, #[source] io::Error);

#[derive(Error, Debug)]
pub enum NoMessage {
    #[error("a")]
    A,
    B,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct TwoFields(io::Error, u8);

pub fn uses(twice: Twice, no_message: NoMessage) -> Vec<String> {
    let as_dyn: &dyn StdError = &twice;
    let boxed: Box<dyn StdError> = Box::new(no_message);
    vec![as_dyn.to_string(), boxed.to_string(), TwoFields(io::Error::other("x"), 1).to_string()]
}
