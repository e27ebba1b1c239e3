//! The text of a report: the chain's messages, each left without an end
//! that repeats the next one, on one line or under `Caused by:`.
//!
//! Nothing here allocates. A message is known only through its `Display`,
//! so finding whether it ends with the next one formats both again, a
//! window of bytes at a time: first to learn each length, then to copy a
//! window of the next message into a buffer on the stack and compare the
//! same window at the end of this one. A formatting pass that has seen
//! what it needs stops early by returning an error of its own.
//!
//! The functions are `#[inline]`, as the impls that call them are
//! generic: the crate that prints a report compiles them, not every build
//! that depends on this crate.

use core::error::Error;
use core::fmt::{self, Write};

/// Writes the report of `error`.
#[inline]
pub(super) fn write(
    f: &mut fmt::Formatter<'_>,
    error: &dyn Error,
    pretty: bool,
    show_backtrace: bool,
) -> fmt::Result {
    let several = error.source().is_some_and(|cause| cause.source().is_some());
    let mut current = error;
    let mut current_len = len(current);
    let mut index = 0usize;
    loop {
        let next = current.source();
        let next_len = next.and_then(len);
        let shown = match (current_len, next, next_len) {
            (Some(len), Some(next), Some(next_len)) => shown_len(current, len, next, next_len),
            _ => usize::MAX,
        };
        let mut indent = 0;
        if index > 0 {
            if !pretty {
                f.write_str(": ")?;
            } else {
                if index == 1 {
                    f.write_str("\n\nCaused by:")?;
                }
                if several {
                    write!(f, "\n{:>4}: ", index - 1)?;
                    indent = 2 + digits(index - 1).max(4);
                } else {
                    f.write_str("\n      ")?;
                    indent = 6;
                }
            }
        }
        let mut out = Shown {
            f: &mut *f,
            left: shown,
            indent,
            line_start: false,
        };
        write!(out, "{current}")?;
        match next {
            Some(next) => {
                current = next;
                current_len = next_len;
                index += 1;
            }
            None => break,
        }
    }
    if pretty && show_backtrace {
        backtrace(f, error)?;
    }
    Ok(())
}

/// The first backtrace that the error or one of its causes provides,
/// after a blank line and `Stack backtrace:`.
#[cfg(all(feature = "std", error_generic_member_access))]
#[inline]
fn backtrace(f: &mut fmt::Formatter<'_>, error: &dyn Error) -> fmt::Result {
    use std::backtrace::Backtrace;
    let mut next = Some(error);
    while let Some(error) = next {
        if let Some(backtrace) = core::error::request_ref::<Backtrace>(error) {
            f.write_str("\n\nStack backtrace:\n")?;
            // Its text ends with a line break; a report does not.
            return f.write_str(backtrace.to_string().trim_end());
        }
        next = error.source();
    }
    Ok(())
}

/// Without the API through which errors provide backtraces, none is shown.
#[cfg(not(all(feature = "std", error_generic_member_access)))]
#[inline]
fn backtrace(_: &mut fmt::Formatter<'_>, _: &dyn Error) -> fmt::Result {
    Ok(())
}

/// How many bytes of `message` (whose text is `len` bytes long) to show:
/// those before its end when that end is `": "` and the whole text of
/// `next` (`next_len` bytes), else all of them.
#[inline]
fn shown_len(message: &dyn Error, len: usize, next: &dyn Error, next_len: usize) -> usize {
    const SEPARATOR: &[u8] = b": ";
    let Some(cut) = len.checked_sub(next_len + SEPARATOR.len()) else {
        return len;
    };
    // The end to find, `": "` and `next`, a window at a time: `at` is the
    // window's offset in it.
    let mut buf = [0u8; 256];
    let mut at = 0;
    while at < SEPARATOR.len() + next_len {
        let n = buf.len().min(SEPARATOR.len() + next_len - at);
        let window = &mut buf[..n];
        let from_next = if at == 0 {
            window[..SEPARATOR.len()].copy_from_slice(SEPARATOR);
            copy(next, 0, &mut window[SEPARATOR.len()..])
        } else {
            copy(next, at - SEPARATOR.len(), window)
        };
        if !from_next || !equal(message, cut + at, window) {
            return len;
        }
        at += n;
    }
    cut
}

