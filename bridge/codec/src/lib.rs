//! The Rust half of `#[derive(Error)]`, the procedural macro behind the
//! `flubbox` crate. Use the derive through `flubbox`.
//!
//! This crate only moves tokens: it encodes the compiler's token stream
//! into flat records, hands them to the expansion engine (written in C++,
//! compiled and linked into `flubbox-derive` by its build script, which
//! passes its entry points here as an [`Engine`]), and turns the engine's
//! output back into compiler tokens with the spans they came from. It is a
//! crate apart from the macro's so that it compiles while the engine does.

extern crate proc_macro;

mod abi;

pub use abi::{Engine, FbInput, FbOutput, LiteralPart, FB_OPTION_CORE_ERROR, FB_OPTION_NO_PROVIDE};

use abi::FbToken;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt::{self, Write as _};
use std::str::FromStr as _;

/// Expands `#[derive(Error)]` on `input` with `engine`, passing it
/// `options` (0, or [`FB_OPTION_CORE_ERROR`] and [`FB_OPTION_NO_PROVIDE`]
/// or-ed together): the whole body of the macro. An engine made
/// [`Engine::with_literal_parts`] is asked for spans inside format strings
/// too.
///
/// # Panics
///
/// Only on an internal error: a broken invariant of the engine, or an
/// engine that does not match this crate. Problems with the item itself
/// come back as compile errors. Like any use of the compiler's tokens, also
/// when called outside a procedural macro.
pub fn derive_error(input: TokenStream, engine: &Engine, options: u32) -> TokenStream {
    let encoded = Encoder::encode(input);
    let options = match engine.literal_part {
        Some(_) => options | abi::FB_OPTION_LITERAL_PARTS,
        None => options,
    };
    let output = abi::derive_error(
        engine,
        encoded.tokens.as_slice(),
        encoded.text.as_bytes(),
        options,
    );
    let spans = derived_spans(output.derived(), output.parts(), &encoded, engine.literal_part);
    decode(output.tokens(), output.text(), &spans, &encoded)
}

// This crate compiles as users build proc macros and their dependencies:
// unoptimised. Every call, closure and iterator adapter in a per-token
// path is paid for as written, so the loops below index slices (a bounds
// check inline, no call), keep the innermost group's bounds in locals and
// size their buffers once.
//
// Its own compile is part of every clean build as well. Each vector's
// element type, each collect and each generic function of std called here
// compiles another copy of std's code into this crate, and each trait
// whose methods it calls or implements (`From`, `PartialEq` on slices,
// `Index` on a `Vec`, a derive) makes rustc look through all of that
// trait's impls in std. So the code keeps to few element types, one
// collect, casts for conversions, loops for comparisons, and no derives.

/// An item as flat records. Every span met is kept in `spans`, whose index
/// is the id the engine sees; id 0 is the call site. `trees` holds, for
/// each record, the compiler's token that an output record naming it as
/// its origin stands for. A group's record holds a placeholder, as an
/// output record may only copy a leaf of its own kind (the group itself is
/// not kept: every handle left alive makes the compiler's calls dearer);
/// the two records of a negative literal, which have no token of their
/// own, hold an empty group, which tells the decoder to build the token
/// from its text. Holding no `Option`s, the trees of the input and of the
/// output share one vector type, so its code is compiled once.
struct Encoder {
    tokens: Vec<FbToken>,
    text: String,
    spans: Vec<Span>,
    trees: Vec<TokenTree>,
}

