//! The generated impls under rustc: messages of every display form, source
//! chains, conversions, and generic errors whose impls hold thanks to the
//! inferred bounds.
#![deny(warnings)]

use std::error::Error as StdError;
use std::fmt;
use std::io;

use flubbox::Error;

use flubbox_e2e::chain;

fn io_error(message: &str) -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, message.to_string())
}

/// A leaf error with a hand-written Display, to build chains from.
#[derive(Debug, PartialEq)]
struct Leaf(&'static str);

impl fmt::Display for Leaf {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl StdError for Leaf {}

/// Debug but not Display.
#[derive(Debug, Clone, PartialEq)]
struct Opaque;

mod display {
    use super::*;

    #[derive(Error, Debug)]
    #[error("plain message")]
    struct Plain;

    #[derive(Error, Debug)]
    #[error("no fields here")]
    struct Braced {}

    #[derive(Error, Debug)]
    #[error("cannot open {path}: {reason:?}")]
    struct Named {
        path: String,
        reason: &'static str,
    }

    #[derive(Error, Debug)]
    #[error("{0} then {1:?} then {0:>5} and {2:#x}")]
    struct Positional(u8, &'static str, u32);

    #[derive(Error, Debug)]
    #[error("literal {{braces}} and {}", .0)]
    struct Explicit(u8);

    #[derive(Error, Debug)]
    #[error("{count} items, doubled {twice}", twice = .count * 2)]
    struct NamedArgument {
        count: u32,
    }

    #[derive(Error, Debug)]
    #[error("kind {r#type}")]
    struct Raw {
        r#type: &'static str,
    }

    #[derive(Error, Debug)]
    enum Variants {
        #[error("unit")]
        Unit,
        #[error("tuple {0} and {1}")]
        Tuple(i32, char),
        #[error("struct {code:03}")]
        Struct { code: u16 },
    }

    #[derive(Error, Debug)]
    #[error("shared format: {0}")]
    enum Shared {
        First(u8),
        #[error("own format")]
        Second(u8),
        Third(&'static str),
    }

    #[test]
    fn every_form_formats_its_fields() {
        let cases: [(String, &str); 13] = [
            (Plain.to_string(), "plain message"),
            (Braced {}.to_string(), "no fields here"),
            (
                Named { path: "/etc/x".into(), reason: "gone" }.to_string(),
                "cannot open /etc/x: \"gone\"",
            ),
            (Positional(7, "x", 255).to_string(), "7 then \"x\" then     7 and 0xff"),
            (Explicit(3).to_string(), "literal {braces} and 3"),
            (NamedArgument { count: 4 }.to_string(), "4 items, doubled 8"),
            (Raw { r#type: "t" }.to_string(), "kind t"),
            (Variants::Unit.to_string(), "unit"),
            (Variants::Tuple(-1, 'c').to_string(), "tuple -1 and c"),
            (Variants::Struct { code: 7 }.to_string(), "struct 007"),
            (Shared::First(1).to_string(), "shared format: 1"),
            (Shared::Second(2).to_string(), "own format"),
            (Shared::Third("three").to_string(), "shared format: three"),
        ];
        for (got, want) in cases {
            assert_eq!(got, want);
        }
    }

    #[test]
    fn errors_without_a_source_have_none() {
        assert!(Plain.source().is_none());
        assert!(Variants::Tuple(0, 'x').source().is_none());
    }
}

mod sources {
    use super::*;

    #[derive(Error, Debug)]
    #[error("failed to read {path}")]
    struct Explicit {
        path: String,
        #[source]
        cause: io::Error,
    }

    #[derive(Error, Debug)]
    #[error("by name")]
    struct ByName {
        source: Leaf,
    }

    #[derive(Error, Debug)]
    #[error("maybe")]
    struct Optional {
        #[source]
        cause: Option<Leaf>,
    }

    #[derive(Error, Debug)]
    #[error(transparent)]
    struct Transparent(Explicit);

    #[derive(Error, Debug)]
    enum Mixed {
        #[error("read")]
        Read(#[source] Explicit),
        #[error("leaf {0}")]
        NoSource(u8),
        #[error("optional")]
        Optional { source: Option<Leaf> },
        #[error(transparent)]
        Forward(Leaf),
        #[error(transparent)]
        ForwardNamed { inner: Explicit },
    }

    fn read_error() -> Explicit {
        Explicit { path: "a.txt".into(), cause: io_error("no such file") }
    }

    #[test]
    fn chains_follow_explicit_and_named_sources() {
        assert_eq!(chain(&read_error()), ["failed to read a.txt", "no such file"]);
        assert_eq!(chain(&ByName { source: Leaf("leaf") }), ["by name", "leaf"]);
        assert_eq!(chain(&Mixed::Read(read_error())), ["read", "failed to read a.txt", "no such file"]);
        assert_eq!(chain(&Mixed::NoSource(1)), ["leaf 1"]);
    }

    #[test]
    fn an_optional_source_is_there_only_when_set() {
        assert!(Optional { cause: None }.source().is_none());
        assert_eq!(chain(&Optional { cause: Some(Leaf("inner")) }), ["maybe", "inner"]);
        assert!(Mixed::Optional { source: None }.source().is_none());
        assert_eq!(chain(&Mixed::Optional { source: Some(Leaf("x")) }), ["optional", "x"]);
    }

    #[test]
    fn transparent_forwards_display_and_source() {
        // The wrapper shows its field's message and skips itself in the chain.
        let e = Transparent(read_error());
        assert_eq!(chain(&e), ["failed to read a.txt", "no such file"]);
        assert_eq!(chain(&Mixed::Forward(Leaf("leaf"))), ["leaf"]);
        assert_eq!(
            chain(&Mixed::ForwardNamed { inner: read_error() }),
            ["failed to read a.txt", "no such file"]
        );
    }
}

mod conversions {
    use super::*;

    #[derive(Error, Debug)]
    #[error("wrapped")]
    struct Wrapper {
        #[from]
        cause: io::Error,
    }

    #[derive(Error, Debug)]
    #[error("maybe wrapped")]
    struct MaybeWrapper(#[from] Option<Leaf>);

    #[derive(Error, Debug)]
    enum AppError {
        #[error("io failed")]
        Io(#[from] io::Error),
        #[error("parse failed")]
        Parse(#[from] std::num::ParseIntError),
        #[error("missing {0:?}")]
        Missing(#[from] Option<Leaf>),
    }

    fn parse(s: &str) -> Result<i32, AppError> {
        Ok(s.parse::<i32>()?)
    }

    fn open() -> Result<(), Wrapper> {
        Err(io_error("missing"))?
    }

    #[test]
    fn from_wraps_the_source() {
        let w = Wrapper::from(io_error("missing"));
        assert_eq!(chain(&w), ["wrapped", "missing"]);
        assert_eq!(chain(&open().unwrap_err()), ["wrapped", "missing"]);
        assert_eq!(chain(&AppError::from(io_error("disk"))), ["io failed", "disk"]);
        let e = parse("x").unwrap_err();
        assert!(matches!(e, AppError::Parse(_)));
        assert_eq!(chain(&e)[0], "parse failed");
        assert_eq!(parse("12").unwrap(), 12);
    }

    #[test]
    fn from_an_option_field_takes_the_inner_type() {
        let m = MaybeWrapper::from(Leaf("x"));
        assert_eq!(m.0, Some(Leaf("x")));
        assert_eq!(chain(&m), ["maybe wrapped", "x"]);
        let e = AppError::from(Leaf("y"));
        assert_eq!(chain(&e), ["missing Some(Leaf(\"y\"))", "y"]);
    }
}

mod generics {
    use super::*;

    // Display only where T: Display; Error only where Self: Debug + Display.
    #[derive(Error, Debug)]
    #[error("wrapped: {0}")]
    struct Shown<T>(T);

    // The source bound E: Error + 'static is inferred.
    #[derive(Error, Debug)]
    #[error("while {action}")]
    struct Context<E> {
        action: &'static str,
        #[source]
        inner: E,
    }

    // An Option of a generic source is bounded inside the Option.
    #[derive(Error, Debug)]
    #[error("maybe {0:?}")]
    struct MaybeGeneric<E>(#[source] Option<E>);

    #[derive(Error, Debug)]
    #[error(transparent)]
    struct Forward<E>(E);

    // The message never shows the payload: T need not be Display.
    #[derive(Error, Debug)]
    #[error("failed with code {code}")]
    struct WithPayload<T> {
        code: i32,
        payload: T,
    }

    #[derive(Error, Debug)]
    enum Generic<T, E> {
        #[error("value {0}")]
        Value(T),
        #[error(transparent)]
        Other(E),
    }

    // Only Debug is asked of T, and only by the variant that shows it.
    #[derive(Error, Debug)]
    enum Quiet<T> {
        #[error("debug {0:?}")]
        Debugged(T),
        #[error("unused payload")]
        Payload(Vec<T>),
    }

    #[derive(Error, Debug)]
    #[error("user bound {0}")]
    struct UserBound<T>(T)
    where
        T: Clone;

    #[derive(Error, Debug)]
    #[error("{0}")]
    struct Lifetime<'a>(&'a str);

    fn as_error<E: StdError + 'static>(e: E) -> Box<dyn StdError> {
        Box::new(e)
    }

    #[test]
    fn inferred_bounds_make_generic_impls_hold() {
        assert_eq!(chain(&*as_error(Shown(5))), ["wrapped: 5"]);
        assert_eq!(
            chain(&Context { action: "reading", inner: io_error("gone") }),
            ["while reading", "gone"]
        );
        assert_eq!(chain(&MaybeGeneric(Some(Leaf("in")))), ["maybe Some(Leaf(\"in\"))", "in"]);
        assert!(MaybeGeneric::<Leaf>(None).source().is_none());
        assert_eq!(chain(&Forward(Context { action: "x", inner: Leaf("y") })), ["while x", "y"]);
        assert_eq!(chain(&UserBound(1.5)), ["user bound 1.5"]);
        assert_eq!(Lifetime("borrowed").to_string(), "borrowed");
    }

    #[test]
    fn a_parameter_the_message_does_not_show_needs_no_display() {
        let e = WithPayload { code: 3, payload: Opaque };
        assert_eq!(e.payload, Opaque);
        assert_eq!(chain(&*as_error(e)), ["failed with code 3"]);
        let q: Quiet<Opaque> = Quiet::Payload(vec![Opaque]);
        assert_eq!(chain(&*as_error(q)), ["unused payload"]);
        assert_eq!(Quiet::Debugged(Opaque).to_string(), "debug Opaque");
    }

    #[test]
    fn generic_enums_format_and_forward() {
        let v: Generic<i32, Leaf> = Generic::Value(-4);
        assert_eq!(chain(&v), ["value -4"]);
        let o: Generic<i32, Context<Leaf>> = Generic::Other(Context { action: "go", inner: Leaf("deep") });
        assert_eq!(chain(&o), ["while go", "deep"]);
    }
}

mod empty {
    use super::*;

    #[derive(Error, Debug)]
    pub enum Never {}

    #[test]
    fn an_empty_enum_is_an_error_type() {
        fn is_error<E: StdError + Send + Sync + 'static>() {}
        is_error::<Never>();
        let none: Option<Never> = None;
        assert_eq!(none.map(|e| chain(&e)), None);
    }
}
