// A pointer whose deref chain reaches no error: the error is at the
// attribute or field and names the pointer's own type.
use std::rc::Rc;

use flubbox::Error;

#[derive(Debug)]
pub struct NotError;

#[derive(Error, Debug)]
#[error("counted")]
pub struct Counted {
    #[source]
    cause: Rc<NotError>,
}

#[derive(Error, Debug)]
pub enum Boxed {
    #[error("boxed")]
    Code { source: Box<u32> },
    #[error("maybe boxed")]
    Maybe(#[source] Option<Box<u32>>),
    #[error(transparent)]
    Forward(Box<String>),
}