/// The length of the error's message, `None` if its `Display` fails.
#[inline]
fn len(error: &dyn Error) -> Option<usize> {
    let mut probe = Probe {
        pos: 0,
        start: 0,
        window: Window::Count,
    };
    write!(probe, "{error}").ok().map(|()| probe.pos)
}

/// Copies the bytes of the message from `start` on into `buf`; false if
/// the message is shorter now (or its `Display` fails).
#[inline]
fn copy(error: &dyn Error, start: usize, buf: &mut [u8]) -> bool {
    if buf.is_empty() {
        return true;
    }
    let end = start + buf.len();
    let mut probe = Probe {
        pos: 0,
        start,
        window: Window::Copy(buf),
    };
    let _ = write!(probe, "{error}");
    probe.pos >= end
}

/// Whether the message holds `expected` from `start` on.
#[inline]
fn equal(error: &dyn Error, start: usize, expected: &[u8]) -> bool {
    let end = start + expected.len();
    let mut probe = Probe {
        pos: 0,
        start,
        window: Window::Compare(expected, true),
    };
    let _ = write!(probe, "{error}");
    matches!(probe.window, Window::Compare(_, true)) && probe.pos >= end
}

/// What a probe does with the bytes of a window, `start..` for as long as
/// the slice: nothing (counting them all), copy them into the slice, or
/// compare them with it (and whether they were all equal so far).
enum Window<'b> {
    Count,
    Copy(&'b mut [u8]),
    Compare(&'b [u8], bool),
}

/// Follows a message's bytes as `Display` writes them: `pos` of them so
/// far. Once past the window (or at a difference) it fails the write, to
/// stop the formatting, with `pos` at least the window's end.
struct Probe<'b> {
    pos: usize,
    start: usize,
    window: Window<'b>,
}

impl Write for Probe<'_> {
    #[inline]
    fn write_str(&mut self, s: &str) -> fmt::Result {
        let pos = self.pos;
        self.pos += s.len();
        let end = match &self.window {
            Window::Count => return Ok(()),
            Window::Copy(buf) => self.start + buf.len(),
            Window::Compare(expected, _) => self.start + expected.len(),
        };
        // The part of `s` in the window, and where it goes in the slice.
        let from = self.start.max(pos);
        let to = end.min(self.pos);
        if from < to {
            let part = &s.as_bytes()[from - pos..to - pos];
            let at = from - self.start;
            match &mut self.window {
                Window::Count => {}
                Window::Copy(buf) => buf[at..at + part.len()].copy_from_slice(part),
                Window::Compare(expected, equal) => {
                    if expected[at..at + part.len()] != *part {
                        *equal = false;
                        return Err(fmt::Error);
                    }
                }
            }
        }
        if self.pos >= end {
            return Err(fmt::Error);
        }
        Ok(())
    }
}

/// Writes at most `left` bytes of a message (fewer where that would split
/// a character), each later line after `indent` spaces; a line with
/// nothing on it gets none.
struct Shown<'a, 'f> {
    f: &'a mut fmt::Formatter<'f>,
    left: usize,
    indent: usize,
    line_start: bool,
}

impl Write for Shown<'_, '_> {
    #[inline]
    fn write_str(&mut self, mut s: &str) -> fmt::Result {
        if s.len() > self.left {
            let mut end = self.left;
            while !s.is_char_boundary(end) {
                end -= 1;
            }
            s = &s[..end];
            self.left = 0;
        } else {
            self.left -= s.len();
        }
        while !s.is_empty() {
            if self.line_start && !s.starts_with('\n') {
                write!(self.f, "{:1$}", "", self.indent)?;
                self.line_start = false;
            }
            let line = match s.find('\n') {
                Some(k) => {
                    self.line_start = true;
                    k + 1
                }
                None => s.len(),
            };
            self.f.write_str(&s[..line])?;
            s = &s[line..];
        }
        Ok(())
    }
}

/// The decimal digits of `n`.
#[inline]
fn digits(mut n: usize) -> usize {
    let mut count = 1;
    while n >= 10 {
        n /= 10;
        count += 1;
    }
    count
}
