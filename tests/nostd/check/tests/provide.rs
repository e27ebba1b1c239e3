//! Backtraces under `core-error`, where the derive names the backtrace
//! type through flubbox, which has `std` in this build. Needs the unstable
//! `provide` API: built with the `provide` feature.
#![cfg(feature = "provide")]
#![feature(error_generic_member_access)]
#![deny(warnings)]

use core::error::{request_ref, Error};
use std::backtrace::Backtrace;

use flubbox_nostd::Busy;

#[derive(flubbox::Error, Debug)]
#[error("query failed")]
struct QueryError {
    #[from]
    source: Busy,
    backtrace: Backtrace,
}

#[derive(flubbox::Error, Debug)]
enum StoreError {
    #[error("read failed")]
    Read {
        #[backtrace]
        source: QueryError,
    },
    #[error("timed out")]
    Timeout(#[backtrace] Option<Backtrace>),
}

#[test]
fn backtraces_are_captured_and_forwarded() {
    let query: QueryError = Busy.into();
    let own: *const Backtrace = &query.backtrace;
    assert!(request_ref::<Backtrace>(&query).is_some_and(|b| std::ptr::eq(b, own)));
    // The variant forwards the request to its source.
    let read = StoreError::Read { source: query };
    let forwarded = request_ref::<Backtrace>(&read).unwrap();
    match &read {
        StoreError::Read { source } => assert!(std::ptr::eq(forwarded, &source.backtrace)),
        StoreError::Timeout(_) => unreachable!(),
    }
    assert_eq!(read.source().unwrap().to_string(), "query failed");
    assert!(request_ref::<Backtrace>(&StoreError::Timeout(None)).is_none());
    assert!(request_ref::<Backtrace>(&StoreError::Timeout(Some(Backtrace::disabled()))).is_some());
}
