//@ suggestions
//@ rustc-env: RUSTC_BOOTSTRAP=-1
// A misspelt field in a format string names nothing in scope. The error
// covers the whole format string (a literal has no finer span on stable,
// which RUSTC_BOOTSTRAP=-1 stands for here), and the compiler offers no
// field of the value in its place: such a help would replace the whole
// string, message and all, with the field's name. A misspelt constant
// still gets the compiler's help naming the constant it resembles, in
// place of the whole string: items resolve as at the call site, and the
// compiler has no finer span to offer. (format_field_typo_nightly.rs: the
// same where the compiler can point into a literal.)
use flubbox::Error;

#[derive(Error, Debug)]
#[error("parse error at line {lin}: {msg}")]
pub struct ParseError {
    line: u32,
    msg: String,
}

#[derive(Error, Debug)]
pub enum ReadError {
    #[error("short read of {lenght} bytes")]
    Short { length: usize },
    #[error("bad byte {0:#x} at {ofset}")]
    Bad(u8),
}

pub const LIMIT: usize = 64;

#[derive(Error, Debug)]
#[error("more than {LIMT} entries")]
pub struct TooMany;
