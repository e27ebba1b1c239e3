//! `provide` forwarding when the unstable API may be open to the crate using
//! the derive but was not to this one (a nightly compiler on which the build
//! script's probe failed, or `RUSTC_BOOTSTRAP` naming other crates):
//! forwarding a source's backtrace is then a compile error, not a silent
//! no-op.
//!
//! The bound is on the trait's parameter rather than on `Self`, so that the
//! compiler points at the call's method name, which carries the span of
//! the source field, rather than at the generated receiver.

pub trait FlubboxProvide<T: ?Sized = Self> {
    fn flubbox_provide<R: ?Sized>(&self, request: &mut R)
    where
        T: ProvideUnavailable;
}

impl<T: ?Sized> FlubboxProvide<T> for T {
    #[inline]
    fn flubbox_provide<R: ?Sized>(&self, _request: &mut R)
    where
        T: ProvideUnavailable,
    {
    }
}

#[diagnostic::on_unimplemented(
    message = "flubbox was built without the unstable `error_generic_member_access` API, so it cannot forward the backtrace of a source",
    label = "this source's backtrace cannot be forwarded",
    note = "the `flubbox` crate must be built with unstable features allowed too: a nightly compiler, or `RUSTC_BOOTSTRAP` covering `flubbox`"
)]
pub trait ProvideUnavailable {}
