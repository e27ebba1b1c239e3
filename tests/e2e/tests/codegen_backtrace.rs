//! Backtraces through the generated `provide` methods. `provide` and
//! `std::error::request_ref` are unstable, so this file only builds where
//! the toolchain accepts `#![feature]` (nightly, or RUSTC_BOOTSTRAP=1).
#![cfg(error_generic_member_access)]
#![feature(error_generic_member_access)]
#![deny(warnings)]

use std::backtrace::Backtrace;
use std::error::{request_ref, Error as StdError};
use std::io;

use flubbox::Error;

fn io_error() -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, "io")
}

fn provided(e: &(dyn StdError + 'static)) -> Option<*const Backtrace> {
    request_ref::<Backtrace>(e).map(|b| b as *const Backtrace)
}

#[derive(Error, Debug)]
#[error("with a backtrace")]
struct WithBacktrace {
    backtrace: Backtrace,
}

fn with_backtrace() -> WithBacktrace {
    WithBacktrace { backtrace: Backtrace::capture() }
}

// The backtrace comes from the source, which is also the backtrace field.
#[derive(Error, Debug)]
#[error("outer")]
struct Outer {
    #[source]
    #[backtrace]
    inner: WithBacktrace,
}

// From captures a backtrace into a field of its own.
#[derive(Error, Debug)]
#[error("captured")]
struct Captured {
    #[from]
    cause: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("captured into an option")]
struct CapturedOption {
    #[from]
    cause: io::Error,
    #[backtrace]
    trace: Option<Backtrace>,
}

// The same with the backtrace's type handed over by a macro, in an
// invisible group.
macro_rules! captured_by_macro {
    ($bt:ty) => {
        #[derive(Error, Debug)]
        #[error("captured by a macro's item")]
        struct CapturedByMacro {
            #[from]
            cause: io::Error,
            trace: $bt,
        }
    };
}

captured_by_macro!(Backtrace);

mod my {
    use super::*;

    // An error type that happens to be named `Backtrace`.
    #[derive(Error, Debug)]
    #[error("custom trace")]
    pub struct Backtrace {
        #[source]
        #[backtrace]
        pub inner: WithBacktrace,
    }
}

#[derive(Error, Debug)]
enum Variants {
    // Source and backtrace are one field found by its type's name: it is
    // bound once and asked as a source.
    #[error("named like a backtrace")]
    Named(#[source] my::Backtrace),
    // The source is asked before the variant's own backtrace.
    #[error("typed")]
    Typed(#[source] WithBacktrace, Backtrace),
    #[error("same")]
    Same(#[source] #[backtrace] WithBacktrace),
    #[error("marked")]
    Marked {
        #[from]
        cause: io::Error,
        #[backtrace]
        trace: Backtrace,
    },
    #[error("optional")]
    Optional(#[backtrace] Option<Backtrace>),
    #[error("none")]
    Without,
}

#[test]
fn a_backtrace_field_is_provided() {
    let e = with_backtrace();
    assert_eq!(provided(&e), Some(&e.backtrace as *const Backtrace));
}

#[test]
fn a_source_backtrace_is_forwarded() {
    let e = Outer { inner: with_backtrace() };
    assert_eq!(provided(&e), Some(&e.inner.backtrace as *const Backtrace));
}

#[test]
fn from_captures_a_backtrace() {
    let e = Captured::from(io_error());
    assert_eq!(provided(&e), Some(&e.backtrace as *const Backtrace));
    let o = CapturedOption::from(io_error());
    assert!(o.trace.is_some());
    assert_eq!(provided(&o), o.trace.as_ref().map(|b| b as *const Backtrace));
    let m = CapturedByMacro::from(io_error());
    assert_eq!(provided(&m), Some(&m.trace as *const Backtrace));
    let v = Variants::from(io_error());
    match &v {
        Variants::Marked { trace, .. } => assert_eq!(provided(&v), Some(trace as *const Backtrace)),
        other => panic!("unexpected {other:?}"),
    }
}

#[test]
fn enum_arms_provide_by_role() {
    let named = Variants::Named(my::Backtrace { inner: with_backtrace() });
    let Variants::Named(inner) = &named else { unreachable!() };
    assert_eq!(provided(&named), Some(&inner.inner.backtrace as *const Backtrace));
    assert_eq!(named.source().map(|s| s.to_string()), Some("custom trace".to_string()));

    let typed = Variants::Typed(with_backtrace(), Backtrace::capture());
    let Variants::Typed(source, _) = &typed else { unreachable!() };
    assert_eq!(provided(&typed), Some(&source.backtrace as *const Backtrace));

    let same = Variants::Same(with_backtrace());
    let Variants::Same(source) = &same else { unreachable!() };
    assert_eq!(provided(&same), Some(&source.backtrace as *const Backtrace));

    assert_eq!(provided(&Variants::Optional(None)), None);
    let optional = Variants::Optional(Some(Backtrace::capture()));
    let Variants::Optional(Some(trace)) = &optional else { unreachable!() };
    assert_eq!(provided(&optional), Some(trace as *const Backtrace));

    assert_eq!(provided(&Variants::Without), None);
}

/// Shaped like a type-erased report: no error itself, it derefs to one.
#[derive(Debug)]
struct Report(Box<dyn StdError + Send + Sync>);

impl std::ops::Deref for Report {
    type Target = dyn StdError + Send + Sync + 'static;
    fn deref(&self) -> &Self::Target {
        &*self.0
    }
}

impl std::fmt::Display for Report {
    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        std::fmt::Display::fmt(&*self.0, f)
    }
}

#[derive(Error, Debug)]
#[error("reported")]
struct Reported {
    #[backtrace]
    source: Report,
}

#[derive(Error, Debug)]
enum ReportedVariants {
    #[error("marked")]
    Marked(#[source] #[backtrace] Report),
    #[error("optional")]
    Optional(#[source] #[backtrace] Option<Report>),
}

#[test]
fn a_report_source_forwards_the_backtrace_behind_it() {
    fn report() -> (Report, *const Backtrace) {
        let inner = Box::new(with_backtrace());
        let trace: *const Backtrace = &inner.backtrace;
        (Report(inner), trace)
    }
    let (r, trace) = report();
    assert_eq!(provided(&Reported { source: r }), Some(trace));
    let (r, trace) = report();
    assert_eq!(provided(&ReportedVariants::Marked(r)), Some(trace));
    let (r, trace) = report();
    assert_eq!(provided(&ReportedVariants::Optional(Some(r))), Some(trace));
    assert_eq!(provided(&ReportedVariants::Optional(None)), None);
}

// `#[from]` beside a backtrace field, in each combination of `Option`: the
// generated `from` stores the source and captures a backtrace into the
// field, whose type decides how (`Some(...)` for an `Option`).
#[derive(Error, Debug)]
#[error("plain")]
struct FromPlain {
    #[from]
    cause: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("optional backtrace")]
struct FromToOptionalTrace {
    #[from]
    cause: io::Error,
    #[backtrace]
    backtrace: Option<Backtrace>,
}

#[derive(Error, Debug)]
#[error("optional source")]
struct FromOptional {
    #[from]
    cause: Option<io::Error>,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("both optional")]
struct FromOptionalToOptionalTrace {
    #[from]
    cause: Option<io::Error>,
    #[backtrace]
    backtrace: Option<Backtrace>,
}

#[derive(Error, Debug)]
enum Converted {
    #[error("plain")]
    Plain(#[from] io::Error, Backtrace),
    #[error("optional backtrace")]
    OptionalTrace(#[from] std::fmt::Error, #[backtrace] Option<Backtrace>),
    #[error("optional source")]
    OptionalSource(#[from] Option<std::num::ParseIntError>, Backtrace),
    #[error("both optional")]
    BothOptional {
        #[from]
        cause: Option<std::num::ParseFloatError>,
        #[backtrace]
        trace: Option<Backtrace>,
    },
}

/// `e` converted into `T` by `?`.
fn converted<E, T: From<E>>(e: E) -> T {
    let run = || -> Result<(), T> {
        Err(e)?;
        Ok(())
    };
    run().err().expect("`?` returns the error")
}

/// `e`, made by a `?`, has `source` as its source and offers the backtrace
/// its own field captured.
fn check_converted(shape: &str, e: &(dyn StdError + 'static), source: &str, own: Option<&Backtrace>) {
    assert_eq!(e.source().map(|s| s.to_string()).as_deref(), Some(source), "{shape}: source");
    let own = own.unwrap_or_else(|| panic!("{shape}: no backtrace was captured"));
    assert_eq!(provided(e), Some(own as *const Backtrace), "{shape}: provided backtrace");
}

#[test]
fn from_beside_a_backtrace_converts_with_question_mark() {
    let io = io_error().to_string();
    let e: FromPlain = converted(io_error());
    check_converted("E, Backtrace", &e, &io, Some(&e.backtrace));
    let e: FromToOptionalTrace = converted(io_error());
    check_converted("E, Option<Backtrace>", &e, &io, e.backtrace.as_ref());
    let e: FromOptional = converted(io_error());
    check_converted("Option<E>, Backtrace", &e, &io, Some(&e.backtrace));
    let e: FromOptionalToOptionalTrace = converted(io_error());
    check_converted("Option<E>, Option<Backtrace>", &e, &io, e.backtrace.as_ref());

    let int_error = "x".parse::<u8>().unwrap_err();
    let float_error = "x".parse::<f32>().unwrap_err();
    let cases: [(&str, Converted, String); 4] = [
        ("variant: E, Backtrace", converted(io_error()), io.clone()),
        ("variant: E, Option<Backtrace>", converted(std::fmt::Error), std::fmt::Error.to_string()),
        ("variant: Option<E>, Backtrace", converted(int_error.clone()), int_error.to_string()),
        ("variant: Option<E>, Option<Backtrace>", converted(float_error.clone()), float_error.to_string()),
    ];
    for (shape, e, source) in &cases {
        let own = match e {
            Converted::Plain(_, bt) | Converted::OptionalSource(_, bt) => Some(bt),
            Converted::OptionalTrace(_, bt) | Converted::BothOptional { trace: bt, .. } => bt.as_ref(),
        };
        check_converted(shape, e, source, own);
    }
}

// Which backtrace `provide` offers: the error's own, its source's, or none,
// by how the source and the backtrace field stand to each other. `Inner`
// is a source that offers a backtrace or not, as it was made.
#[derive(Error, Debug)]
#[error("inner")]
struct Inner {
    #[backtrace]
    trace: Option<Backtrace>,
}

fn traced() -> Inner {
    Inner { trace: Some(Backtrace::capture()) }
}

fn untraced() -> Inner {
    Inner { trace: None }
}

// No backtrace field: no `provide`, so the source's is not offered either.
#[derive(Error, Debug)]
#[error("source only")]
struct SourceOnly {
    #[source]
    inner: Inner,
}

// The source is the backtrace field: only the source is asked.
#[derive(Error, Debug)]
#[error("source is the backtrace")]
struct SourceIsTrace {
    #[source]
    #[backtrace]
    inner: Option<Inner>,
}

// A backtrace field found by its type beside a source: the source first.
#[derive(Error, Debug)]
#[error("both")]
struct SourceThenOwn {
    #[source]
    inner: Option<Inner>,
    backtrace: Backtrace,
}

// A marked backtrace field beside a source: for a struct, still the source
// first.
#[derive(Error, Debug)]
#[error("marked")]
struct SourceThenMarked {
    #[source]
    inner: Inner,
    #[backtrace]
    trace: Backtrace,
}

#[derive(Error, Debug)]
enum Offers {
    #[error("source only")]
    SourceOnly(#[source] Inner),
    #[error("own")]
    Own(#[backtrace] Option<Backtrace>),
    #[error("source is the backtrace")]
    SourceIsTrace(#[source] #[backtrace] Option<Inner>),
    #[error("both")]
    SourceThenOwn(#[source] Inner, Backtrace),
    // In a variant, a marked backtrace field is offered alone: the source
    // is not asked.
    #[error("marked")]
    Marked {
        #[source]
        inner: Inner,
        #[backtrace]
        trace: Backtrace,
    },
}

/// `provide` of `e` offers `expected`: the very backtrace, or none.
fn offers(case: &str, e: &(dyn StdError + 'static), expected: Option<&Backtrace>) {
    assert_eq!(provided(e), expected.map(|b| b as *const Backtrace), "{case}");
}

#[test]
fn provide_offers_the_backtrace_each_shape_decides() {
    let e = SourceOnly { inner: traced() };
    offers("struct, no backtrace field", &e, None);
    let e = with_backtrace();
    offers("struct, backtrace field only", &e, Some(&e.backtrace));
    let e = traced();
    offers("struct, optional backtrace field only", &e, e.trace.as_ref());
    offers("struct, empty optional backtrace", &untraced(), None);

    let e = SourceIsTrace { inner: Some(traced()) };
    offers("struct, source is the backtrace", &e, e.inner.as_ref().unwrap().trace.as_ref());
    let e = SourceIsTrace { inner: Some(untraced()) };
    offers("struct, source is the backtrace, source has none", &e, None);
    let e = SourceIsTrace { inner: None };
    offers("struct, source is the backtrace, no source", &e, None);

    let e = SourceThenOwn { inner: Some(traced()), backtrace: Backtrace::capture() };
    offers("struct, source then own, source has one", &e, e.inner.as_ref().unwrap().trace.as_ref());
    let e = SourceThenOwn { inner: Some(untraced()), backtrace: Backtrace::capture() };
    offers("struct, source then own, source has none", &e, Some(&e.backtrace));
    let e = SourceThenOwn { inner: None, backtrace: Backtrace::capture() };
    offers("struct, source then own, no source", &e, Some(&e.backtrace));

    let e = SourceThenMarked { inner: traced(), trace: Backtrace::capture() };
    offers("struct, source then marked, source has one", &e, e.inner.trace.as_ref());
    let e = SourceThenMarked { inner: untraced(), trace: Backtrace::capture() };
    offers("struct, source then marked, source has none", &e, Some(&e.trace));

    let e = Offers::SourceOnly(traced());
    offers("variant, no backtrace field", &e, None);
    let e = Offers::Own(Some(Backtrace::capture()));
    let Offers::Own(own) = &e else { unreachable!() };
    offers("variant, backtrace field only", &e, own.as_ref());
    offers("variant, empty optional backtrace", &Offers::Own(None), None);

    let e = Offers::SourceIsTrace(Some(traced()));
    let Offers::SourceIsTrace(Some(inner)) = &e else { unreachable!() };
    offers("variant, source is the backtrace", &e, inner.trace.as_ref());
    offers("variant, source is the backtrace, source has none", &Offers::SourceIsTrace(Some(untraced())), None);
    offers("variant, source is the backtrace, no source", &Offers::SourceIsTrace(None), None);

    let e = Offers::SourceThenOwn(traced(), Backtrace::capture());
    let Offers::SourceThenOwn(inner, _) = &e else { unreachable!() };
    offers("variant, source then own, source has one", &e, inner.trace.as_ref());
    let e = Offers::SourceThenOwn(untraced(), Backtrace::capture());
    let Offers::SourceThenOwn(_, own) = &e else { unreachable!() };
    offers("variant, source then own, source has none", &e, Some(own));

    let e = Offers::Marked { inner: traced(), trace: Backtrace::capture() };
    let Offers::Marked { trace, .. } = &e else { unreachable!() };
    offers("variant, marked backtrace beside a source that has one", &e, Some(trace));
}
