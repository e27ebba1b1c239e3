use flubbox::Error;

// `r#self` cannot be an identifier: the reference is passed through and
// rustc's own format-string check reports it inside the literal.
#[derive(Error, Debug)]
#[error("bad {r#self} in {x}")]
pub struct E {
    x: u8,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}
