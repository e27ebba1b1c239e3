//! `provide` forwarding where the unstable API is open to this crate.

use core::error::{Error, Request};

/// Forwards a request for provided values (such as a backtrace) to a
/// source error.
pub trait FlubboxProvide {
    fn flubbox_provide<'a>(&'a self, request: &mut Request<'a>);
}

impl<T: Error + ?Sized> FlubboxProvide for T {
    #[inline]
    fn flubbox_provide<'a>(&'a self, request: &mut Request<'a>) {
        self.provide(request);
    }
}
