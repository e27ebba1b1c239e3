//! `provide` forwarding without the unstable API anywhere in the build.
//!
//! Without it (a stable or beta compiler, no `RUSTC_BOOTSTRAP`), no crate can
//! implement `Error::provide`, and the derive, whose build script asks the
//! same question, writes no `provide()`. Should one be written all the same
//! (a derive built for another answer), it cannot compile: the compiler
//! reports the use of the unstable feature there. This stand-in lets the
//! forwarding call in it resolve, so that the compiler's report is the only
//! error, and never runs.

pub trait FlubboxProvide {
    fn flubbox_provide<R: ?Sized>(&self, request: &mut R);
}

impl<T: ?Sized> FlubboxProvide for T {
    #[inline]
    fn flubbox_provide<R: ?Sized>(&self, _request: &mut R) {}
}
