//! A small program that uses `#[derive(Error)]`.

use std::fmt;

#[derive(flubbox::Error, Debug)]
struct NotReady;

impl fmt::Display for NotReady {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("the demo is not ready yet")
    }
}

fn main() {
    println!("{}", NotReady);
}
