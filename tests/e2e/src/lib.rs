//! End-to-end tests of `#[derive(Error)]` under the real compiler live in
//! `tests/`; the compile-fail cases are in the repository's `tests/ui`.

use std::error::Error;

/// The message of an error followed by those of its sources.
pub fn chain(error: &dyn Error) -> Vec<String> {
    let mut out = vec![error.to_string()];
    let mut next = error.source();
    while let Some(source) = next {
        out.push(source.to_string());
        next = source.source();
    }
    out
}
