// A field merely named `source` is the source, so its type must be an
// error; showing it in the message is fine. The error is at the field.
use flubbox::Error;

#[derive(Error, Debug)]
#[error("lookup failed in {source}")]
pub struct LookupError {
    source: String,
}
