// A generic source, a backtrace found by its type, and a Debug reference.
#[derive(Error, Debug)]
#[error("read {path:?}")]
pub struct ReadError<E> {
    path: String,
    #[source]
    source: E,
    backtrace: std::backtrace::Backtrace,
}
