//! `Report::show_backtrace`: the backtrace that an error of the chain
//! provides, after its causes. Errors provide values through the unstable
//! `provide` API, so this file only builds where the toolchain accepts
//! `#![feature]` (nightly, or RUSTC_BOOTSTRAP=1).
#![cfg(error_generic_member_access)]
#![feature(error_generic_member_access)]
#![deny(warnings)]

use std::backtrace::Backtrace;
use std::io;

use flubbox::{Error, Report};

#[derive(Error, Debug)]
#[error("query failed")]
struct QueryError {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("request failed")]
struct RequestError {
    #[source]
    cause: QueryError,
}

fn query() -> QueryError {
    QueryError {
        source: io::Error::other("timed out"),
        backtrace: Backtrace::force_capture(),
    }
}

#[test]
fn the_backtrace_follows_the_causes() {
    // Provided by a cause: the outer error has none of its own.
    let e = RequestError { cause: query() };
    let causes = "request failed\n\nCaused by:\n   0: query failed\n   1: timed out";
    let text = Report::new(&e)
        .pretty(true)
        .show_backtrace(true)
        .to_string();
    let trace = e.cause.backtrace.to_string();
    assert_eq!(
        text,
        format!("{causes}\n\nStack backtrace:\n{}", trace.trim_end())
    );
    assert!(text.contains("the_backtrace_follows_the_causes"), "{text}");

    // Provided by the error itself, with one cause.
    let e = query();
    let text = Report::new(&e)
        .pretty(true)
        .show_backtrace(true)
        .to_string();
    assert!(
        text.starts_with("query failed\n\nCaused by:\n      timed out\n\nStack backtrace:\n"),
        "{text}"
    );
    assert!(!text.ends_with('\n'), "{text:?}");

    // Not asked for, or not pretty: no backtrace.
    assert_eq!(
        Report::new(&e).pretty(true).to_string(),
        "query failed\n\nCaused by:\n      timed out"
    );
    assert_eq!(
        Report::new(&e).show_backtrace(true).to_string(),
        "query failed: timed out"
    );
}

#[test]
fn nothing_where_no_backtrace_is_provided() {
    let e = io::Error::other("timed out");
    assert_eq!(
        Report::new(&e)
            .pretty(true)
            .show_backtrace(true)
            .to_string(),
        "timed out"
    );
}
