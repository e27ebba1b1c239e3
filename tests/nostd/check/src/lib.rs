//! The std side of the no_std test build; its tests are in `tests/`.
