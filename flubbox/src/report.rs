//! [`Report`]: an error and its causes, printed as a program's user
//! should see them.

use core::error::Error;
use core::fmt;

#[cfg(all(test, feature = "std"))]
mod tests;
mod text;

/// An error and its chain of causes (`source()`), printed for a person:
/// what a program shows when it stops, in a log line or at the end of a
/// command.
///
/// ```
/// use flubbox::{Error, Report};
///
/// #[derive(Error, Debug)]
/// #[error("cannot load the configuration")]
/// struct ConfigError {
///     source: std::num::ParseIntError,
/// }
///
/// let error = ConfigError { source: "x".parse::<u32>().unwrap_err() };
/// assert_eq!(
///     Report::new(&error).to_string(),
///     "cannot load the configuration: invalid digit found in string",
/// );
/// assert_eq!(
///     Report::new(&error).pretty(true).to_string(),
///     "cannot load the configuration\n\
///      \n\
///      Caused by:\n      invalid digit found in string",
/// );
/// ```
///
/// A `main` that returns `Result<(), Report<E>>` prints the report when it
/// fails, after `Error: `, and exits with status 1; `?` turns the error
/// into a report:
///
/// ```no_run
/// use flubbox::{Error, Report};
///
/// #[derive(Error, Debug)]
/// #[error("the port is not a number")]
/// struct PortError(#[from] std::num::ParseIntError);
///
/// fn port(text: &str) -> Result<u16, PortError> {
///     Ok(text.parse()?)
/// }
///
/// fn main() -> Result<(), Report<PortError>> {
///     let port = port("eighty")?;
///     println!("listening on {port}");
///     Ok(())
/// }
/// ```
///
/// ```text
/// Error: the port is not a number: invalid digit found in string
/// ```
///
/// # The text
///
/// By default, one line: each message of the chain, outermost first,
/// joined by `": "`. With [`pretty(true)`](Report::pretty), the outermost
/// message, a blank line, `Caused by:` and one line for each cause: after
/// six spaces when there is one cause, after its index when there are
/// several. Later lines of a message of several lines are indented under
/// its first:
///
/// ```text
/// starting service api failed
///
/// Caused by:
///    0: the configuration is invalid
///    1: line 1: the value of `workers` is not a number
///    2: invalid digit found in string
/// ```
///
/// Each message is shown once. An error whose message ends with its
/// source's (`#[error("cannot read the spool: {0}")]` over a `#[from]
/// io::Error` field) would otherwise show that message twice: where a
/// message ends with `": "` and then the whole message of the next cause,
/// the report leaves that end out. Only such an exact end counts; any
/// other message is shown as it is, and so is a message longer than
/// 64 KiB. Finding the end formats each message more than once, without
/// allocating.
///
/// `Debug` prints the same text as `Display`, so the `Error: ...` of a
/// failed `main` reads the same.
///
/// # Backtraces
///
/// With [`show_backtrace(true)`](Report::show_backtrace) and `pretty(true)`,
/// the first `std::backtrace::Backtrace` that the error or one of its
/// causes provides follows the causes, after a blank line and
/// `Stack backtrace:`. Errors provide values through
/// `Error::provide`, an unstable API that backtrace fields of the derive
/// need, so on a stable compiler (or without the `std` feature) no
/// backtrace is shown.
///
/// # What it holds
///
/// `Report<E>` holds any error `E`, or a reference to one
/// (`Report::new(&error)`, which also takes a `&dyn Error`). Plain
/// `Report` (with the `std` feature) holds a boxed error of any type,
/// [`DynError`], so one `main` can return the errors of several types:
///
/// ```no_run
/// fn main() -> Result<(), flubbox::Report> {
///     let text = std::fs::read_to_string("workers.conf")?;
///     let workers: u32 = text.trim().parse()?;
///     println!("{workers} workers");
///     Ok(())
/// }
/// ```
///
/// Without `std` a report allocates nothing and works over
/// `core::error::Error` and `core::fmt`.
#[cfg(feature = "std")]
pub struct Report<E = DynError> {
    error: E,
    pretty: bool,
    show_backtrace: bool,
}

/// An error and its chain of causes, printed for a person. The `std`
/// build's docs say more.
#[cfg(not(feature = "std"))]
pub struct Report<E> {
    error: E,
    pretty: bool,
    show_backtrace: bool,
}

impl<E> Report<E> {
    /// A report of `error`, on one line and without a backtrace.
    pub fn new(error: E) -> Self {
        Report {
            error,
            pretty: false,
            show_backtrace: false,
        }
    }

    /// Whether the causes are shown each on a line of its own, under
    /// `Caused by:`, rather than all on one line.
    pub fn pretty(mut self, pretty: bool) -> Self {
        self.pretty = pretty;
        self
    }

    /// Whether a pretty report ends with the backtrace that the error or
    /// a cause provides.
    pub fn show_backtrace(mut self, show_backtrace: bool) -> Self {
        self.show_backtrace = show_backtrace;
        self
    }
}

impl<E: Error> From<E> for Report<E> {
    fn from(error: E) -> Self {
        Report::new(error)
    }
}

impl<E: Error> fmt::Display for Report<E> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        text::write(f, &self.error, self.pretty, self.show_backtrace)
    }
}

impl<E> fmt::Debug for Report<E>
where
    Report<E>: fmt::Display,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(self, f)
    }
}

/// A boxed error of any type: what a plain [`Report`] holds.
///
/// `?` makes one from any error when the function returns
/// `Result<_, Report>`; an error that is boxed already becomes one with
/// `DynError::from`:
///
/// ```
/// use flubbox::{DynError, Report};
///
/// let boxed: Box<dyn std::error::Error> = "no route to host".into();
/// let report = Report::new(DynError::from(boxed));
/// assert_eq!(report.to_string(), "no route to host");
/// ```
///
/// It is no error itself: were it one, a `Report` could not take every
/// error through `?` (a `Box<dyn Error>` is no error either, for the same
/// reason).
#[cfg(feature = "std")]
pub struct DynError(Box<dyn Error>);

#[cfg(feature = "std")]
impl<E: Error + 'static> From<E> for Report<DynError> {
    fn from(error: E) -> Self {
        Report::new(DynError(Box::new(error)))
    }
}

#[cfg(feature = "std")]
impl From<DynError> for Report<DynError> {
    #[inline]
    fn from(error: DynError) -> Self {
        Report::new(error)
    }
}

#[cfg(feature = "std")]
impl fmt::Display for Report<DynError> {
    #[inline]
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        text::write(f, &*self.error.0, self.pretty, self.show_backtrace)
    }
}

#[cfg(feature = "std")]
impl From<Box<dyn Error>> for DynError {
    #[inline]
    fn from(error: Box<dyn Error>) -> Self {
        DynError(error)
    }
}

#[cfg(feature = "std")]
impl From<Box<dyn Error + Send + Sync>> for DynError {
    #[inline]
    fn from(error: Box<dyn Error + Send + Sync>) -> Self {
        DynError(error)
    }
}

#[cfg(feature = "std")]
impl fmt::Debug for DynError {
    #[inline]
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(&self.0, f)
    }
}
