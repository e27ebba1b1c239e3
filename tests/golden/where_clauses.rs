// A generic struct whose message uses no generic field: no display bounds.
#[derive(Error, Debug)]
#[error("plain")]
pub struct Plain<T> {
    value: T,
}

// The user's predicates come first; the source bound and Self follow.
#[derive(Error, Debug)]
#[error("wrapped")]
pub struct Wrapped<T>
where
    T: Clone,
{
    #[source]
    inner: T,
}

// A trailing comma of the user's stays before the inferred predicates.
#[derive(Error, Debug)]
#[error("{value}")]
pub struct Trailing<T>
where
    T: Clone,
{
    value: T,
}

// One type, two traits: a single predicate, traits in first-use order.
#[derive(Error, Debug)]
#[error("{0} {1:?}")]
pub struct Pair<T>(T, T);

// Predicates in the order their types were first inserted.
#[derive(Error, Debug)]
#[error("{0:?} {1}")]
pub struct Ordered<T>(Vec<T>, T);

// References and arrays are never looked into.
#[derive(Error, Debug)]
#[error("{0:?} {1:?}")]
pub struct Opaque<'a, T>(&'a T, [T; 2]);

// Lifetime and const parameters alone bound nothing.
#[derive(Error, Debug)]
#[error("borrowed {0} {N}")]
pub struct Borrowed<'a, const N: usize>(&'a str);

// A parameter named like a type elsewhere still matches by name.
#[derive(Error, Debug)]
#[error("{0}")]
pub struct Shadow<Error>(Error);
