//! The derive at the sizes it must cope with, under the real compiler: a
//! 1 MB format string, 100,000 placeholders in one string, an enum of
//! 20,000 variants, a struct of 20,000 fields and the deepest type nesting
//! accepted. `build.rs` writes the items and the values they must display
//! into `OUT_DIR`; each test in `tests/` includes one of them.
//!
//! `FLUBBOX_LIMITS_SCALE` (a factor, default 1) scales the first four
//! sizes; `bench/limits.sh` uses it to time the compiler at several sizes.
//!
//! Two cases cost the compiler most of this crate's build, in checking the
//! code the derive writes rather than in the derive itself (which takes
//! under 2 s of `expand_crate` for each): the 20,000 variants about 30 s
//! of CPU, most of it type and borrow checking of the 20,000-arm matches,
//! and about 2 GB; the 20,000 fields about 5 s and 5 GB, the borrow
//! checking of the pattern that binds every field. docs/PERFORMANCE.md (Benchmarks)
//! has the figures.
