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
    #[error("boxed")]
    Boxed(#[source] #[backtrace] Box<dyn StdError + Send + Sync>),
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
    let inner = Box::new(with_backtrace());
    let trace: *const Backtrace = &inner.backtrace;
    assert_eq!(provided(&ReportedVariants::Boxed(inner)), Some(trace));
}