impl Encoder {
    fn encode(input: TokenStream) -> Encoder {
        let mut e = Encoder {
            tokens: Vec::with_capacity(256),
            text: String::with_capacity(2048),
            spans: Vec::with_capacity(320),
            trees: Vec::with_capacity(256),
        };
        e.spans.push(Span::call_site());
        // The trees of the innermost open group, and the index of its
        // record (usize::MAX for the item itself); the outer ones wait on
        // a stack, which keeps deep nesting off the native stack.
        let mut trees = input.into_iter();
        let mut at = usize::MAX;
        let mut outer = Vec::new();
        loop {
            match trees.next() {
                Some(TokenTree::Group(g)) => {
                    let delim = match g.delimiter() {
                        Delimiter::Parenthesis => abi::FB_PAREN,
                        Delimiter::Brace => abi::FB_BRACE,
                        Delimiter::Bracket => abi::FB_BRACKET,
                        Delimiter::None => abi::FB_NONE,
                    };
                    let span = e.span(g.span());
                    let open = e.span(g.span_open());
                    let close = e.span(g.span_close());
                    e.tokens.push(FbToken {
                        kind: abi::FB_GROUP,
                        flags: 0,
                        delim,
                        len: 0,
                        span,
                        open,
                        close,
                        text_start: 0,
                        text_len: 0,
                        origin: abi::FB_NO_ORIGIN,
                    });
                    let inner = g.stream().into_iter();
                    e.trees.push(TokenTree::Punct(Punct::new('#', Spacing::Alone)));
                    outer.push((std::mem::replace(&mut trees, inner), at));
                    at = e.tokens.len() - 1;
                }
                Some(TokenTree::Ident(i)) => {
                    let start = e.text.len();
                    write_text(&mut e.text, &i);
                    let t = e.text.as_bytes();
                    let (start, flags) =
                        if t.len() - start >= 2 && t[start] == b'r' && t[start + 1] == b'#' {
                            (start + 2, abi::FB_FLAG_RAW)
                        } else {
                            (start, 0)
                        };
                    let span = i.span();
                    e.push(abi::FB_IDENT, flags, start, span, TokenTree::Ident(i));
                }
                Some(TokenTree::Punct(p)) => {
                    let flags = if let Spacing::Joint = p.spacing() {
                        abi::FB_FLAG_JOINT
                    } else {
                        0
                    };
                    let start = e.text.len();
                    e.text.push(p.as_char());
                    let span = p.span();
                    e.push(abi::FB_PUNCT, flags, start, span, TokenTree::Punct(p));
                }
                Some(TokenTree::Literal(l)) => {
                    let start = e.text.len();
                    write_text(&mut e.text, &l);
                    let span = l.span();
                    // The engine sees a negative number as a minus sign
                    // followed by the literal, as source text spells it;
                    // neither stands for the compiler's token.
                    if e.text.len() > start && e.text.as_bytes()[start] == b'-' {
                        let id = e.span(span);
                        e.record(abi::FB_PUNCT, 0, start, 1, id, no_token());
                        e.push(abi::FB_LITERAL, 0, start + 1, span, no_token());
                    } else {
                        e.push(abi::FB_LITERAL, 0, start, span, TokenTree::Literal(l));
                    }
                }
                None => {
                    if at != usize::MAX {
                        let len = (e.tokens.len() - at - 1) as u32;
                        e.tokens.as_mut_slice()[at].len = len;
                    }
                    match outer.pop() {
                        Some((t, a)) => {
                            trees = t;
                            at = a;
                        }
                        None => break,
                    }
                }
            }
        }
        // Every offset and id is at most one of these.
        offset(e.tokens.len());
        offset(e.text.len());
        offset(e.spans.len());
        e
    }

    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        (self.spans.len() - 1) as u32
    }

    /// Adds a record whose text runs from `start` to the end of the buffer.
    fn push(&mut self, kind: u32, flags: u32, start: usize, span: Span, tree: TokenTree) {
        let id = self.span(span);
        let len = self.text.len() - start;
        self.record(kind, flags, start, len, id, tree);
    }

    fn record(
        &mut self,
        kind: u32,
        flags: u32,
        start: usize,
        len: usize,
        span: u32,
        tree: TokenTree,
    ) {
        self.tokens.push(FbToken {
            kind,
            flags,
            delim: 0,
            len: 0,
            span,
            open: 0,
            close: 0,
            text_start: start as u32,
            text_len: len as u32,
            origin: abi::FB_NO_ORIGIN,
        });
        self.trees.push(tree);
    }
}

/// What `Encoder::trees` holds for a leaf record without a token of its
/// own.
fn no_token() -> TokenTree {
    TokenTree::Group(Group::new(Delimiter::None, TokenStream::new()))
}

