//! `#[derive(Error)]` for your own error types.
//!
//! The derive writes the impls that an error type needs:
//!
//! - [`std::error::Error`], with a `source()` method when a field holds the
//!   underlying error, and a `provide()` method when a field holds a
//!   backtrace;
//! - [`core::fmt::Display`], from an `#[error("...")]` format string, or
//!   forwarded to the only field with `#[error(transparent)]`;
//! - [`From`], for a field marked `#[from]`.
//!
//! It works on structs and enums (not on unions), with any generics;
//! where a format string or a source uses a generic field, the bounds it
//! needs are added to the impl.
//!
//! ```
//! use flubbox::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum UploadError {
//!     #[error("could not open the spool directory")]
//!     Spool(#[from] std::io::Error),
//!     #[error("chunk {0} was rejected by the server")]
//!     Rejected(u32),
//!     #[error("checksum mismatch: sent {sent:#010x}, stored {stored:#010x}")]
//!     Checksum { sent: u32, stored: u32 },
//!     #[error("upload cancelled")]
//!     Cancelled,
//! }
//!
//! let e = UploadError::Rejected(7);
//! assert_eq!(e.to_string(), "chunk 7 was rejected by the server");
//! let e = UploadError::Checksum { sent: 0xbeef, stored: 0xcafe };
//! assert_eq!(e.to_string(), "checksum mismatch: sent 0x0000beef, stored 0x0000cafe");
//! ```
//!
//! The attributes (`#[error]`, `#[source]`, `#[from]`, `#[backtrace]`)
//! are documented, with examples, on the derive itself: [`Error`].
//!
//! Three things to know first:
//!
//! - **A `std::backtrace::Backtrace` field needs a nightly compiler.** The
//!   derive offers it through `Error::provide`, which is the unstable
//!   `error_generic_member_access` feature. On stable Rust such a field
//!   fails to build with "use of unstable library feature
//!   `error_generic_member_access`". Everything else works on stable.
//! - **Depend on the crate as `flubbox`.** The generated code names
//!   `flubbox::...`; under another name (`errs = { package = "flubbox" }`)
//!   add `extern crate errs as flubbox;` to your crate root.
//! - **An enum-level `#[error("...")]` does not combine with an
//!   `#[error(transparent)]` variant**: the derive refuses the enum. Give
//!   each variant its own message instead.
//!
//! The derive's mistakes are compile errors at the attribute or field
//! concerned; a field of the wrong type is reported at the field, with its
//! type.
//!
//! # Printing an error and its causes: `Report`
//!
//! [`Report`] shows an error as the user of a program should see it: its
//! message and those of its causes, each once, on one line or, with
//! [`pretty(true)`](Report::pretty), each cause on a line of its own. A
//! `main` that returns `Result<(), Report<E>>` turns its error into a
//! report with `?`, and when it fails prints `Error: ` and the report:
//!
//! ```no_run
//! use flubbox::{Error, Report};
//!
//! #[derive(Error, Debug)]
//! pub enum UploadError {
//!     // The message repeats its source's; a report shows it once.
//!     #[error("cannot read the spool: {0}")]
//!     Spool(#[from] std::io::Error),
//!     #[error("chunk {0} was rejected by the server")]
//!     Rejected(u32),
//! }
//!
//! fn upload() -> Result<usize, UploadError> {
//!     let spool = std::fs::read("/var/spool/upload")?;
//!     Ok(spool.len())
//! }
//!
//! fn main() -> Result<(), Report<UploadError>> {
//!     let sent = upload()?;
//!     println!("sent {sent} bytes");
//!     Ok(())
//! }
//! ```
//!
//! ```text
//! Error: cannot read the spool: No such file or directory (os error 2)
//! ```
//!
//! In a log line, `Report::new(&error)` shows the same text without
//! taking the error. The [`Report`] docs give the rules of the text.
//!
//! # What a source field may hold
//!
//! A `#[source]` field, a field named `source`, a `#[from]` field and the
//! field of an `#[error(transparent)]` struct or variant are asked for the
//! error they hold the way a method call finds its method: through
//! `Deref`. So each of these works, and `source()` returns the error it
//! reaches:
//!
//! - an error itself, `'static` for a source: `std::io::Error`, your own
//!   error types, a generic `E` (the derive adds `E: Error + 'static`);
//! - a pointer to an error: `Box<E>`, `Rc<E>`, `Arc<E>`, `&'static E`;
//! - a trait object behind a pointer, with any of the auto traits:
//!   `Box<dyn Error + Send + Sync>`, `Arc<dyn Error + Send + Sync>`,
//!   `Rc<dyn Error>`, `&'static (dyn Error + Sync)`;
//! - your own smart pointer to an error, any type with
//!   `Deref<Target = E>` where `E` is one of the above;
//! - a type-erased report type that is no error itself but derefs to
//!   `dyn Error + Send + Sync + 'static`, as `anyhow::Error` and
//!   `eyre::Report` do;
//! - an `Option` of any of these, for which `source()` is `None` when the
//!   field is.
//!
//! A transparent field is also displayed, so its type needs `Display` as
//! well (report types have it). A field shown as `{name}` in a message
//! needs `Display` the same way, or is a path (`Path`, `PathBuf`, `&Path`,
//! `Box<Path>`, `Cow<Path>`), shown as its `.display()` shows it.
//!
//! The common catch-all variant over a report type then reads as one would
//! expect. With `anyhow` among your dependencies (the example is not
//! compiled here, since this crate does not depend on it):
//!
//! ```ignore
//! use flubbox::Error;
//! use std::error::Error as _;
//!
//! #[derive(Error, Debug)]
//! pub enum AppError {
//!     #[error("user {0} not found")]
//!     NotFound(u64),
//!     #[error(transparent)]
//!     Other(#[from] anyhow::Error),
//! }
//!
//! fn read_profile() -> anyhow::Result<String> {
//!     let e = std::io::Error::other("disk full");
//!     Err(anyhow::Error::new(e).context("reading the profile"))
//! }
//!
//! fn profile() -> Result<String, AppError> {
//!     Ok(read_profile()?) // through `From<anyhow::Error>`
//! }
//!
//! // The variant shows the report's message, and its source is the
//! // report's source: the variant adds no link of its own.
//! let e = profile().unwrap_err();
//! assert_eq!(e.to_string(), "reading the profile");
//! assert_eq!(e.source().unwrap().to_string(), "disk full");
//! ```
//!
//! # `no_std`
//!
//! With the `core-error` feature every derive names `core::error::Error`,
//! which is the same trait as `std::error::Error` (since Rust 1.81), so a
//! `#![no_std]` crate can derive its errors; neither the generated code nor
//! this crate needs `alloc`. In its `Cargo.toml`:
//!
//! ```toml
//! [dependencies]
//! flubbox = { version = "0.1", default-features = false, features = ["core-error"] }
//! ```
//!
//! ```
//! #![no_std]
//! # extern crate std;
//! use core::num::ParseIntError;
//! use flubbox::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum SensorError {
//!     #[error("register {addr:#04x} reads {value}, above {max}")]
//!     OutOfRange { addr: u8, value: u16, max: u16 },
//!     #[error("bad calibration value")]
//!     Calibration(#[from] ParseIntError),
//!     #[error(transparent)]
//!     Bus(#[from] BusError),
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("bus error {code}")]
//! pub struct BusError {
//!     code: u8,
//! }
//!
//! fn calibrate(text: &str) -> Result<u16, SensorError> {
//!     Ok(text.parse()?)
//! }
//! # fn main() {}
//! ```
//!
//! | feature | default | what it changes |
//! |---|---|---|
//! | `std` | on | `{name}` shows a `Path` or `PathBuf` field, and the backtrace type that derives name with `core-error` is `std`'s; plain [`Report`] (over a boxed error, `DynError`) and a report's backtrace. Without it this crate is `#![no_std]`; `Report<E>` works there, without allocating. |
//! | `core-error` | off | The generated code names `::core::error::Error` and `::core::error::Request` where it would name `std::error::Error` and `std::error::Request`, and the backtrace type as `flubbox::__private::Backtrace`. It holds for every derive in the build, since Cargo unifies features; crates with `std` accept the same code. |
//!
//! Both are additive: a `#![no_std]` library with `core-error`, a binary
//! with `std` that depends on it and on `flubbox` with the default
//! features, and the other crates of the build all compile together. A
//! library that serves both worlds forwards `std`:
//!
//! ```toml
//! [features]
//! default = ["std"]
//! std = ["flubbox/std"]
//!
//! [dependencies]
//! flubbox = { version = "0.1", default-features = false, features = ["core-error"] }
//! ```
//!
//! What needs `std` says so. Without the `std` feature, a backtrace field
//! is the compile error "a backtrace field needs the `std` feature of
//! flubbox, which is off in this build", and a path shown with `{name}` is
//! "`PathBuf` doesn't implement `core::fmt::Display`" with a note that paths
//! need the `std` feature. A crate that turns off the default features but
//! has a backtrace field should list `std` among them: once some crate of
//! the build turns on `core-error`, its backtrace type comes from this
//! crate.

