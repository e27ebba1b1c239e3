use flubbox::Error;

// `{row}` names no field, so the argument `row = row` refers to nothing
// in scope; rustc reports it on the format string.
#[derive(Error, Debug)]
#[error("parse error at {row}: {msg}")]
pub struct ParseError {
    msg: String,
}

pub fn boxed(e: ParseError) -> Box<dyn std::error::Error> {
    Box::new(e)
}