/// Appends the text of `token` to `text`. Printing into the buffer costs
/// less than `to_string`, whose string is then copied and freed; through
/// `dyn`, one copy of the printing code serves every kind of token.
fn write_text(text: &mut String, token: &dyn fmt::Display) {
    if write!(text, "{token}").is_err() {
        panic!("internal error: a token does not print");
    }
}

fn offset(n: usize) -> u32 {
    if n > u32::MAX as usize {
        panic!("internal error: item too large for the engine");
    }
    n as u32
}

fn malformed(what: &str) -> ! {
    panic!("internal error: malformed engine output: {what}")
}

/// The characters a punctuation record may hold: those that the compiler
/// takes as a token of one character.
const PUNCT_CHARS: &[u8] = b"~!@#$%^&*-=+|;:,<.>/?'";

/// `PUNCT_CHARS` as a table indexed by byte.
const IS_PUNCT: [bool; 256] = {
    let mut table = [false; 256];
    let mut k = 0;
    while k < PUNCT_CHARS.len() {
        table[PUNCT_CHARS[k] as usize] = true;
        k += 1;
    }
    table
};

/// Span ids with the top bit set index the derived spans of the output.
const DERIVED_SPAN: u32 = 0x8000_0000;

/// The spans an output's ids can name: those of the input, and the
/// derived ones, each resolving like one input span and located at another.
struct Spans<'a> {
    input: &'a [Span],
    derived: Vec<Span>,
}

/// The derived spans of `pairs`, each narrowed to a part of a literal where
/// `parts` (in the order of the pairs) asks for one and `part` can make it.
fn derived_spans<'a>(pairs: &[u32], parts: &[u32], encoded: &'a Encoder, part: Option<LiteralPart>) -> Spans<'a> {
    let input = encoded.spans.as_slice();
    let n = pairs.len() / 2;
    let mut derived = Vec::with_capacity(n);
    let mut k = 0;
    let mut next_part = 0;
    while k < n {
        if next_part + 3 <= parts.len() && parts[next_part] as usize == k {
            let (start, end) = (parts[next_part + 1], parts[next_part + 2]);
            next_part += 3;
            if let Some(part) = part {
                if let Some(span) = literal_part(pairs[2 * k + 1], start, end, encoded, part) {
                    derived.push(span);
                    k += 1;
                    continue;
                }
            }
        }
        let (resolve, at) = (pairs[2 * k] as usize, pairs[2 * k + 1] as usize);
        if at >= input.len() || (resolve >= input.len() && resolve != abi::FB_MIXED_SITE as usize) {
            malformed("derived span names an unknown span");
        }
        let resolve = if resolve == abi::FB_MIXED_SITE as usize {
            Span::mixed_site()
        } else {
            input[resolve]
        };
        derived.push(resolve.located_at(input[at]));
        k += 1;
    }
    if next_part != parts.len() {
        malformed("parts out of order");
    }
    Spans { derived, input }
}

/// The span of the bytes `start..end` of the literal whose span id is `at`,
/// where `part` makes one (see [`LiteralPart`]). The tree it is handed is
/// the compiler's token of the record, or the empty group that stands for
/// none (a negative number's).
fn literal_part(at: u32, start: u32, end: u32, input: &Encoder, part: LiteralPart) -> Option<Span> {
    let records = input.tokens.as_slice();
    // The literal's record: span ids grow with the records.
    let (mut lo, mut hi) = (0, records.len());
    while lo < hi {
        let mid = lo + (hi - lo) / 2;
        if records[mid].span < at {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if start >= end || lo >= records.len() || records[lo].span != at || records[lo].kind != abi::FB_LITERAL {
        malformed("a part is not of a literal");
    }
    part(&input.trees.as_slice()[lo], start as usize, end as usize)
}

impl Spans<'_> {
    fn get(&self, id: u32) -> Span {
        let table = if id & DERIVED_SPAN != 0 {
            self.derived.as_slice()
        } else {
            self.input
        };
        let at = (id & !DERIVED_SPAN) as usize;
        if at >= table.len() {
            malformed("span id out of range");
        }
        table[at]
    }
}

/// The text of record `r`, which must lie in `text` on character
/// boundaries.
fn text_of<'a>(r: &FbToken, text: &'a str) -> &'a str {
    let b = text.as_bytes();
    let start = r.text_start as usize;
    let end = r.text_start as u64 + r.text_len as u64;
    if end > b.len() as u64 {
        malformed("text out of range");
    }
    let end = end as usize;
    // A byte 0b10xx_xxxx continues a character.
    if (start < b.len() && b[start] & 0xc0 == 0x80) || (end < b.len() && b[end] & 0xc0 == 0x80) {
        malformed("text splits a character");
    }
    // SAFETY: `text` is a str, and both ends are in it on boundaries.
    unsafe { text.get_unchecked(start..end) }
}

