//@ suggestions
// A `}` that closes nothing: the compiler's own check of the format string
// reports it at the brace itself, and a misspelt field before it is not
// reported on top.
use flubbox::Error;

#[derive(Error, Debug)]
#[error("parse error at line {line}}: {msg}")]
pub struct ParseError {
    line: u32,
    msg: String,
}

#[derive(Error, Debug)]
#[error("parse error at {lin}}")]
pub struct Misspelt {
    line: u32,
}
