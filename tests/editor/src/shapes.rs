//! A derive of every attribute and shape: structs of each form, enums with
//! variants of each form, generics with inferred bounds, conversions,
//! transparent forwarding and backtraces.

use std::backtrace::Backtrace;
use std::error::Error as StdError;
use std::fmt::Debug;
use std::io;
use std::num::ParseIntError;
use std::path::PathBuf;
use std::sync::Arc;

use flubbox::Error;

/// A field named in the message, shown through its path, and a source.
#[derive(Error, Debug)]
#[error("cannot read {path}")]
pub struct ReadError {
    pub path: PathBuf,
    #[source]
    pub cause: io::Error,
}

/// Positional fields with format specs.
#[derive(Error, Debug)]
#[error("code {0:?}, flags {1:#010x}, {2:>8}")]
pub struct Positional(pub u8, pub u32, pub String);

/// A conversion.
#[derive(Error, Debug)]
#[error("not a number")]
pub struct NotANumber(#[from] ParseIntError);

/// A field named `source` is the source without an attribute; a raw
/// identifier; field shorthand and a named argument in the arguments.
#[derive(Error, Debug)]
#[error("{r#type} in {} of {len} ({source})", .items[0], len = .items.len())]
pub struct Shorthand {
    pub r#type: &'static str,
    pub items: Vec<u8>,
    pub source: io::Error,
}

/// Lifetime, type and const parameters, a default, a where clause, and a
/// generic source bounded through it.
#[derive(Error, Debug)]
#[error("{context}: {inner} ({} codes)", N)]
pub struct Context<'a, E, const N: usize = 4>
where
    E: StdError + 'static,
{
    pub context: &'a str,
    #[source]
    pub inner: E,
    pub codes: [u8; N],
}

/// Transparent over a generic field.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Forward<T>(pub T);

/// An optional generic source, and a generic shown in hex.
#[derive(Error, Debug)]
#[error("maybe {code:x}")]
pub struct Maybe<T, C> {
    #[source]
    pub cause: Option<T>,
    pub code: C,
}

/// A boxed source of any error type.
#[derive(Error, Debug)]
#[error("boxed")]
pub struct Boxed {
    #[source]
    pub cause: Box<dyn StdError + Send + Sync>,
}

/// Backtraces: a field of the type, a marked optional one, one filled
/// through `From`, and a source that is its own backtrace.
#[derive(Error, Debug)]
#[error("traced")]
pub struct Traced {
    pub backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("from io")]
pub struct FromIo {
    #[from]
    pub cause: io::Error,
    #[backtrace]
    pub trace: Option<Backtrace>,
}

#[derive(Error, Debug)]
#[error("both")]
pub struct Both {
    #[source]
    #[backtrace]
    pub inner: Traced,
}

/// A unit struct, empty braces and empty parentheses; no message at all.
#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

#[derive(Error, Debug)]
#[error("braces")]
pub struct Braces {}

#[derive(Error, Debug)]
#[error("parens")]
pub struct Parens();

#[derive(Error, Debug)]
pub struct Quiet(#[from] pub Unit, #[backtrace] pub Arc<Backtrace>);

impl std::fmt::Display for Quiet {
    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        f.write_str("quiet")
    }
}

/// Variants of every form, conversions, a transparent variant and an
/// escaped brace.
#[derive(Error, Debug)]
pub enum AppError {
    #[error("parse failed at line {line}")]
    Parse {
        line: u32,
        #[source]
        inner: ParseIntError,
    },
    #[error(transparent)]
    Io(#[from] io::Error),
    #[error("read: {0}")]
    Read(#[from] ReadError),
    #[error("{{code}} {0:>4} {} {:?}", 'c', b"bytes")]
    Code(i32),
    #[error("stopped \u{2014} «quoted» \"here\"")]
    Stopped,
    #[error("traced")]
    Traced(#[source] Traced, Backtrace),
    #[error("line {line}: expected `key = value`, found {text:?}")]
    MissingEquals { line: usize, text: String },
    #[error("`workers` is {0}, but must be between {min} and {max}", min = MIN_WORKERS, max = MAX_WORKERS)]
    OutOfRange(u32),
}

const MIN_WORKERS: u32 = 1;
const MAX_WORKERS: u32 = 64;

/// Transparent variants, named and positional, over a generic error, and a
/// user's where clause with a trailing comma before the inferred bounds.
#[derive(Error, Debug)]
pub enum Arms<T, E>
where
    T: Clone,
{
    #[error(transparent)]
    Other(E),
    #[error(transparent)]
    Named { inner: E },
    #[error("bad {0}")]
    Bad(T),
}

/// Shorthand into a tuple field, and a type parameter named `Error`.
#[derive(Error, Debug)]
#[error("{}: {first}", .0.1, first = .0.0)]
pub struct Nested(pub (u8, u8));

#[derive(Error, Debug)]
#[error("{0}")]
pub struct ShadowParam<Error>(pub Error);

/// A derive in a module, named by its path.
pub mod outer {
    #[derive(Debug, flubbox::Error)]
    #[error("in a module")]
    pub struct InModule;
}

/// An enum-level message shared by variants, a generic variant field with
/// its bound inferred, and an optional conversion.
#[derive(Error, Debug)]
#[error("shared {0}")]
pub enum Shared<K: Debug> {
    One(K),
    #[error("own {0:?}")]
    Two(K),
    #[error("unit")]
    Unit(#[from] Option<Unit>),
}

/// No variants.
#[derive(Error, Debug)]
pub enum Never {}

/// A derive inside a function body.
pub fn local() -> impl StdError {
    #[derive(Error, Debug)]
    #[error("local {0}")]
    struct Local(u8);
    Local(1)
}
