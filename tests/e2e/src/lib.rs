//! End-to-end tests of `#[derive(Error)]` under the real compiler live in
//! `tests/`; the compile-fail cases are in the repository's `tests/ui`.
