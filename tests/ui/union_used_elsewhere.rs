// The placeholder impls after the union error keep the union usable as an
// error type: nothing here reports a second error.
use flubbox::Error;
use std::fmt;

#[derive(Error)]
pub union Bits {
    int: u32,
    float: f32,
}

impl fmt::Debug for Bits {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("Bits")
    }
}

pub fn boxed() -> Box<dyn std::error::Error> {
    Box::new(Bits { int: 1 })
}

pub fn question_mark() -> Result<(), Box<dyn std::error::Error + Send + Sync>> {
    Err(Bits { float: 2.0 })?
}

pub fn shown(bits: &Bits) -> String {
    format!("{bits} / {}", bits)
}

pub fn as_source(bits: &'static Bits) -> Option<&'static (dyn std::error::Error + 'static)> {
    Some(bits)
}
