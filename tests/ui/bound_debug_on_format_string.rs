// A field shown with `{0:?}` whose type is not Debug: the error points at
// the format string.
use std::fmt;

use flubbox::Error;

pub struct NotDebug;

#[derive(Error)]
#[error("value {0:?}")]
pub struct E(NotDebug);

impl fmt::Debug for E {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("E")
    }
}