/// An open group of the output: where its trees start on the stack, the
/// end of its records, and the end of the group around it.
struct Frame {
    start: usize,
    outer_end: usize,
    delim: Delimiter,
    span: Span,
}

/// Compiler tokens from the engine's records. A record that names the
/// input record it copies as its origin comes back as the compiler's own
/// token, which keeps its span and its exact form; any other is built
/// from its text. The engine only repeats span ids it was given or derived
/// spans made of them, and the records are checked all the same. A group
/// takes its whole span: the compiler's interface has no way to set the
/// spans of its delimiters apart, so `open` and `close` go unused.
fn decode(tokens: &[FbToken], text: &[u8], spans: &Spans<'_>, input: &Encoder) -> TokenStream {
    // One check of the whole buffer; a record's text is then valid UTF-8
    // once its ends fall on character boundaries, which `text_of` checks.
    let text = match std::str::from_utf8(text) {
        Ok(text) => text,
        Err(_) => malformed("text is not UTF-8"),
    };
    let bytes = text.as_bytes();
    let in_tokens = input.tokens.as_slice();
    let in_text = input.text.as_bytes();
    let in_trees = input.trees.as_slice();
    // The trees of every open group, innermost last, each group's from
    // its frame's `start` on; every record adds at most one tree.
    let mut trees: Vec<TokenTree> = Vec::with_capacity(tokens.len());
    let mut frames: Vec<Frame> = Vec::with_capacity(16);
    let n = tokens.len();
    // The end of the records of the innermost open group.
    let mut end = n;
    let mut i = 0;
    while i < n {
        let r = &tokens[i];
        i += 1;
        if r.kind == abi::FB_GROUP {
            if r.origin != abi::FB_NO_ORIGIN {
                malformed("a group names an origin");
            }
            if r.len as usize > end - i {
                malformed("group runs past its enclosing group");
            }
            let delim = match r.delim {
                abi::FB_PAREN => Delimiter::Parenthesis,
                abi::FB_BRACE => Delimiter::Brace,
                abi::FB_BRACKET => Delimiter::Bracket,
                abi::FB_NONE => Delimiter::None,
                _ => malformed("bad delimiter"),
            };
            frames.push(Frame {
                start: trees.len(),
                outer_end: end,
                delim,
                span: spans.get(r.span),
            });
            end = i + r.len as usize;
        } else {
            let tree = if r.origin == abi::FB_NO_ORIGIN {
                leaf(r, text, bytes, spans.get(r.span))
            } else {
                let at = r.origin as usize;
                if at >= in_tokens.len() {
                    malformed("origin out of range");
                }
                let o = &in_tokens[at];
                let start = o.text_start as usize;
                if o.kind != r.kind
                    || o.flags != r.flags
                    || o.span != r.span
                    || o.text_len != r.text_len
                    || !same_text(text_of(r, text).as_bytes(), in_text, start)
                {
                    malformed("a record is not a copy of its origin");
                }
                match &in_trees[at] {
                    // No token of its own: built from the text.
                    TokenTree::Group(_) => leaf(r, text, bytes, spans.get(r.span)),
                    tree => tree.clone(),
                }
            };
            trees.push(tree);
        }
        // Close every group that ends here.
        while i == end {
            let Some(frame) = frames.pop() else { break };
            let stream: TokenStream = trees.drain(frame.start..).collect();
            let mut group = Group::new(frame.delim, stream);
            group.set_span(frame.span);
            trees.push(TokenTree::Group(group));
            end = frame.outer_end;
        }
    }
    // Drained as each group is, which compiles one collect, not two.
    trees.drain(0..).collect()
}

