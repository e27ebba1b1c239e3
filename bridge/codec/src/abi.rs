//! The records of the engine's `engine_abi.h`, and one safe call into the
//! engine through the entry points that the macro crate hands over.
//!
//! The encoding is documented in that header: trees in order, a group
//! followed by its contents with `len` counting them, texts in one byte
//! buffer, spans as ids into a table that this crate keeps.

use std::os::raw::c_int;
use std::sync::atomic::{AtomicBool, Ordering};

pub const FB_ABI_VERSION: u32 = 7;

/// The option of `fb_derive_error_with` that makes the generated code name
/// `::core::error::Error`, for crates without `std`.
pub const FB_OPTION_CORE_ERROR: u32 = 1;

/// The option of `fb_derive_error_with` for a compiler without the
/// unstable `provide` API: the error impl gets no `provide` method.
pub const FB_OPTION_NO_PROVIDE: u32 = 2;

/// The option of `fb_derive_error_with` for a bridge that can make spans of
/// parts of literals: the output may then narrow derived spans to them.
pub const FB_OPTION_LITERAL_PARTS: u32 = 4;

/// The span id of the macro's mixed site, which a derived span may resolve
/// like.
pub const FB_MIXED_SITE: u32 = 0x7FFF_FFFF;

/// `origin` of a record that copies no input record.
pub const FB_NO_ORIGIN: u32 = u32::MAX;

pub const FB_IDENT: u32 = 0;
pub const FB_PUNCT: u32 = 1;
pub const FB_LITERAL: u32 = 2;
pub const FB_GROUP: u32 = 3;

pub const FB_PAREN: u32 = 0;
pub const FB_BRACE: u32 = 1;
pub const FB_BRACKET: u32 = 2;
pub const FB_NONE: u32 = 3;

pub const FB_FLAG_JOINT: u32 = 1;
pub const FB_FLAG_RAW: u32 = 2;

/// A record of the flat encoding. The input's records carry
/// `FB_NO_ORIGIN`; an output record may carry the index of the input record
/// it copies exactly.
#[repr(C)]
pub struct FbToken {
    pub kind: u32,
    pub flags: u32,
    pub delim: u32,
    pub len: u32,
    pub span: u32,
    pub open: u32,
    pub close: u32,
    pub text_start: u32,
    pub text_len: u32,
    pub origin: u32,
}

// The engine asserts the same size of its `fb_token`.
const _: () = assert!(std::mem::size_of::<FbToken>() == 40);

/// The engine's `fb_input`: the records of an item, as the engine reads them.
#[repr(C)]
pub struct FbInput {
    tokens: *const FbToken,
    token_count: usize,
    text: *const u8,
    text_len: usize,
}

/// The engine's `fb_output`: filled by `fb_derive_error`, released by
/// `fb_output_free`.
#[repr(C)]
pub struct FbOutput {
    tokens: *mut FbToken,
    token_count: usize,
    text: *mut u8,
    text_len: usize,
    derived: *mut u32,
    derived_count: usize,
    parts: *mut u32,
    part_count: usize,
    error: *mut u8,
    error_len: usize,
}

/// The signature of `fb_derive_error_with`: input, options, output.
pub type DeriveErrorWith = unsafe extern "C" fn(*const FbInput, u32, *mut FbOutput) -> c_int;

/// The span of the bytes `start..end` of a literal's text, where the
/// compiler can make one: `proc_macro::Literal::subspan`, which only a
/// nightly compiler has, for a literal whose span covers its text exactly
/// (not so for one that a macro made, whose span is of other text). `None`
/// for any other tree. A function that the macro crate hands over, so that
/// this crate compiles on every compiler and pays for none of it.
pub type LiteralPart = fn(&proc_macro::TokenTree, usize, usize) -> Option<proc_macro::Span>;

/// The engine's three entry points, as linked into the macro crate, and
/// how to point into a literal where the macro crate can.
pub struct Engine {
    abi_version: unsafe extern "C" fn() -> u32,
    derive_error: DeriveErrorWith,
    output_free: unsafe extern "C" fn(*mut FbOutput),
    pub(crate) literal_part: Option<LiteralPart>,
}

impl Engine {
    /// The engine made of `fb_abi_version`, `fb_derive_error_with` and
    /// `fb_output_free`.
    ///
    /// # Safety
    ///
    /// The three must be the engine's entry points of those names (any
    /// ABI version: it is checked before the first derive), callable from
    /// any thread.
    pub const unsafe fn new(
        abi_version: unsafe extern "C" fn() -> u32,
        derive_error: DeriveErrorWith,
        output_free: unsafe extern "C" fn(*mut FbOutput),
    ) -> Engine {
        Engine {
            abi_version,
            derive_error,
            output_free,
            literal_part: None,
        }
    }

