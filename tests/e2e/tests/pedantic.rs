//! What the derive generates must be clean under `clippy::pedantic` in the
//! user's crate. This file builds everywhere; `cargo clippy --all-targets`
//! (run by scripts/test-all.sh with warnings denied) is what judges it.
//! The items cover the generated impls: messages with field references,
//! format specs and extra arguments, sources by attribute, by name and
//! optional, `#[from]`, transparent forwarding, generics with inferred
//! bounds, enums with and without messages of their own, and backtraces
//! where the compiler has the `provide` API.
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![deny(clippy::pedantic)]

use std::error::Error as StdError;
use std::path::PathBuf;

use flubbox::Error;

#[derive(Error, Debug)]
#[error("cannot read {path}: line {line}, column {column:>4}, code {code:#x}")]
pub struct ReadError {
    path: PathBuf,
    line: u32,
    column: usize,
    code: u16,
    #[source]
    cause: std::io::Error,
}

#[derive(Error, Debug)]
#[error("bad byte {0:#04x} at offset {1}")]
pub struct BadByte(pub u8, pub usize);

#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

#[derive(Error, Debug)]
#[error("request failed")]
pub struct RequestError {
    source: Option<Box<dyn StdError + Send + Sync>>,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(#[from] ReadError);

#[derive(Error, Debug)]
#[error("{} items over the limit of {max}", .count - .max)]
pub struct TooMany {
    count: usize,
    max: usize,
}

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot open {0}")]
    Open(String, #[source] std::io::Error),
    #[error("not a number")]
    Parse(#[from] std::num::ParseIntError),
    #[error("name {quoted} is too long", quoted = format!("{:?}", .0))]
    NameTooLong(String),
    #[error("{kind:?} at {at}")]
    At { kind: Kind, at: u64 },
    #[error(transparent)]
    Other(Box<dyn StdError + Send + Sync>),
    #[error("empty")]
    Empty,
    #[error("unit-like {{}}")]
    Braces {},
}

#[derive(Debug)]
pub enum Kind {
    Syntax,
}

#[derive(Error, Debug)]
#[error("shared message for {0}")]
pub enum Shared {
    One(u8),
    #[error("own")]
    Two(u8),
}

#[derive(Error, Debug)]
pub enum Never {}

#[derive(Error, Debug)]
#[error("wrapped {inner}")]
pub struct Wrapped<T> {
    inner: T,
}

#[derive(Error, Debug)]
#[error("context")]
pub struct Context<E: StdError + 'static> {
    #[source]
    source: E,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Forward<E>(E);

#[derive(Error, Debug)]
pub enum Generic<'a, T, E>
where
    T: std::fmt::Debug,
{
    #[error("value {0:?}")]
    Value(T),
    #[error("borrowed {0}")]
    Borrowed(&'a str),
    #[error(transparent)]
    Inner(E),
    #[error("maybe")]
    Maybe(#[source] Option<E>),
}

#[derive(Error, Debug)]
#[error("custom")]
pub struct Deprecated {
    #[deprecated]
    pub old: u8,
}

#[cfg(error_generic_member_access)]
pub mod backtraces {
    use flubbox::Error;
    use std::backtrace::Backtrace;

    #[derive(Error, Debug)]
    #[error("query failed")]
    pub struct QueryError {
        #[from]
        source: std::io::Error,
        backtrace: Backtrace,
    }

    #[derive(Error, Debug)]
    pub enum StoreError {
        #[error("read failed")]
        Read {
            #[backtrace]
            source: QueryError,
        },
        #[error("write failed")]
        Write(#[from] std::fmt::Error, Backtrace),
        #[error("timed out")]
        Timeout {
            #[backtrace]
            trace: Option<Backtrace>,
        },
    }
}

// Runs the impls once, so that a lint-clean expansion is also a working one.
#[test]
fn the_linted_items_work() {
    let e = Opaque(ReadError {
        path: PathBuf::from("/etc/a"),
        line: 3,
        column: 7,
        code: 0x1f,
        cause: std::io::Error::other("gone"),
    });
    assert_eq!(e.to_string(), "cannot read /etc/a: line 3, column    7, code 0x1f");
    assert_eq!(e.source().map(ToString::to_string).as_deref(), Some("gone"));
    assert_eq!(BadByte(1, 2).to_string(), "bad byte 0x01 at offset 2");
    assert_eq!(TooMany { count: 5, max: 3 }.to_string(), "2 items over the limit of 3");
    assert!(RequestError { source: None }.source().is_none());
    let e = LoadError::NameTooLong("ab".into());
    assert_eq!(e.to_string(), r#"name "ab" is too long"#);
    let e = LoadError::At { kind: Kind::Syntax, at: 9 };
    assert_eq!(e.to_string(), "Syntax at 9");
    assert_eq!(LoadError::Braces {}.to_string(), "unit-like {}");
    assert_eq!(Shared::One(4).to_string(), "shared message for 4");
    assert_eq!(Shared::Two(4).to_string(), "own");
    assert_eq!(Wrapped { inner: 5 }.to_string(), "wrapped 5");
    let e: Generic<'_, u8, Unit> = Generic::Maybe(Some(Unit));
    assert_eq!(e.source().map(ToString::to_string).as_deref(), Some("unit"));
    assert_eq!(Forward(Unit).to_string(), "unit");
    let e = Context { source: Unit };
    assert!(e.source().is_some());
}
