// Every provide arm form. `Mended` has a source whose type is named
// `Backtrace`, so it is also the backtrace field: it is bound once, as the
// source.
#[derive(Error, Debug)]
pub enum Provide {
    #[error("typed")]
    Typed(#[source] Inner, Backtrace),
    #[error("same")]
    Same(#[source] #[backtrace] Inner),
    #[error("marked")]
    Marked {
        #[source]
        cause: Inner,
        #[backtrace]
        trace: Backtrace,
    },
    #[error("optional")]
    Optional {
        source: Option<Inner>,
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error("optional typed")]
    OptTyped { source: Option<Inner>, trace: Backtrace },
    #[error("plain")]
    Plain(#[source] Inner),
    #[error("mended")]
    Mended(#[source] my::Backtrace),
    #[error("same optional")]
    SameOpt(#[source] #[backtrace] Option<Inner>),
    #[error(transparent)]
    Forward(Inner),
}
