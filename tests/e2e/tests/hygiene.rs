//! Items written by `macro_rules!` with the helper attributes and fields
//! passed in from the invocation: the generated `self` and the bindings the
//! derive makes must resolve as its own tokens, whatever span the user's
//! tokens carry.
#![deny(warnings)]

use std::error::Error as StdError;
use std::io;

macro_rules! error_struct {
    ($(#[$attr:meta])* struct $name:ident { $($field:tt)* }) => {
        #[derive(Debug, flubbox::Error)]
        $(#[$attr])*
        pub struct $name { $($field)* }
    };
}

macro_rules! error_enum {
    ($name:ident { $($(#[$attr:meta])* $variant:ident($ty:ty)),* $(,)? }) => {
        #[derive(Debug, flubbox::Error)]
        pub enum $name { $($(#[$attr])* $variant($ty)),* }
    };
}

error_struct! {
    #[error(transparent)]
    struct Forwarded { inner: Wrapped }
}

error_struct! {
    #[error("reading failed")]
    struct Wrapped { #[source] cause: io::Error }
}

error_struct! {
    #[error("by name")]
    struct ByName { source: io::Error }
}

error_enum! {
    Either {
        #[error(transparent)] Io(io::Error),
        #[error("code {0}")] Code(u8),
    }
}

// The field names come from the invocation, the format string from the
// macro, and the other way round.
macro_rules! fields_passed_in {
    ($name:ident { $($field:ident),* }) => {
        #[derive(Debug, flubbox::Error)]
        #[error("low {low}, high {high:?}")]
        pub struct $name { $($field: u8),* }
    };
}

macro_rules! message_passed_in {
    ($name:ident, $message:literal) => {
        #[derive(Debug, flubbox::Error)]
        #[error($message)]
        pub struct $name { low: u8, high: u8 }
    };
}

fields_passed_in!(Range { low, high });
message_passed_in!(Bounds, "low {low}, high {high:?}");

fn io_error() -> io::Error {
    io::Error::other("disk gone")
}

#[test]
fn forwarded_attributes_and_fields_keep_working() {
    let w = Forwarded { inner: Wrapped { cause: io_error() } };
    assert_eq!(w.to_string(), "reading failed");
    assert_eq!(w.source().unwrap().to_string(), "disk gone");

    let n = ByName { source: io_error() };
    assert_eq!(n.source().unwrap().to_string(), "disk gone");

    let e = Either::Io(io_error());
    assert_eq!(e.to_string(), "disk gone");
    assert!(e.source().is_none());
    assert_eq!(Either::Code(7).to_string(), "code 7");
}

#[test]
fn field_names_and_format_strings_from_different_macro_contexts() {
    assert_eq!(Range { low: 1, high: 9 }.to_string(), "low 1, high 9");
    assert_eq!(Bounds { low: 2, high: 8 }.to_string(), "low 2, high 8");
}
