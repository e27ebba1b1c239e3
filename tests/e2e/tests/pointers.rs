//! Fields that serve through what they point to: a report type that is no
//! error itself but derefs to `dyn Error + Send + Sync`, smart pointers to
//! errors, boxed and borrowed trait objects, and pointers to paths, in
//! every role the derive gives a field (source, `#[from]`, transparent,
//! shown in the message).
#![deny(warnings)]

use std::borrow::Cow;
use std::error::Error as StdError;
use std::fmt;
use std::ops::Deref;
use std::path::{Path, PathBuf};
use std::rc::Rc;
use std::sync::Arc;

use flubbox::Error;

use flubbox_e2e::chain;

#[derive(Debug)]
struct Leaf(&'static str);

impl fmt::Display for Leaf {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl StdError for Leaf {}

/// An error with a source of its own, so that a chain shows whether a
/// wrapper reports the pointee or the pointee's source.
#[derive(Debug)]
struct Middle(&'static str, Leaf);

impl fmt::Display for Middle {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl StdError for Middle {
    fn source(&self) -> Option<&(dyn StdError + 'static)> {
        Some(&self.1)
    }
}

fn middle() -> Middle {
    Middle("middle", Leaf("leaf"))
}

/// Shaped like the common type-erased report types: `Display` and `Debug`,
/// convertible from any error, dereferencing to `dyn Error + Send + Sync`,
/// and not an error itself (so it can convert from every error).
struct Report(Box<dyn StdError + Send + Sync>);

impl<E: StdError + Send + Sync + 'static> From<E> for Report {
    fn from(error: E) -> Self {
        Report(Box::new(error))
    }
}

impl Deref for Report {
    type Target = dyn StdError + Send + Sync + 'static;
    fn deref(&self) -> &Self::Target {
        &*self.0
    }
}

impl fmt::Display for Report {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        fmt::Display::fmt(&*self.0, f)
    }
}

impl fmt::Debug for Report {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        fmt::Debug::fmt(&*self.0, f)
    }
}

fn report() -> Report {
    Report::from(middle())
}

/// A smart pointer of the user's own to a sized error.
#[derive(Debug)]
struct Shared<E>(Rc<E>);

impl<E> Deref for Shared<E> {
    type Target = E;
    fn deref(&self) -> &E {
        &self.0
    }
}

mod report_type {
    use super::*;

    #[derive(Error, Debug)]
    enum AppError {
        #[error("not found")]
        NotFound,
        #[error(transparent)]
        Other(#[from] Report),
    }

    #[derive(Error, Debug)]
    #[error("explicit")]
    struct Explicit {
        #[source]
        cause: Report,
    }

    #[derive(Error, Debug)]
    #[error("by name")]
    struct ByName {
        source: Report,
    }

    #[derive(Error, Debug)]
    #[error("maybe")]
    struct Optional {
        #[source]
        cause: Option<Report>,
    }

    #[derive(Error, Debug)]
    #[error(transparent)]
    struct Opaque(Report);

    #[derive(Error, Debug)]
    #[error("failed: {source}")]
    struct Shown {
        source: Report,
    }

    #[derive(Error, Debug)]
    enum Variants {
        #[error("explicit")]
        Explicit(#[source] Report),
        #[error("by name")]
        ByName { source: Report },
        #[error("maybe")]
        Optional(#[source] Option<Report>),
        #[error("shown {source} and {source:?}")]
        Shown { source: Report },
        #[error(transparent)]
        Forward { inner: Report },
    }

    fn fails() -> Result<(), Report> {
        Err(middle())?
    }

    fn app() -> Result<(), AppError> {
        fails()?;
        Ok(())
    }

    #[test]
    fn a_transparent_from_variant_converts_and_forwards() {
        let e = app().unwrap_err();
        assert!(matches!(e, AppError::Other(_)));
        // The report's own message, then its pointee's source: the variant
        // does not add a link of its own.
        assert_eq!(chain(&e), ["middle", "leaf"]);
        assert_eq!(chain(&AppError::NotFound), ["not found"]);
        assert_eq!(chain(&Opaque(report())), ["middle", "leaf"]);
        assert_eq!(chain(&Variants::Forward { inner: report() }), ["middle", "leaf"]);
    }

    #[test]
    fn a_source_is_the_error_the_report_holds() {
        let cases: [(&dyn StdError, &[&str]); 8] = [
            (&Explicit { cause: report() }, &["explicit", "middle", "leaf"]),
            (&ByName { source: report() }, &["by name", "middle", "leaf"]),
            (&Optional { cause: Some(report()) }, &["maybe", "middle", "leaf"]),
            (&Optional { cause: None }, &["maybe"]),
            (&Variants::Explicit(report()), &["explicit", "middle", "leaf"]),
            (&Variants::ByName { source: report() }, &["by name", "middle", "leaf"]),
            (&Variants::Optional(Some(report())), &["maybe", "middle", "leaf"]),
            (&Variants::Optional(None), &["maybe"]),
        ];
        for (error, want) in cases {
            assert_eq!(chain(error), want);
        }
    }

    #[test]
    fn a_report_shown_in_the_message_prints_its_pointee() {
        let e = Shown { source: report() };
        assert_eq!(chain(&e), ["failed: middle", "middle", "leaf"]);
        let e = Variants::Shown { source: Report::from(Leaf("x")) };
        assert_eq!(chain(&e), ["shown x and Leaf(\"x\")", "x"]);
    }
}

mod smart_pointer {
    use super::*;

    #[derive(Error, Debug)]
    #[error("outer")]
    struct Outer {
        #[source]
        cause: Shared<Middle>,
    }

    #[derive(Error, Debug)]
    enum Variants {
        #[error("by name")]
        ByName { source: Shared<Middle> },
        #[error("maybe")]
        Optional(#[source] Option<Shared<Leaf>>),
    }

    fn shared<E>(e: E) -> Shared<E> {
        Shared(Rc::new(e))
    }

    #[test]
    fn a_smart_pointer_serves_as_its_pointee() {
        let cases: [(&dyn StdError, &[&str]); 4] = [
            (&Outer { cause: shared(middle()) }, &["outer", "middle", "leaf"]),
            (&Variants::ByName { source: shared(middle()) }, &["by name", "middle", "leaf"]),
            (&Variants::Optional(Some(shared(Leaf("leaf")))), &["maybe", "leaf"]),
            (&Variants::Optional(None), &["maybe"]),
        ];
        for (error, want) in cases {
            assert_eq!(chain(error), want);
        }
    }
}

/// Every pointer to an error the standard library offers, as a `#[source]`
/// of a struct, as a field named `source` of a variant, and as an `Option`
/// of either: the four ways the generated code reaches a source.
mod std_pointers {
    use super::*;
    use std::panic::{RefUnwindSafe, UnwindSafe};

    macro_rules! pointer_sources {
        ($($name:ident: $ty:ty = $value:expr;)*) => {$(
            mod $name {
                use super::*;

                #[derive(Error, Debug)]
                #[error("struct")]
                pub struct Struct(#[source] pub $ty);

                #[derive(Error, Debug)]
                #[error("optional struct")]
                pub struct OptionalStruct {
                    #[source]
                    pub cause: Option<$ty>,
                }

                #[derive(Error, Debug)]
                pub enum Enum {
                    #[error("variant")]
                    Variant { source: $ty },
                    #[error("optional variant")]
                    Optional { source: Option<$ty> },
                }

                pub fn chains() -> Vec<Vec<String>> {
                    vec![
                        chain(&Struct($value)),
                        chain(&OptionalStruct { cause: Some($value) }),
                        chain(&OptionalStruct { cause: None }),
                        chain(&Enum::Variant { source: $value }),
                        chain(&Enum::Optional { source: Some($value) }),
                        chain(&Enum::Optional { source: None }),
                    ]
                }
            }
        )*

            #[test]
            fn every_pointer_reaches_its_error() {
                let want = [
                    vec!["struct", "middle", "leaf"],
                    vec!["optional struct", "middle", "leaf"],
                    vec!["optional struct"],
                    vec!["variant", "middle", "leaf"],
                    vec!["optional variant", "middle", "leaf"],
                    vec!["optional variant"],
                ];
                $(assert_eq!($name::chains(), want, stringify!($ty));)*
            }
        };
    }

    static STATIC_MIDDLE: Middle = Middle("middle", Leaf("leaf"));

    pointer_sources! {
        sized: Middle = middle();
        boxed: Box<Middle> = Box::new(middle());
        counted: Rc<Middle> = Rc::new(middle());
        atomic: Arc<Middle> = Arc::new(middle());
        borrowed: &'static Middle = &STATIC_MIDDLE;
        borrowed_dyn: &'static (dyn StdError + Sync) = &STATIC_MIDDLE;
        counted_dyn: Rc<dyn StdError> = Rc::new(middle());
        atomic_dyn: Arc<dyn StdError + Send + Sync> = Arc::new(middle());
        dyn_plain: Box<dyn StdError> = Box::new(middle());
        dyn_s: Box<dyn StdError + Send> = Box::new(middle());
        dyn_y: Box<dyn StdError + Sync> = Box::new(middle());
        dyn_u: Box<dyn StdError + UnwindSafe> = Box::new(middle());
        dyn_r: Box<dyn StdError + RefUnwindSafe> = Box::new(middle());
        dyn_sy: Box<dyn StdError + Send + Sync> = Box::new(middle());
        dyn_su: Box<dyn StdError + Send + UnwindSafe> = Box::new(middle());
        dyn_sr: Box<dyn StdError + Send + RefUnwindSafe> = Box::new(middle());
        dyn_yu: Box<dyn StdError + Sync + UnwindSafe> = Box::new(middle());
        dyn_yr: Box<dyn StdError + Sync + RefUnwindSafe> = Box::new(middle());
        dyn_ur: Box<dyn StdError + UnwindSafe + RefUnwindSafe> = Box::new(middle());
        dyn_syu: Box<dyn StdError + Send + Sync + UnwindSafe> = Box::new(middle());
        dyn_syr: Box<dyn StdError + Send + Sync + RefUnwindSafe> = Box::new(middle());
        dyn_sur: Box<dyn StdError + Send + UnwindSafe + RefUnwindSafe> = Box::new(middle());
        dyn_yur: Box<dyn StdError + Sync + UnwindSafe + RefUnwindSafe> = Box::new(middle());
        dyn_syur: Box<dyn StdError + Send + Sync + UnwindSafe + RefUnwindSafe> = Box::new(middle());
        dyn_reordered: Box<dyn RefUnwindSafe + Sync + StdError + Send> = Box::new(middle());
    }

    #[derive(Error, Debug)]
    #[error(transparent)]
    struct ForwardBoxed(Box<dyn StdError + Send + Sync>);

    #[derive(Error, Debug)]
    enum Forward {
        #[error(transparent)]
        Counted(Rc<dyn StdError>),
        #[error(transparent)]
        Borrowed(&'static (dyn StdError + Sync)),
    }

    #[test]
    fn a_transparent_pointer_forwards_to_its_error() {
        assert_eq!(chain(&ForwardBoxed(Box::new(middle()))), ["middle", "leaf"]);
        assert_eq!(chain(&Forward::Counted(Rc::new(middle()))), ["middle", "leaf"]);
        assert_eq!(chain(&Forward::Borrowed(&STATIC_MIDDLE)), ["middle", "leaf"]);
    }
}

mod paths {
    use super::*;

    #[derive(Error, Debug)]
    #[error("{owned} {borrowed} {boxed} {cow} {counted} {buf_ref} {owned:?}")]
    struct Paths<'a> {
        owned: PathBuf,
        borrowed: &'a Path,
        boxed: Box<Path>,
        cow: Cow<'a, Path>,
        counted: Rc<Path>,
        buf_ref: &'a PathBuf,
    }

    #[derive(Error, Debug)]
    enum Variant<'a> {
        #[error("open {0}")]
        Open(&'a Path),
        #[error("read {path} ({path:?})")]
        Read { path: PathBuf },
    }

    #[test]
    fn every_pointer_to_a_path_shows_the_path() {
        let path = PathBuf::from("/tmp/a b");
        let e = Paths {
            owned: path.clone(),
            borrowed: &path,
            boxed: path.clone().into_boxed_path(),
            cow: Cow::Borrowed(&path),
            counted: Rc::from(path.as_path()),
            buf_ref: &path,
        };
        let shown = "/tmp/a b ".repeat(6) + "\"/tmp/a b\"";
        assert_eq!(e.to_string(), shown);
        assert_eq!(Variant::Open(&path).to_string(), "open /tmp/a b");
        assert_eq!(Variant::Read { path: path.clone() }.to_string(), "read /tmp/a b (\"/tmp/a b\")");
    }
}
