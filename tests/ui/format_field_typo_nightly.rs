//@ suggestions
//@ rustc-env: RUSTC_BOOTSTRAP=1
// The misspelt names of format_field_typo.rs where the compiler can point
// into a literal (nightly, which RUSTC_BOOTSTRAP=1 stands for here): each
// error points at the name as written, and the compiler offers the field
// or constant of a similar name in place of the name alone. A tuple
// variant's fields have no names to offer. Escapes before the name and a
// raw string change nothing; a name written with an escape keeps the whole
// string, where its place in the text cannot be known.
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

#[derive(Error, Debug)]
pub enum Escaped {
    #[error("\"quoted\"\t{nmae}")]
    Quoted { name: &'static str },
    #[error(r#"raw "{nmae}""#)]
    Raw { name: &'static str },
    #[error("{n\x6dae}")]
    Written { name: &'static str },
}
