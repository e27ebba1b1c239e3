// Items as a macro_rules! body writes them from fragments, `$(...)` standing
// for the invisible group in which each `$t:ty` or `$lt:lifetime` arrives:
// an Option source and from field, a backtrace beside a from field, a type
// parameter shown with `{0}` and lifetimes are read through the group.
#[derive(Error, Debug)]
#[error("optional")]
pub struct OptionalSource {
    #[source]
    cause: $(Option<Leaf>),
}

#[derive(Error, Debug)]
#[error("from optional")]
pub struct FromOptional(#[from] $(Option<Leaf>));

#[derive(Error, Debug)]
#[error("with backtrace")]
pub struct FromWithBacktrace {
    #[from]
    cause: Leaf,
    backtrace: $(Backtrace),
}

#[derive(Error, Debug)]
#[error("shown {0}")]
pub struct Shown<T>($(T));

#[derive(Error, Debug)]
#[error("{path:?}: cannot read {path}")]
pub struct Borrowed<$('a), $('b): $('a)> {
    path: &$('a) $(Path),
    f: PhantomData<for<$('h)> fn(&$('h) u8) -> &$('b) ()>,
}
