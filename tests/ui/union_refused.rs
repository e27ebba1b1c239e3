// A union is refused as a whole before its attributes are read: a generic
// union with a malformed attribute and a duplicated one reports only that.
use flubbox::Error;

#[derive(Error)]
#[error(1)]
pub union Generic<T: Copy>
where
    T: Clone,
{
    value: T,
    #[source]
    #[source]
    raw: u64,
}
