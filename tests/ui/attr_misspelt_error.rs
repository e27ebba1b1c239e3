// A misspelt `#[error(...)]` is the compiler's unknown attribute, with its
// help naming `error`, and nothing from the derive: no missing display on
// the variant, nothing about the Display impl that the type then lacks.
// Only a use of the type as an error or as text is refused, as for any
// type without Display.
use flubbox::Error;

#[derive(Error, Debug)]
pub enum FetchError {
    #[error("timed out")]
    Timeout,
    #[eror("refused by {0}")]
    Refused(String),
    #[errors(transparent)]
    Io(std::io::Error),
}

#[derive(Error, Debug)]
#[erorr("bad request")]
pub struct RequestError;

#[derive(Error, Debug)]
#[errror("store failed")]
pub enum StoreError {
    #[error("full")]
    Full,
    Locked(#[source] std::io::Error),
}

pub fn describe(e: &RequestError) -> String {
    format!("{e:?}")
}

pub fn boxed(e: StoreError) -> Box<dyn std::error::Error> {
    Box::new(e)
}
