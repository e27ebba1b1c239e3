// `#[from]` of a type that is not an error: one error at the attribute,
// naming the field's type (a variant's behind the binding's reference).
use flubbox::Error;

#[derive(Error, Debug)]
pub enum ParseError {
    #[error("bad digit")]
    Digit(#[from] char),
}

#[derive(Error, Debug)]
#[error("wrapped")]
pub struct Wrapped {
    #[from]
    inner: Vec<u8>,
}
