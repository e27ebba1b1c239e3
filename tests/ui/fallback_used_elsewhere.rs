// An item that fails validation still gets placeholder impls, generics and
// where clause included, so its uses report nothing more.
use flubbox::Error;
use std::io;

#[derive(Error, Debug)]
#[error("two conversions")]
pub struct Twice<T: Clone + 'static>
where
    T: Copy + std::fmt::Debug,
{
    #[from]
    first: io::Error,
    #[from]
    second: io::Error,
    value: T,
}

pub fn boxed(e: Twice<u8>) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn shown(e: &Twice<u16>) -> String {
    e.to_string()
}

pub fn generic<T: Clone + Copy + std::fmt::Debug + 'static>(e: Twice<T>) -> Box<dyn std::error::Error> {
    Box::new(e)
}
