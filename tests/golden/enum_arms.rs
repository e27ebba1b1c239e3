// Display arms of every shape, inferred display bounds across variants, and
// From impls (plain and Option-wrapped).
#[derive(Error, Debug)]
pub enum Arms<T, E> {
    #[error(transparent)]
    Other(E),
    #[error(transparent)]
    Named { inner: E },
    #[error("x")]
    V,
    #[error("bad {0}")]
    Bad(T),
    #[error("debug {0:?}")]
    Dbg(T),
    #[error("io")]
    Io(#[from] std::io::Error),
    #[error("maybe")]
    Maybe(#[from] Option<Inner>),
}

// No variants: an empty match on `*self`.
#[derive(Error, Debug)]
pub enum Never {}

// An enum-level format shared by variants, each against its own fields.
#[derive(Error, Debug)]
#[error("shared {0}")]
pub enum Shared {
    One(u8),
    #[error("own")]
    Two(u16),
    Three(u32),
}
