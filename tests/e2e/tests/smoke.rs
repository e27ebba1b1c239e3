//! The derive loads, accepts an error type that brings its own Display, and
//! leaves the type usable.

use std::fmt;

#[derive(flubbox::Error, Debug)]
struct Manual {
    code: u8,
}

impl fmt::Display for Manual {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "manual {}", self.code)
    }
}

#[test]
fn manual_display_still_compiles() {
    assert_eq!(Manual { code: 7 }.to_string(), "manual 7");
}
