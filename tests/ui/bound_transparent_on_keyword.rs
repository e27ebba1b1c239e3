// A transparent struct over a field that is Display but not an error: the
// error points at `transparent`.
use flubbox::Error;

#[derive(Debug)]
pub struct NotError;

impl std::fmt::Display for NotError {
    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        f.write_str("n")
    }
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct E(NotError);
