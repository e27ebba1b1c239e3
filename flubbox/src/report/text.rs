//! The text of a report: the chain's messages, each left without an end
//! that repeats the next one, on one line or under `Caused by:`.
//!
//! Nothing here allocates. A message is known only through its `Display`,
//! so finding whether it ends with the next one formats both again: once
//! to learn each length, then a window of bytes at a time, copying the
//! window of each into a buffer on the stack. A formatting pass that has
//! seen its window stops early by returning an error of its own.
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
        // A cause's later lines go under its first, after the index.
        let mut indent = "";
        if index > 0 && !pretty {
            f.write_str(": ")?;
        } else if index > 0 {
            if index == 1 {
                f.write_str("\n\nCaused by:")?;
            }
            if several {
                write!(f, "\n{:>4}: ", index - 1)?;
            } else {
                f.write_str("\n      ")?;
            }
            indent = "      ";
        }
        let mut out = Shown {
            f: &mut *f,
            left: shown,
            indent,
            line_start: false,
        };
        write!(out, "{current}")?;
        let Some(next) = next else { break };
        current = next;
        current_len = next_len;
        index += 1;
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

/// The longest message whose end is looked for. Each window of the end
/// formats the message again, up to the window, so the work grows with
/// the square of the length: a longer message is shown whole.
const LONGEST: usize = 64 * 1024;

/// How many bytes of `message` (whose text is `len` bytes long) to show:
/// those before its end when that end is `": "` and the whole text of
/// `next` (`next_len` bytes), else all of them.
#[inline]
fn shown_len(message: &dyn Error, len: usize, next: &dyn Error, next_len: usize) -> usize {
    let end = next_len + 2;
    if end > len || len > LONGEST {
        return len;
    }
    let cut = len - end;
    let mut ours = [0u8; 256];
    let mut theirs = [0u8; 256];
    let mut at = 0;
    while at < end {
        let n = ours.len().min(end - at);
        let (ours, theirs) = (&mut ours[..n], &mut theirs[..n]);
        if window(ours, cut + at, format_args!("{message}")) < cut + at + n
            || window(theirs, at, format_args!(": {next}")) < at + n
            || ours != theirs
        {
            return len;
        }
        at += n;
    }
    cut
}

/// The length of the error's message, `None` if its `Display` fails.
#[inline]
fn len(error: &dyn Error) -> Option<usize> {
    let mut all = Window {
        pos: 0,
        start: usize::MAX,
        buf: &mut [],
    };
    all.write_fmt(format_args!("{error}"))
        .ok()
        .map(|()| all.pos)
}

/// Copies the bytes `start..start + buf.len()` of a text into `buf`, and
/// returns how far the formatting came: the end of the window, or the
/// length of a text that ends before it.
#[inline]
fn window(buf: &mut [u8], start: usize, text: fmt::Arguments<'_>) -> usize {
    let mut window = Window { pos: 0, start, buf };
    let _ = window.write_fmt(text);
    window.pos
}

/// Follows a text as it is written, `pos` bytes so far, copying those of
/// a window into `buf`; after the window it fails the write, to stop the
/// formatting.
struct Window<'b> {
    pos: usize,
    start: usize,
    buf: &'b mut [u8],
}

impl Write for Window<'_> {
    #[inline]
    fn write_str(&mut self, s: &str) -> fmt::Result {
        let end = self.start.saturating_add(self.buf.len());
        for &b in s.as_bytes() {
            if self.pos >= end {
                return Err(fmt::Error);
            }
            if self.pos >= self.start {
                self.buf[self.pos - self.start] = b;
            }
            self.pos += 1;
        }
        Ok(())
    }
}

/// Writes at most `left` bytes of a message (fewer where that would split
/// a character), each later line after `indent`; a line with nothing on
/// it gets none.
struct Shown<'a, 'f> {
    f: &'a mut fmt::Formatter<'f>,
    left: usize,
    indent: &'static str,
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
                self.f.write_str(self.indent)?;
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