/// Whether `text` holds `a` from `start` on.
fn same_text(a: &[u8], text: &[u8], start: usize) -> bool {
    if start > text.len() || a.len() > text.len() - start {
        return false;
    }
    let mut k = 0;
    while k < a.len() {
        if a[k] != text[start + k] {
            return false;
        }
        k += 1;
    }
    true
}

/// An identifier, punctuation or literal built from its record.
fn leaf(r: &FbToken, text: &str, bytes: &[u8], span: Span) -> TokenTree {
    match r.kind {
        abi::FB_PUNCT => {
            let start = r.text_start as usize;
            if r.text_len != 1 || start >= bytes.len() || !IS_PUNCT[bytes[start] as usize] {
                malformed("bad punctuation");
            }
            let spacing = if r.flags & abi::FB_FLAG_JOINT != 0 {
                Spacing::Joint
            } else {
                Spacing::Alone
            };
            let mut p = Punct::new(bytes[start] as char, spacing);
            p.set_span(span);
            TokenTree::Punct(p)
        }
        abi::FB_IDENT if r.flags & abi::FB_FLAG_RAW != 0 => {
            TokenTree::Ident(Ident::new_raw(text_of(r, text), span))
        }
        abi::FB_IDENT => TokenTree::Ident(Ident::new(text_of(r, text), span)),
        abi::FB_LITERAL => {
            let mut lit = literal(text_of(r, text));
            lit.set_span(span);
            TokenTree::Literal(lit)
        }
        _ => malformed("bad token kind"),
    }
}

/// The literal spelled `s`. A small decimal integer without suffix, the
/// most common literal that the engine writes (a field index), is built
/// here exactly as the compiler parses it (an integer of the same digits,
/// no suffix), which spares a round trip to the compiler; any other is
/// parsed by the compiler.
fn literal(s: &str) -> Literal {
    let b = s.as_bytes();
    let n = b.len();
    if n != 0 && n <= 9 && (n == 1 || b[0] != b'0') {
        let mut value: u32 = 0;
        let mut k = 0;
        while k < n && b[k].is_ascii_digit() {
            value = value * 10 + (b[k] - b'0') as u32;
            k += 1;
        }
        if k == n {
            return Literal::u32_unsuffixed(value);
        }
    }
    match Literal::from_str(s) {
        Ok(lit) => lit,
        Err(_) => malformed("bad literal"),
    }
}

#[cfg(test)]
mod tests {
    use super::{IS_PUNCT, PUNCT_CHARS};
    use std::path::Path;

    /// The engine's punctuation characters, as its lexical header spells
    /// them, or `None` where the engine's sources are not there.
    fn engine_punct_chars() -> Option<Vec<u8>> {
        let header = Path::new(env!("CARGO_MANIFEST_DIR")).join("../../src/tokens/lexical.h");
        let source = std::fs::read_to_string(&header).ok()?;
        let line = source
            .lines()
            .find(|l| l.contains("kPunctChars[] ="))
            .unwrap_or_else(|| panic!("{}: no kPunctChars", header.display()));
        let quoted = &line[line.find('"').expect("an opening quote") + 1..];
        let quoted = &quoted[..quoted.rfind('"').expect("a closing quote")];
        assert!(
            !quoted.contains('\\'),
            "kPunctChars with an escape: {quoted}"
        );
        Some(quoted.as_bytes().to_vec())
    }

    #[test]
    fn accepts_exactly_the_punctuation_of_the_engine() {
        let Some(engine) = engine_punct_chars() else {
            eprintln!("skipped: the engine's src/tokens/lexical.h is not beside this crate");
            return;
        };
        let mut sorted = PUNCT_CHARS.to_vec();
        sorted.sort_unstable();
        sorted.dedup();
        assert_eq!(
            sorted.len(),
            PUNCT_CHARS.len(),
            "PUNCT_CHARS repeats a character"
        );
        for b in 0..=255u8 {
            assert_eq!(
                IS_PUNCT[b as usize],
                engine.contains(&b),
                "byte {b:#04x} ({:?}): the codec and the engine disagree",
                char::from(b)
            );
        }
    }
}
