// Sources that are not errors: each error points at the `source` or `from`
// attribute, or at `transparent`, of the field concerned.
use flubbox::Error;

#[derive(Debug)]
pub struct NotError;

#[derive(Error, Debug)]
#[error("x")]
pub struct E {
    #[source]
    cause: NotError,
}

#[derive(Error, Debug)]
pub enum F {
    #[error("a")]
    A(#[from] NotError),
    #[error(transparent)]
    B(NotError),
}
