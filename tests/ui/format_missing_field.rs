//@ rustc-env: RUSTC_BOOTSTRAP=-1
use flubbox::Error;

// `{row}` names no field, so the argument `row = row` refers to nothing
// in scope; rustc reports it on the format string (on stable, which
// RUSTC_BOOTSTRAP=-1 stands for here; at the name itself where it can
// point into a literal: format_field_typo_nightly.rs).
#[derive(Error, Debug)]
#[error("parse error at {row}: {msg}")]
pub struct ParseError {
    msg: String,
}

pub fn boxed(e: ParseError) -> Box<dyn std::error::Error> {
    Box::new(e)
}
