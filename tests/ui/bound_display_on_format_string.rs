// A field shown with `{0}` whose type is not Display: the error points at
// the format string, not at the derive.
use flubbox::Error;

#[derive(Debug)]
pub struct NotDisplay;

#[derive(Error, Debug)]
#[error("value {0}")]
pub struct E(NotDisplay);
