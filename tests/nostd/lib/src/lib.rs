//! Error types of a `#![no_std]` library without `alloc`: every shape the
//! derive supports there. Its tests are in the `flubbox-nostd-check` crate,
//! which has `std`.
#![no_std]
#![deny(warnings)]

use core::fmt;
use core::num::ParseIntError;
use core::str::Utf8Error;

use flubbox::Error;

/// A leaf error: a unit struct with a message.
#[derive(Error, Debug, PartialEq, Eq)]
#[error("the device is busy")]
pub struct Busy;

/// Named fields shown by shorthand, with format specs.
#[derive(Error, Debug)]
#[error("register {name} at {addr:#06x} holds {value:08b}, expected {expected:?}")]
pub struct BadRegister {
    pub name: &'static str,
    pub addr: u16,
    pub value: u8,
    pub expected: Option<u8>,
}

/// Positional fields, an explicit source, and an argument expression.
#[derive(Error, Debug)]
#[error("frame {0} of {1} failed ({} left)", .1 - .0)]
pub struct FrameError(pub u32, pub u32, #[source] pub Busy);

/// A source that may be absent, found by the field's name.
#[derive(Error, Debug)]
#[error("flush failed")]
pub struct FlushError {
    pub source: Option<Busy>,
}

/// A generic source: the derive bounds `E: Error + 'static` for
/// `source()` and, as `{cause}` shows it, `E: Display` for the message.
#[derive(Error, Debug)]
#[error("step {step}: {cause}")]
pub struct StepError<E> {
    pub step: u8,
    #[source]
    pub cause: E,
}

/// Transparent over a generic field: `Display` and `source()` of the field.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque<E>(pub E);

/// A generic field shown with `Debug` only: bounded `T: Debug`, not
/// `Display`.
#[derive(Error, Debug)]
#[error("unexpected reply {reply:?}")]
pub struct Unexpected<T> {
    pub reply: T,
}

/// An enum with `#[from]` conversions from core's errors and our own, a
/// transparent variant, a message over several fields and a unit variant.
#[derive(Error, Debug)]
pub enum DriverError {
    #[error("not a number")]
    Parse(#[from] ParseIntError),
    #[error("reply is not UTF-8 at {}", .0.valid_up_to())]
    Utf8(#[from] Utf8Error),
    #[error("step failed")]
    Step(#[from] StepError<Busy>),
    #[error(transparent)]
    Frame(#[from] FrameError),
    #[error("timed out after {ms} ms on channel {channel}")]
    Timeout { ms: u32, channel: u8 },
    #[error("optional cause")]
    Maybe {
        #[source]
        cause: Option<Busy>,
    },
    #[error("stopped")]
    Stopped,
}

/// An enum-level message, formatted with each variant's own fields, over a
/// generic variant.
#[derive(Error, Debug)]
#[error("link error")]
pub enum LinkError<E> {
    Down,
    Inner(#[source] E),
}

/// A type whose `Display` is written by hand: the derive writes `Error`
/// alone.
#[derive(Error, Debug)]
pub struct Custom {
    pub code: i32,
}

impl fmt::Display for Custom {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "custom error {}", self.code)
    }
}

/// `?` through the `From` impls of `#[from]`.
pub fn parse_channel(text: &[u8]) -> Result<u8, DriverError> {
    let text = core::str::from_utf8(text)?;
    Ok(text.trim().parse()?)
}

/// `?` from an error of our own into a transparent variant.
pub fn send_frame(index: u32, count: u32) -> Result<(), DriverError> {
    Err(FrameError(index, count, Busy))?;
    Ok(())
}

/// An error and its causes, as a report: where a `core::fmt::Write` goes
/// (a display, a serial line), without allocating.
pub fn report(
    error: &dyn core::error::Error,
    pretty: bool,
    out: &mut dyn fmt::Write,
) -> fmt::Result {
    write!(out, "{}", flubbox::Report::new(error).pretty(pretty))
}
