//! A crate of the 2015 edition, where `async`, `await`, `dyn` and `try` are
//! names: its tests derive on items that use them.
