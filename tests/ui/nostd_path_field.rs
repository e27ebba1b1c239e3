//@ flubbox-features: core-error
// A path shown with `{name}`, against flubbox without its `std` feature:
// one error, at the format string, which says that paths need that feature.
#![no_std]

extern crate std;

use flubbox::Error;
use std::path::PathBuf;

#[derive(Error, Debug)]
#[error("cannot open {path}")]
pub struct OpenError {
    path: PathBuf,
}
