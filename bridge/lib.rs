//! `#[derive(Error)]`: the procedural macro behind the `flubbox` crate.
//!
//! Use it through `flubbox`, which re-exports the derive and provides the
//! support items that the generated code names. The build script compiles
//! the expansion engine (C++) and links it in; `flubbox-codec` does the
//! rest: it moves the compiler's tokens to the engine and back.

// Where the build script found the compiler's spans of parts of literals
// open to this crate (a nightly compiler), errors about a misspelt name in
// a format string point at the name.
#![cfg_attr(flubbox_literal_parts, feature(proc_macro_span))]

use proc_macro::TokenStream;

extern "C" {
    fn fb_abi_version() -> u32;
    fn fb_derive_error_with(
        input: *const flubbox_codec::FbInput,
        options: u32,
        out: *mut flubbox_codec::FbOutput,
    ) -> std::os::raw::c_int;
    fn fb_output_free(out: *mut flubbox_codec::FbOutput);
}

// SAFETY: the engine's own entry points, linked in by the build script;
// they keep no state between calls that a thread could share.
const LINKED: flubbox_codec::Engine =
    unsafe { flubbox_codec::Engine::new(fb_abi_version, fb_derive_error_with, fb_output_free) };

#[cfg(not(flubbox_literal_parts))]
static ENGINE: flubbox_codec::Engine = LINKED;
#[cfg(flubbox_literal_parts)]
static ENGINE: flubbox_codec::Engine = LINKED.with_literal_parts(literal_part);

// Only where the literal's span covers its text: a macro may make a
// literal whose span is of other text.
#[cfg(flubbox_literal_parts)]
fn literal_part(tree: &proc_macro::TokenTree, start: usize, end: usize) -> Option<proc_macro::Span> {
    let proc_macro::TokenTree::Literal(literal) = tree else {
        return None;
    };
    if literal.span().source_text()? != literal.to_string() {
        return None;
    }
    literal.subspan(start..end)
}

// The `core-error` feature (which `flubbox/core-error` turns on) applies to
// every derive of the build, as Cargo unifies features: the generated code
// then names `::core::error::Error`, which crates with and without `std`
// both accept.
//
// Where no crate of the build has the unstable `provide` API (a stable or
// beta compiler; the build script asks it as the runtime's does), the
// generated code leaves out `provide()`, which could not compile there.
const OPTIONS: u32 = (if cfg!(feature = "core-error") {
    flubbox_codec::FB_OPTION_CORE_ERROR
} else {
    0
}) | if cfg!(flubbox_no_provide) {
    flubbox_codec::FB_OPTION_NO_PROVIDE
} else {
    0
};

/// Derives `std::error::Error`, `core::fmt::Display` from `#[error("...")]`
/// attributes, and `From` for `#[from]` fields. See the `flubbox` crate for
/// the attributes and examples.
///
/// # Panics
///
/// Only on an internal error: a broken invariant of the engine, or an
/// engine that does not match this crate. Problems with the item itself
/// come back as compile errors.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    flubbox_codec::derive_error(input, &ENGINE, OPTIONS)
}
