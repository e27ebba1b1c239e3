// A struct with a named source and a field shown by its Display.
#[derive(Error, Debug)]
#[error("failed to read {path}")]
pub struct ReadError {
    path: String,
    #[source]
    source: io::Error,
}
