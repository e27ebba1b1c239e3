//! The derive at the sizes it must cope with, under the real compiler: a
//! 1 MB format string, 100,000 placeholders in one string, an enum of
//! 20,000 variants, a struct of 20,000 fields and the deepest type nesting
//! accepted. `build.rs` writes the items and the values they must display
//! into `OUT_DIR`; each test in `tests/` includes one of them.
//!
//! `FLUBBOX_LIMITS_SCALE` (a factor, default 1) scales the first four
//! sizes; `bench/limits.sh` uses it to time the compiler at several sizes.
