// The derive inputs that flubbox-analyzer hands to rust-analyzer's
// proc-macro server, each compared with what flubbox-expand prints for it.

// A field named in the message, and a source.
#[derive(Error, Debug)]
#[error("cannot read {path}: {}", [cause.kind()][0])]
pub struct ReadError {
    path: String,
    #[source]
    cause: std::io::Error,
}

// Conversions, a transparent variant, every variant shape, and literals of
// several kinds, with escapes and text beyond ASCII.
#[derive(Debug, Error)]
pub enum AppError {
    #[error("parse failed at line {line}")]
    Parse {
        line: u32,
        #[source]
        inner: std::num::ParseIntError,
    },
    #[error(transparent)]
    Io(#[from] std::io::Error),
    #[error("formatting: {0:?}")]
    Fmt(#[from] std::fmt::Error),
    #[error("code {0:>8} {} {:?}", 'c', b"bytes")]
    Code(i32),
    #[error("stopped \u{2014} «quoted» \"here\" \\ {}", 1u8)]
    Stopped,
}

// Type, lifetime and const parameters with a default, a where clause,
// inferred bounds, and doc comments, which arrive as raw strings (this one
// needs two hashes).
/// Context for an "inner" error, "#1" among them.
#[derive(Error, Debug)]
/** More context. */
#[error("{context}: {inner}")]
pub struct Context<'a, E, const N: usize = 4>
where
    E: std::error::Error + 'static,
{
    context: &'a str,
    #[source]
    inner: E,
    codes: [u8; N],
}

// Raw identifiers and a tuple struct.
#[derive(Error, Debug)]
#[error("bad {r#type} in {0}", r#type = "field")]
pub struct r#Match(pub String);

// Refused: two sources. A compile error, then the placeholder impls.
#[derive(Error, Debug)]
#[error("{0}")]
pub struct Twice<T: std::fmt::Debug>(#[source] T, #[source] T);

// Refused: a union.
#[derive(Error)]
#[error("bits")]
pub union Bits {
    word: u32,
    bytes: [u8; 4],
}

// Does not parse: the error sits on the closing brace.
#[derive(Error, Debug)]
#[error("open")]
pub struct Open {
    field:
}
