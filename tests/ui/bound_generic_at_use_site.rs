// A generic error whose message needs `T: Display`: the inferred bound is
// reported where a non-Display type is used, not inside the derive.
use std::error::Error as StdError;

use flubbox::Error;

#[derive(Debug)]
pub struct NotDisplay;

#[derive(Error, Debug)]
#[error("wrapped {0}")]
pub struct Wrapped<T>(T);

pub fn boxed() -> Box<dyn StdError> {
    Box::new(Wrapped(NotDisplay))
}
