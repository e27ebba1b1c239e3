// Compiled by build.rs to see whether this crate may use what
// `__private::FlubboxProvide` uses of the unstable `provide` API.
#![feature(error_generic_member_access)]

pub fn forward<'a>(error: &'a dyn std::error::Error, request: &mut std::error::Request<'a>) {
    error.provide(request);
}
