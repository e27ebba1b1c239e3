// A stray token in the body: the compiler reports it and recovers, then
// hands the item to the derive, whose own parser fails too. The derive's
// output is that parse error alone, with no placeholder impls.
use flubbox::Error;

#[derive(Error, Debug)]
#[error("bad record")]
pub struct Record {
    id: u32 extra,
}