    /// The engine whose errors about a name in a format string may point at
    /// the name, through `part`.
    pub const fn with_literal_parts(self, part: LiteralPart) -> Engine {
        Engine {
            literal_part: Some(part),
            ..self
        }
    }
}

/// The engine's output, released when dropped.
pub struct Output {
    raw: FbOutput,
    free: unsafe extern "C" fn(*mut FbOutput),
}

impl Output {
    pub fn tokens(&self) -> &[FbToken] {
        if self.raw.tokens.is_null() || self.raw.token_count == 0 {
            return &[];
        }
        // SAFETY: the engine hands out `token_count` initialised records
        // that live until fb_output_free, which only Drop calls.
        unsafe { std::slice::from_raw_parts(self.raw.tokens, self.raw.token_count) }
    }

    pub fn text(&self) -> &[u8] {
        if self.raw.text.is_null() || self.raw.text_len == 0 {
            return &[];
        }
        // SAFETY: as for `tokens`.
        unsafe { std::slice::from_raw_parts(self.raw.text, self.raw.text_len) }
    }

    /// The parts of literals as (derived index, start, end) triples,
    /// flattened.
    pub fn parts(&self) -> &[u32] {
        if self.raw.parts.is_null() || self.raw.part_count == 0 {
            return &[];
        }
        // SAFETY: as for `tokens`; the engine hands out three ids a triple.
        unsafe { std::slice::from_raw_parts(self.raw.parts, 3 * self.raw.part_count) }
    }

    /// The derived spans as (resolve, at) pairs, flattened.
    pub fn derived(&self) -> &[u32] {
        if self.raw.derived.is_null() || self.raw.derived_count == 0 {
            return &[];
        }
        // SAFETY: as for `tokens`; the engine hands out two ids a pair.
        unsafe { std::slice::from_raw_parts(self.raw.derived, 2 * self.raw.derived_count) }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: `raw` was filled by fb_derive_error and is freed once, by
        // the same engine's fb_output_free.
        unsafe { (self.free)(&raw mut self.raw) }
    }
}

/// Panics unless the linked engine reads and writes the records declared
/// here; asked once a process, as the answer cannot change.
fn check_version(engine: &Engine) {
    static CHECKED: AtomicBool = AtomicBool::new(false);
    if CHECKED.load(Ordering::Relaxed) {
        return;
    }
    // SAFETY: a plain query without arguments.
    let version = unsafe { (engine.abi_version)() };
    if version != FB_ABI_VERSION {
        panic!(
            "internal error: the linked engine has ABI version {version}, this bridge expects \
             {FB_ABI_VERSION}; rebuild flubbox-derive"
        );
    }
    CHECKED.store(true, Ordering::Relaxed);
}

/// Runs the derive on an encoded item with `options` (`FB_OPTION_*`).
///
/// # Panics
///
/// On an internal error of the engine, with its message.
pub fn derive_error(engine: &Engine, tokens: &[FbToken], text: &[u8], options: u32) -> Output {
    check_version(engine);
    let input = FbInput {
        tokens: tokens.as_ptr(),
        token_count: tokens.len(),
        text: text.as_ptr(),
        text_len: text.len(),
    };
    let mut output = Output {
        raw: FbOutput {
            tokens: std::ptr::null_mut(),
            token_count: 0,
            text: std::ptr::null_mut(),
            text_len: 0,
            derived: std::ptr::null_mut(),
            derived_count: 0,
            parts: std::ptr::null_mut(),
            part_count: 0,
            error: std::ptr::null_mut(),
            error_len: 0,
        },
        free: engine.output_free,
    };
    // SAFETY: `input` points at live slices for the duration of the call;
    // the engine fills `output`, which Drop releases.
    let status = unsafe { (engine.derive_error)(&raw const input, options, &raw mut output.raw) };
    if !output.raw.error.is_null() {
        // SAFETY: `error_len` bytes of message, alive until Drop.
        let bytes = unsafe { std::slice::from_raw_parts(output.raw.error, output.raw.error_len) };
        panic!("{}", &*String::from_utf8_lossy(bytes));
    }
    if status != 0 {
        panic!("internal error: the engine failed without a message");
    }
    output
}
