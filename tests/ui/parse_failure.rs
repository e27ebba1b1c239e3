//@ rustc-env: RUSTC_BOOTSTRAP=1
// The compiler's parser accepts field defaults behind their feature gate;
// the derive's parser does not, and its parse error is the whole output.
#![feature(default_field_values)]
use flubbox::Error;

#[derive(Error, Debug)]
#[error("could not connect")]
pub struct Connect {
    retries: u8 = 3,
}
