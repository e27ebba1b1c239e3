// A display attribute misspelt (`#[eror(...)]`): no Display impl, and an
// Error impl that holds where the type has a Display of its own, as it does
// when the name is another derive's helper attribute.
#[derive(Error, Debug)]
#[errors("request failed")]
pub struct RequestError {
    source: std::io::Error,
}

#[derive(Error, Debug)]
pub enum FetchError<T> {
    #[error("timed out after {0:?}")]
    Timeout(T),
    #[eror("refused")]
    Refused,
}
