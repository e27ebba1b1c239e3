// Compiled by the build scripts of this crate and of flubbox-derive (see
// provide_probe.rs) to see whether this crate may use what
// `__private::FlubboxProvide` uses of the unstable `provide` API. No
// `std`: the crate may be built for a target without it.
#![no_std]
#![feature(error_generic_member_access)]

pub fn forward<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    error.provide(request);
}
