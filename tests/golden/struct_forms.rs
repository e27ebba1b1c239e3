// Transparent over a generic field: Error without 'static, Display bound.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Forward<T>(T);

// An optional generic source: bounded inside the Option.
#[derive(Error, Debug)]
#[error("maybe")]
pub struct Maybe<T> {
    #[source]
    cause: Option<T>,
}

// A field named `source` is the source without any attribute.
#[derive(Error, Debug)]
#[error("by name")]
pub struct ByName {
    source: io::Error,
}

// An optional from field with an optional backtrace of its own.
#[derive(Error, Debug)]
#[error("from")]
pub struct FromOpt {
    #[from]
    cause: Option<io::Error>,
    #[backtrace]
    trace: Option<Backtrace>,
}

// The source is also the backtrace: asked once, never offered itself.
#[derive(Error, Debug)]
#[error("both")]
pub struct Both {
    #[source]
    #[backtrace]
    inner: Inner,
}

// A backtrace without a source: no `use` in provide.
#[derive(Error, Debug)]
#[error("bt")]
pub struct OnlyBt(std::backtrace::Backtrace);

// Positional from with a boxed backtrace filled through From.
#[derive(Error, Debug)]
#[error("boxed")]
pub struct Boxed(#[from] Inner, #[backtrace] Arc<Backtrace>);

// The from field is itself the backtrace field: nothing captured.
#[derive(Error, Debug)]
#[error("wraps a backtrace")]
pub struct FromBt {
    #[from]
    #[backtrace]
    inner: Inner,
}

// Unit struct.
#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

// Empty braces and empty parentheses.
#[derive(Error, Debug)]
#[error("braces")]
pub struct Braces {}

#[derive(Error, Debug)]
#[error("parens")]
pub struct Parens();

// No display: only the Error impl and the From impl.
#[derive(Error, Debug)]
pub struct Quiet(#[from] Inner);

// Only a const parameter: no bounds anywhere.
#[derive(Error, Debug)]
#[error("fixed")]
pub struct Fixed<const N: usize>;
