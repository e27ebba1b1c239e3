//! `flubbox::Report` over derived errors: the exact text on one line and
//! pretty, causes shown once, and what each kind of report holds.
#![deny(warnings)]

use std::error::Error as StdError;
use std::io;
use std::num::ParseIntError;

use flubbox::{DynError, Error, Report};

// The demo's kind of chain: a generic error over an enum over an enum
// over a std error.
#[derive(Error, Debug)]
#[error("starting service {name} failed")]
struct StartError<K> {
    name: K,
    #[source]
    cause: Option<ConfigError>,
}

#[derive(Error, Debug)]
enum ConfigError {
    #[error("the configuration is invalid")]
    Invalid(#[from] LineError),
    #[error(transparent)]
    Io(#[from] io::Error),
}

#[derive(Error, Debug)]
enum LineError {
    #[error("line {line}: the value of `{key}` is not a number")]
    NotANumber {
        line: usize,
        key: &'static str,
        #[source]
        cause: ParseIntError,
    },
}

fn not_a_number() -> ParseIntError {
    "many".parse::<u32>().unwrap_err()
}

fn three_causes() -> StartError<&'static str> {
    let line = LineError::NotANumber {
        line: 1,
        key: "workers",
        cause: not_a_number(),
    };
    StartError {
        name: "api",
        cause: Some(line.into()),
    }
}

#[test]
fn a_chain_of_three_causes() {
    let e = three_causes();
    let one_line = "starting service api failed: the configuration is invalid: \
                    line 1: the value of `workers` is not a number: invalid digit found in string";
    assert_eq!(Report::new(&e).to_string(), one_line);
    let pretty = "starting service api failed\n\
                  \n\
                  Caused by:\n   \
                  0: the configuration is invalid\n   \
                  1: line 1: the value of `workers` is not a number\n   \
                  2: invalid digit found in string";
    assert_eq!(Report::new(&e).pretty(true).to_string(), pretty);
    // Debug is the same text, for the `Error: ...` of a failed `main`.
    assert_eq!(format!("{:?}", Report::new(&e)), one_line);
    assert_eq!(format!("{:?}", Report::new(&e).pretty(true)), pretty);
    // Without a backtrace to show (none is provided here), the same text.
    assert_eq!(
        Report::new(&e)
            .pretty(true)
            .show_backtrace(true)
            .to_string(),
        pretty
    );
    assert_eq!(Report::new(&e).show_backtrace(true).to_string(), one_line);
}

#[test]
fn one_cause_and_none() {
    let e = StartError {
        name: "db",
        cause: Some(ConfigError::Io(io::Error::other("disk full"))),
    };
    // The transparent variant shows the io::Error's message; its source is
    // the io::Error's, none.
    assert_eq!(
        Report::new(&e).to_string(),
        "starting service db failed: disk full"
    );
    assert_eq!(
        Report::new(&e).pretty(true).to_string(),
        "starting service db failed\n\nCaused by:\n      disk full"
    );
    let e = StartError::<u8> {
        name: 7,
        cause: None,
    };
    assert_eq!(Report::new(&e).to_string(), "starting service 7 failed");
    assert_eq!(
        Report::new(&e).pretty(true).to_string(),
        "starting service 7 failed"
    );
}

#[derive(Error, Debug)]
#[error("{text}")]
struct Text {
    text: &'static str,
    source: Option<Box<Text>>,
}

/// A chain of errors with these messages, outermost first.
fn chain_of(messages: &[&'static str]) -> Text {
    let (last, outer) = messages.split_last().unwrap();
    let mut e = Text {
        text: last,
        source: None,
    };
    for text in outer.iter().rev() {
        e = Text {
            text,
            source: Some(Box::new(e)),
        };
    }
    e
}

#[test]
fn later_lines_are_indented_under_the_first() {
    let cases: &[(&[&str], &str)] = &[
        // The outermost message starts at the margin, and so do its lines.
        (
            &["two\nlines", "cause"],
            "two\nlines\n\nCaused by:\n      cause",
        ),
        // One cause: under the six spaces.
        (
            &["outer", "first\nsecond"],
            "outer\n\nCaused by:\n      first\n      second",
        ),
        // Several: under the text after the index; an empty line gets no
        // spaces, nor does the end of a message that ends with a line break.
        (
            &["outer", "a\n\nb", "c\n"],
            "outer\n\nCaused by:\n   0: a\n\n      b\n   1: c\n",
        ),
    ];
    for (messages, want) in cases {
        assert_eq!(
            Report::new(chain_of(messages)).pretty(true).to_string(),
            *want,
            "{messages:?}"
        );
    }
    // On one line the message is shown as it is.
    assert_eq!(
        Report::new(chain_of(&["a\nb", "c\nd"])).to_string(),
        "a\nb: c\nd"
    );
}

#[derive(Error, Debug)]
enum SpoolError {
    #[error("cannot read the spool: {0}")]
    Spool(#[from] io::Error),
}

#[test]
fn a_message_that_ends_with_its_cause_shows_it_once() {
    let missing = io::Error::from_raw_os_error(2);
    let e = SpoolError::from(missing);
    let os = io::Error::from_raw_os_error(2).to_string();
    assert_eq!(
        Report::new(&e).to_string(),
        format!("cannot read the spool: {os}")
    );
    assert_eq!(
        Report::new(&e).pretty(true).to_string(),
        format!("cannot read the spool\n\nCaused by:\n      {os}")
    );
}

#[test]
fn only_an_exact_end_is_left_out() {
    let cases: &[(&[&str], &str)] = &[
        // Each message of a chain ends with the rest of it.
        (
            &["a: b: c", "b: c", "c"],
            "a\n\nCaused by:\n   0: b\n   1: c",
        ),
        // The end must be `": "` and the whole next message.
        (
            &["read failed - disk", "disk"],
            "read failed - disk\n\nCaused by:\n      disk",
        ),
        (
            &["read failed:disk", "disk"],
            "read failed:disk\n\nCaused by:\n      disk",
        ),
        (
            &["read failed: disk.", "disk"],
            "read failed: disk.\n\nCaused by:\n      disk",
        ),
        (
            &["read failed: bad disk", "a bad disk"],
            "read failed: bad disk\n\nCaused by:\n      a bad disk",
        ),
        // The next message alone is not an end after `": "`.
        (&["disk", "disk"], "disk\n\nCaused by:\n      disk"),
        // Only the next cause counts, not one further down.
        (&["a: c", "b", "c"], "a: c\n\nCaused by:\n   0: b\n   1: c"),
        // Where the whole message is the end, nothing of it is left.
        (&[": disk", "disk"], "\n\nCaused by:\n      disk"),
        // An empty next message: the end is the separator alone.
        (&["read failed: ", ""], "read failed\n\nCaused by:\n      "),
    ];
    for (messages, want) in cases {
        let report = Report::new(chain_of(messages)).pretty(true).to_string();
        assert_eq!(report, *want, "{messages:?}");
    }
    assert_eq!(
        Report::new(chain_of(&["a: b: c", "b: c", "c"])).to_string(),
        "a: b: c"
    );
}

fn parse_workers(text: &str) -> Result<u32, LineError> {
    text.parse().map_err(|cause| LineError::NotANumber {
        line: 1,
        key: "workers",
        cause,
    })
}

#[test]
fn what_a_report_holds() {
    // `?` into `Report<E>`, and into a plain `Report` from errors of
    // several types.
    fn typed() -> Result<u32, Report<LineError>> {
        Ok(parse_workers("x")?)
    }
    fn any(text: &str) -> Result<u32, Report> {
        if text.is_empty() {
            Err(io::Error::other("empty"))?;
        }
        Ok(parse_workers(text)?)
    }
    let want = "line 1: the value of `workers` is not a number: invalid digit found in string";
    assert_eq!(typed().unwrap_err().to_string(), want);
    assert_eq!(any("x").unwrap_err().to_string(), want);
    assert_eq!(format!("{:?}", any("").unwrap_err().pretty(true)), "empty");

    // A boxed error, through `DynError`; a `&dyn Error`.
    let boxed: Box<dyn StdError + Send + Sync> = Box::new(parse_workers("-").unwrap_err());
    let report = Report::new(DynError::from(boxed)).pretty(true);
    assert_eq!(
        report.to_string(),
        "line 1: the value of `workers` is not a number\n\nCaused by:\n      invalid digit found in string"
    );
    let e = three_causes();
    let object: &dyn StdError = &e;
    assert_eq!(Report::new(object).to_string(), Report::new(&e).to_string());
    fn boxed_up() -> Result<(), Report> {
        let e: Box<dyn StdError> = "no route".into();
        Err(DynError::from(e))?
    }
    assert_eq!(boxed_up().unwrap_err().to_string(), "no route");
}