#![cfg_attr(not(feature = "std"), no_std)]
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]

/// Derives `std::error::Error`, and `Display` and `From` as the attributes
/// ask.
///
/// ```
/// use flubbox::Error;
///
/// #[derive(Error, Debug)]
/// pub enum ConfigError {
///     #[error("cannot read {path}")]
///     Read { path: std::path::PathBuf, source: std::io::Error },
///     #[error("bad value for {key}: {value:?}")]
///     Value { key: String, value: String },
///     #[error(transparent)]
///     Parse(#[from] std::num::ParseIntError),
/// }
/// ```
///
/// | attribute | on | what it does |
/// |---|---|---|
/// | `#[error("...", args)]` | struct, enum, variant | the `Display` message |
/// | `#[error(transparent)]` | struct or variant with one field | `Display` and `source()` of that field |
/// | `#[source]` | field | the field `source()` returns (also: a field named `source`) |
/// | `#[from]` | field | `impl From<FieldType>`; the field is also the source |
/// | `#[backtrace]` | field | offered by `provide()` (nightly only) |
///
/// # Pitfalls
///
/// **A backtrace field needs a nightly compiler.** A field of type
/// `std::backtrace::Backtrace`, or one marked `#[backtrace]`, makes the
/// derive write `Error::provide`, which is the unstable
/// `error_generic_member_access` feature. On stable Rust the build fails
/// with "use of unstable library feature `error_generic_member_access`".
/// On nightly, enable the feature in your crate:
/// `#![feature(error_generic_member_access)]`.
///
/// ```compile_fail,E0658
/// use flubbox::Error;
///
/// #[derive(Error, Debug)]
/// #[error("query failed")]
/// pub struct QueryError {
///     backtrace: std::backtrace::Backtrace,
/// }
/// ```
///
/// **The dependency must be called `flubbox`.** The generated code names
/// `flubbox::__private::...`. Renaming the dependency in `Cargo.toml`
/// (`errs = { package = "flubbox", ... }`) leaves nothing called
/// `flubbox`, and every derive fails with the compiler saying it cannot
/// find the crate or module `flubbox`. Keep the name, or add this line to
/// the root of your crate:
///
/// ```ignore
/// extern crate errs as flubbox;
/// ```
///
/// **An enum-level message and a transparent variant do not mix.** With
/// `#[error("...")]` on the enum, the derive refuses any
/// `#[error(transparent)]` variant ("cannot have both #[error(transparent)]
/// and a display attribute"). Give each variant its own message instead of
/// the enum-level one.
///
/// ```compile_fail
/// use flubbox::Error;
///
/// #[derive(Error, Debug)]
/// #[error("storage failed")]
/// pub enum StorageError {
///     Full,
///     #[error(transparent)]
///     Io(std::io::Error),
/// }
/// ```
///
/// **Fields must have the types the attributes need.** A source,
/// `#[from]` or transparent field must be an error or dereference to one,
/// and a field shown as
/// `{name}` must have `Display` (or be a path). A field that does not is
/// reported at the field as "`u32` doesn't implement
/// `std::error::Error`" or "`Point` doesn't implement
/// `std::fmt::Display`"; a source in an enum variant, which the generated
/// code reaches through a reference, as "the method `as_dyn_error` exists
/// for reference `&u32`, but its trait bounds were not satisfied". A field
/// named `source` is a source even without `#[source]`, so `source:
/// String` fails that way; rename the field.
///
/// # `#[error("...")]`: the message
///
/// On a struct, or on each variant of an enum, `#[error("...")]` gives the
/// `Display` output. The format string is that of [`format!`], and it may
/// name the fields of the value directly:
///
/// - `{field}` for a named field, `{0}` for a positional one;
/// - any format spec after them: `{0:?}`, `{len:>8}`, `{code:#x}`;
/// - a field referred to as `{name}` without a format spec is shown with
///   its `Display`; a `std::path::Path` or `PathBuf` field is shown as its
///   `.display()` shows it.
///
/// ```
/// use flubbox::Error;
/// use std::path::PathBuf;
///
/// #[derive(Error, Debug)]
/// #[error("cannot read {path}: line {line}")]
/// pub struct ParseError {
///     path: PathBuf,
///     line: u32,
/// }
///
/// #[derive(Error, Debug)]
/// #[error("bad byte {0:#04x} at offset {1}")]
/// pub struct BadByte(u8, usize);
///
/// let e = ParseError { path: PathBuf::from("/etc/app.toml"), line: 7 };
/// assert_eq!(e.to_string(), "cannot read /etc/app.toml: line 7");
/// assert_eq!(BadByte(0x7f, 12).to_string(), "bad byte 0x7f at offset 12");
/// ```
///
/// More arguments may follow the format string, as with `format!`:
/// positional ones, and named ones (`name = expr`) that the string can then
/// use like a field. Inside these arguments, `.field` and `.0` stand for
/// the fields of the value being displayed:
///
/// ```
/// use flubbox::Error;
///
/// #[derive(Error, Debug)]
/// pub enum LimitError {
///     #[error("{} items over the limit of {max}", .count - .max)]
///     TooMany { count: usize, max: usize },
///     #[error("name {quoted} is too long", quoted = format!("{:?}", .0))]
///     NameTooLong(String),
/// }
///
/// let e = LimitError::TooMany { count: 12, max: 10 };
/// assert_eq!(e.to_string(), "2 items over the limit of 10");
/// assert_eq!(LimitError::NameTooLong("ab".into()).to_string(), r#"name "ab" is too long"#);
/// ```
///
/// On an enum, an `#[error("...")]` on the enum itself is the message of
/// every variant that has none of its own, formatted with that variant's
/// fields. When the enum has any message, every variant needs one.
///
/// Leaving out `#[error(...)]` altogether is allowed: the derive then
/// writes no `Display` impl, and you write your own.
///
/// ```
/// use flubbox::Error;
/// use std::fmt;
///
/// #[derive(Error, Debug)]
/// pub struct Custom {
///     code: i32,
/// }
///
/// impl fmt::Display for Custom {
///     fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
///         write!(f, "custom error {}", self.code)
///     }
/// }
///
/// assert_eq!(Custom { code: 3 }.to_string(), "custom error 3");
/// ```
///
/// # `#[error(transparent)]`: forwarding
///
/// A struct with exactly one field, or an enum variant with exactly one
/// field, can forward both `Display` and `source()` to that field, which
/// must have `Display` and be an error or dereference to one (a
/// `Box<dyn Error + Send + Sync>`, or a report type such as
/// `anyhow::Error`: `#[error(transparent)] Other(#[from] anyhow::Error)`).
/// Handy for opaque public error types and for a catch-all variant:
///
/// ```
/// use flubbox::Error;
///
/// #[derive(Error, Debug)]
/// #[error(transparent)]
/// pub struct PublicError(#[from] InnerError);
///
/// #[derive(Error, Debug)]
/// #[error("inner failure")]
/// pub struct InnerError;
///
/// #[derive(Error, Debug)]
/// pub enum AppError {
///     #[error("not found")]
///     NotFound,
///     #[error(transparent)]
///     Other(Box<dyn std::error::Error + Send + Sync>),
/// }
///
/// let e: PublicError = InnerError.into();
/// assert_eq!(e.to_string(), "inner failure");
/// let e = AppError::Other("boom".into());
/// assert_eq!(e.to_string(), "boom");
/// ```
///
/// # `#[source]`: the underlying error
///
/// The field marked `#[source]`, or else a field named `source`, is what
/// `Error::source()` returns. Its type must be an error (`'static`), or
/// something that dereferences to one: a `Box<dyn Error + ...>`, an
/// `Rc<E>`, your own smart pointer, or a report type such as
/// `anyhow::Error` (the full list is in the [crate docs](crate#what-a-source-field-may-hold)).
/// It may also be an `Option` of any of these, in which case `source()`
/// returns `None` when it is `None`.
///
/// ```
/// use flubbox::Error;
/// use std::error::Error as _;
///
/// #[derive(Error, Debug)]
/// #[error("failed to load config")]
/// pub struct ConfigError {
///     #[source]
///     cause: std::io::Error,
/// }
///
/// #[derive(Error, Debug)]
/// #[error("request failed")]
/// pub struct RequestError {
///     source: Option<Box<dyn std::error::Error + Send + Sync>>,
/// }
///
/// let e = ConfigError { cause: std::io::Error::other("disk on fire") };
/// assert_eq!(e.source().unwrap().to_string(), "disk on fire");
/// assert!(RequestError { source: None }.source().is_none());
/// ```
///
/// # `#[from]`: conversions
///
/// `#[from]` on a field writes `impl From<FieldType> for YourError`, which
/// makes `?` convert. The field is also the source. Besides it, the struct
/// or variant may only hold a backtrace, which the conversion captures. A
/// `#[from]` field of type `Option<E>` converts from `E`.
///
/// ```
/// use flubbox::Error;
///
/// #[derive(Error, Debug)]
/// pub enum LoadError {
///     #[error("cannot read the file")]
///     Io(#[from] std::io::Error),
///     #[error("not a number")]
///     Parse(#[from] std::num::ParseIntError),
/// }
///
/// fn parse(text: &str) -> Result<i64, LoadError> {
///     Ok(text.trim().parse()?)
/// }
///
/// assert!(matches!(parse("x"), Err(LoadError::Parse(_))));
/// ```
///
/// # `#[backtrace]`: backtraces
///
/// A field of type `std::backtrace::Backtrace` (any path ending in
/// `Backtrace`), or any field marked `#[backtrace]`, is offered through
/// `Error::provide`, which needs the unstable
/// `error_generic_member_access` feature of a nightly compiler. With
/// `#[backtrace]` on the source field, the source's own backtrace is
/// forwarded instead. On nightly, the crate with the derive enables the
/// feature with `#![feature(error_generic_member_access)]`; on stable it
/// does not build (see the pitfalls above).
///
/// ```
/// # #![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
/// # #[cfg(error_generic_member_access)]
/// # mod example {
/// use flubbox::Error;
/// use std::backtrace::Backtrace;
///
/// #[derive(Error, Debug)]
/// #[error("query failed")]
/// pub struct QueryError {
///     #[from]
///     source: std::io::Error,
///     backtrace: Backtrace,
/// }
///
/// #[derive(Error, Debug)]
/// #[error("outer")]
/// pub struct Outer {
///     #[backtrace]
///     source: QueryError,
/// }
/// # }
/// ```
///
/// # Mistakes are compile errors
///
/// A misplaced or conflicting attribute, such as `#[from]` on two fields
/// or `#[error(transparent)]` over several fields, is one compile error
/// that points at the attribute. The type still gets stand-in `Display`
/// and `Error` impls, so that its uses elsewhere report nothing more.
#[doc(inline)]
pub use flubbox_derive::Error;

#[doc(hidden)]
pub mod __private;

mod report;
#[cfg(feature = "std")]
pub use report::DynError;
pub use report::Report;
