// A non-generic enum: one variant with a source, one without.
#[derive(Error, Debug)]
pub enum E {
    #[error("a")]
    A(#[source] X),
    #[error("b")]
    B,
}
