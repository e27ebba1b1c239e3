//! `{name}` on a path: `Path` and the pointers to it have no `Display`,
//! and show as their `.display()` does. Needs `std`.

use super::{sealed, DisplayField};
use core::ops::Deref;
use std::path::{self, Path};

/// Marks an impl of `DisplayField` for `std::path::Path`.
pub enum ByPath {}

/// Marks an impl of `DisplayField` for a pointer to a `Path`, such as
/// `PathBuf` or `&Path`.
pub enum DerefPath {}

/// Marks an impl of `DisplayField` for a pointer to a pointer to a `Path`,
/// such as `&PathBuf`.
pub enum DerefDerefPath {}

impl sealed::Way for ByPath {}
impl sealed::Way for DerefPath {}
impl sealed::Way for DerefDerefPath {}

#[diagnostic::do_not_recommend]
impl<'a> DisplayField<'a, ByPath> for Path {
    type Target = path::Display<'a>;

    #[inline]
    fn show(&'a self) -> path::Display<'a> {
        self.display()
    }
}

#[diagnostic::do_not_recommend]
impl<'a, P: Deref<Target = Path> + ?Sized> DisplayField<'a, DerefPath> for P {
    type Target = path::Display<'a>;

    #[inline]
    fn show(&'a self) -> path::Display<'a> {
        self.display()
    }
}

#[diagnostic::do_not_recommend]
impl<'a, P> DisplayField<'a, DerefDerefPath> for P
where
    P: Deref + ?Sized,
    P::Target: Deref<Target = Path>,
{
    type Target = path::Display<'a>;

    #[inline]
    fn show(&'a self) -> path::Display<'a> {
        self.display()
    }
}
