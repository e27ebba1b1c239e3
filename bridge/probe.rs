// The derive's probe: the runtime's (`flubbox/probe.rs`, whole, after this
// line) and what the derive's codec uses of literals where the compiler
// has it, compiled by the build script (`provide_probe.rs`) as
// `flubbox_derive`.
#![feature(proc_macro_span)]
// What `__private::FlubboxProvide` uses of the unstable `provide` API,
// compiled by the build script (`provide_probe.rs`) to see whether the
// runtime may use it. No `std`: the crate may be built for a target
// without it. The derive's probe (`bridge/probe.rs`) holds this file whole.
#![no_std]
#![feature(error_generic_member_access)]

pub fn forward<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    error.provide(request);
}

extern crate proc_macro;

pub fn part(literal: &proc_macro::Literal) -> Option<proc_macro::Span> {
    literal.subspan(1..2)
}
