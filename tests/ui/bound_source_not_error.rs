// A `#[source]` field of a type that is not an error: one error, at the
// attribute, naming the field's type, for a struct and a variant alike.
use flubbox::Error;

#[derive(Error, Debug)]
#[error("request failed")]
pub struct RequestError {
    #[source]
    code: u32,
}

#[derive(Error, Debug)]
pub enum FetchError {
    #[error("optional code")]
    Code {
        #[source]
        code: Option<u32>,
    },
}
