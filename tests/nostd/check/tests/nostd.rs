//! The errors of the `#![no_std]` library, used from a crate with `std`:
//! their messages and their `source()` chains, through `core::error::Error`.
//! In this build flubbox has its default features and the library's
//! `core-error` at once, so every derive names `::core::error::Error`; the
//! std crate's own derives, with std's types, show that this holds for
//! them too.
#![deny(warnings)]

use core::error::Error;
use std::path::PathBuf;

use flubbox_e2e::chain;
use flubbox_nostd::{
    parse_channel, report, send_frame, BadRegister, Busy, Custom, DriverError, FlushError,
    FrameError, LinkError, Opaque, StepError, Unexpected,
};

#[test]
fn messages_and_chains() {
    let register = BadRegister {
        name: "ctrl",
        addr: 0x1f,
        value: 5,
        expected: Some(4),
    };
    let step = StepError {
        step: 3,
        cause: Busy,
    };
    let cases: Vec<(&dyn Error, &[&str])> = vec![
        (&Busy, &["the device is busy"]),
        (
            &register,
            &["register ctrl at 0x001f holds 00000101, expected Some(4)"],
        ),
        (
            &FrameError(2, 5, Busy),
            &["frame 2 of 5 failed (3 left)", "the device is busy"],
        ),
        (
            &FlushError { source: Some(Busy) },
            &["flush failed", "the device is busy"],
        ),
        (&FlushError { source: None }, &["flush failed"]),
        (&step, &["step 3: the device is busy", "the device is busy"]),
        // Transparent: the message of the field, and the field's source.
        (
            &Opaque(FrameError(0, 1, Busy)),
            &["frame 0 of 1 failed (1 left)", "the device is busy"],
        ),
        (
            &Unexpected { reply: [1u8, 2] },
            &["unexpected reply [1, 2]"],
        ),
        (&Custom { code: -2 }, &["custom error -2"]),
        (&LinkError::<Busy>::Down, &["link error"]),
        (
            &LinkError::Inner(Busy),
            &["link error", "the device is busy"],
        ),
        (
            &DriverError::Timeout {
                ms: 250,
                channel: 7,
            },
            &["timed out after 250 ms on channel 7"],
        ),
        (
            &DriverError::Maybe { cause: Some(Busy) },
            &["optional cause", "the device is busy"],
        ),
        (&DriverError::Maybe { cause: None }, &["optional cause"]),
        (&DriverError::Stopped, &["stopped"]),
    ];
    for (error, want) in cases {
        assert_eq!(chain(error), want, "{error:?}");
    }
}

#[test]
fn conversions_through_question_mark() {
    assert_eq!(parse_channel(b" 12 ").unwrap(), 12);
    let e = parse_channel(b"x").unwrap_err();
    assert!(matches!(e, DriverError::Parse(_)), "{e:?}");
    assert_eq!(chain(&e), ["not a number", "invalid digit found in string"]);
    let e = parse_channel(b"1\xff").unwrap_err();
    assert!(matches!(e, DriverError::Utf8(_)), "{e:?}");
    assert_eq!(e.to_string(), "reply is not UTF-8 at 1");
    assert!(e.source().is_some_and(|s| s.is::<core::str::Utf8Error>()));
    // Into the transparent variant: its message and its source are those
    // of the frame error.
    let e = send_frame(4, 4).unwrap_err();
    assert_eq!(
        chain(&e),
        ["frame 4 of 4 failed (0 left)", "the device is busy"]
    );
    let e: DriverError = StepError {
        step: 1,
        cause: Busy,
    }
    .into();
    assert_eq!(
        chain(&e),
        [
            "step failed",
            "step 1: the device is busy",
            "the device is busy"
        ]
    );
}

#[test]
fn reports_of_the_chain() {
    // The step's message ends with its cause's, which the report shows once.
    let e = DriverError::from(StepError {
        step: 1,
        cause: Busy,
    });
    let cases = [
        (false, "step failed: step 1: the device is busy"),
        (
            true,
            "step failed\n\nCaused by:\n   0: step 1\n   1: the device is busy",
        ),
    ];
    for (pretty, want) in cases {
        let mut out = String::new();
        report(&e, pretty, &mut out).unwrap();
        assert_eq!(out, want);
    }
}

#[test]
fn sources_are_the_fields_themselves() {
    let e = FrameError(1, 2, Busy);
    let source = e.source().unwrap();
    assert_eq!(source.downcast_ref::<Busy>(), Some(&Busy));
    assert!(std::ptr::eq(source.downcast_ref::<Busy>().unwrap(), &e.2));
}

// The std crate's own derives under `core-error`: std's types in every
// role, and errors of the no_std crate as their sources.
#[derive(flubbox::Error, Debug)]
enum AppError {
    #[error("cannot open {path}")]
    Open {
        path: PathBuf,
        source: std::io::Error,
    },
    #[error("driver")]
    Driver(#[from] DriverError),
    #[error(transparent)]
    Other(Box<dyn Error + Send + Sync>),
}

#[test]
fn std_crates_derive_beside_it() {
    let e = AppError::Open {
        path: PathBuf::from("/dev/spi0"),
        source: std::io::Error::other("no such device"),
    };
    assert_eq!(chain(&e), ["cannot open /dev/spi0", "no such device"]);
    let e: AppError = parse_channel(b"x").unwrap_err().into();
    assert_eq!(
        chain(&e),
        ["driver", "not a number", "invalid digit found in string"]
    );
    let e = AppError::Other(Box::new(FrameError(0, 2, Busy)));
    assert_eq!(
        chain(&e),
        ["frame 0 of 2 failed (2 left)", "the device is busy"]
    );
    // `std::error::Error` is the same trait.
    let boxed: Box<dyn std::error::Error> = Box::new(e);
    assert_eq!(boxed.source().unwrap().to_string(), "the device is busy");
}
