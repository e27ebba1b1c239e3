//! The report's text where messages are long, written in pieces, not
//! the same from one formatting to the next, or failing.

use super::Report;
use std::cell::Cell;
use std::error::Error;
use std::fmt::{self, Write as _};

/// An error whose message `Display` writes in pieces of `piece` bytes
/// (or characters, where a piece would split one), with a source.
#[derive(Debug)]
struct Chunked {
    text: String,
    piece: usize,
    source: Option<Box<Chunked>>,
}

impl fmt::Display for Chunked {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        let mut rest = self.text.as_str();
        while !rest.is_empty() {
            let mut n = self.piece.min(rest.len());
            while !rest.is_char_boundary(n) {
                n += 1;
            }
            f.write_str(&rest[..n])?;
            rest = &rest[n..];
        }
        Ok(())
    }
}

impl Error for Chunked {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        self.source.as_deref().map(|e| e as _)
    }
}

fn pair(outer: &str, inner: &str, piece: usize) -> Chunked {
    let inner = Chunked {
        text: inner.to_string(),
        piece,
        source: None,
    };
    Chunked {
        text: outer.to_string(),
        piece,
        source: Some(Box::new(inner)),
    }
}

#[test]
fn long_messages_are_compared_whole() {
    // Longer than the buffer the ends are compared in, so a window at a
    // time; a difference in any window, or at a window's edge, keeps the
    // message whole.
    let inner: String = (0..1000)
        .map(|k| char::from(b'a' + (k % 26) as u8))
        .collect();
    for piece in [1, 7, 256, 4096] {
        let outer = format!("reading failed: {inner}");
        assert_eq!(
            Report::new(pair(&outer, &inner, piece)).to_string(),
            outer,
            "piece {piece}"
        );
        assert_eq!(
            Report::new(pair(&outer, &inner, piece))
                .pretty(true)
                .to_string(),
            format!("reading failed\n\nCaused by:\n      {inner}"),
            "piece {piece}"
        );
        for at in [0, 1, 253, 254, 255, 256, 510, 999] {
            let mut differs = inner.clone().into_bytes();
            differs[at] = b'!';
            let outer = format!("reading failed: {}", String::from_utf8(differs).unwrap());
            let pretty = Report::new(pair(&outer, &inner, piece))
                .pretty(true)
                .to_string();
            assert_eq!(
                pretty,
                format!("{outer}\n\nCaused by:\n      {inner}"),
                "piece {piece}, at {at}"
            );
        }
    }
}

#[test]
fn the_end_of_a_very_long_message_is_not_looked_for() {
    // Over 64 KiB, the message is shown whole.
    for len in [65_536 - 16, 65_536 - 15] {
        let inner = "x".repeat(len);
        let outer = format!("reading failed: {inner}");
        let shown = Report::new(pair(&outer, &inner, 4096)).to_string();
        let whole = shown.len() == outer.len() + 2 + inner.len();
        assert_eq!(whole, outer.len() > 65_536, "{}", outer.len());
    }
}

#[test]
fn characters_of_several_bytes() {
    // The end starts right after a character of several bytes, and
    // windows split characters.
    let inner = "é".repeat(300);
    for piece in [1, 3, 100] {
        let outer = format!("lecture de «x»: {inner}");
        assert_eq!(
            Report::new(pair(&outer, &inner, piece))
                .pretty(true)
                .to_string(),
            format!("lecture de «x»\n\nCaused by:\n      {inner}")
        );
        let outer = format!("«x»: {}", "é".repeat(299));
        assert_eq!(
            Report::new(pair(&outer, &inner, piece))
                .pretty(true)
                .to_string(),
            format!("{outer}\n\nCaused by:\n      {inner}")
        );
    }
}

#[test]
fn indexes_of_many_causes() {
    let mut e = Chunked {
        text: "cause 11".into(),
        piece: 64,
        source: None,
    };
    for k in (0..11).rev() {
        e = Chunked {
            text: format!("cause {k}\nmore"),
            piece: 64,
            source: Some(Box::new(e)),
        };
    }
    let text = Report::new(e).pretty(true).to_string();
    let lines: Vec<&str> = text.lines().collect();
    assert_eq!(
        &lines[..5],
        ["cause 0", "more", "", "Caused by:", "   0: cause 1"]
    );
    assert_eq!(
        &lines[lines.len() - 3..],
        ["   9: cause 10", "      more", "  10: cause 11"]
    );
}

/// A message that starts with `before` for its first `calls` formattings
/// and with `after` from then on, and ends with its source's.
#[derive(Debug)]
struct Shifting {
    calls: Cell<usize>,
    before: &'static str,
    after: &'static str,
    source: Disk,
}

impl fmt::Display for Shifting {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        let first = if self.calls.get() == 0 {
            self.after
        } else {
            self.before
        };
        self.calls.set(self.calls.get().saturating_sub(1));
        write!(f, "{first}: disk")
    }
}

impl Error for Shifting {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        Some(&self.source)
    }
}

#[derive(Debug)]
struct Disk;

impl fmt::Display for Disk {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("disk")
    }
}

impl Error for Disk {}

#[test]
fn a_message_that_changes_as_it_is_formatted_is_cut_between_characters() {
    // What is shown is then not what was compared: still whole characters,
    // and no panic, whichever formatting sees the change.
    for (before, after) in [("a", "é"), ("é", "a")] {
        for calls in 0..6 {
            let e = Shifting {
                calls: Cell::new(calls),
                before,
                after,
                source: Disk,
            };
            let text = Report::new(e).pretty(true).to_string();
            let shown = text.strip_suffix("\n\nCaused by:\n      disk").unwrap();
            assert!(
                ["a: disk", "é: disk"].iter().any(|m| m.starts_with(shown)),
                "{calls}: {text:?}"
            );
        }
    }
}

/// An error whose `Display` fails.
#[derive(Debug)]
struct Failing;

impl fmt::Display for Failing {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("partial")?;
        Err(fmt::Error)
    }
}

impl Error for Failing {}

#[derive(Debug)]
struct Over(Failing);

impl fmt::Display for Over {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("over: partial")
    }
}

impl Error for Over {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        Some(&self.0)
    }
}

#[test]
fn a_failing_message_fails_the_report() {
    for report in [
        Report::new(&Failing as &dyn Error),
        Report::new(&Over(Failing) as &dyn Error),
    ] {
        let mut out = String::new();
        assert!(write!(out, "{report}").is_err());
        let mut out = String::new();
        assert!(write!(out, "{}", report.pretty(true)).is_err());
    }
}
