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

pub use abi::{Engine, FbInput, FbOutput};

use abi::FbToken;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt::{self, Write as _};

/// Expands `#[derive(Error)]` on `input` with `engine`: the whole body of
/// the macro.
///
/// # Panics
///
/// Only on an internal error: a broken invariant of the engine, or an
/// engine that does not match this crate. Problems with the item itself
/// come back as compile errors. Like any use of the compiler's tokens, also
/// when called outside a procedural macro.
pub fn derive_error(input: TokenStream, engine: &Engine) -> TokenStream {
    let encoded = Encoder::encode(input);
    match abi::derive_error(engine, &encoded.tokens, &encoded.text) {
        Ok(output) => decode(
            output.tokens(),
            output.text(),
            &derived_spans(output.derived(), &encoded.spans),
            &encoded,
        ),
        Err(message) => panic!("{message}"),
    }
}

/// An item as flat records. Every span met is kept in `spans`, whose index
/// is the id the engine sees; id 0 is the call site. `trees` holds, for
/// each record, the compiler's token that an output record naming it as
/// its origin stands for: `None` for a group, and for the two records of a
/// negative literal, which have no token of their own.
struct Encoder {
    tokens: Vec<FbToken>,
    text: Vec<u8>,
    spans: Vec<Span>,
    trees: Vec<Option<TokenTree>>,
}

/// Appends what is written to a byte buffer: tokens print their text
/// straight into the records' text.
struct Sink<'a>(&'a mut Vec<u8>);

impl fmt::Write for Sink<'_> {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        self.0.extend_from_slice(s.as_bytes());
        Ok(())
    }
}

impl Encoder {
    fn encode(input: TokenStream) -> Encoder {
        let mut e = Encoder {
            tokens: Vec::new(),
            text: Vec::new(),
            spans: vec![Span::call_site()],
            trees: Vec::new(),
        };
        // Open groups as (their trees, index of their record); the stack
        // keeps deep nesting off the native stack.
        let mut stack = vec![(input.into_iter(), usize::MAX)];
        while let Some((trees, _)) = stack.last_mut() {
            match trees.next() {
                Some(TokenTree::Group(g)) => {
                    let record = FbToken {
                        kind: abi::FB_GROUP,
                        delim: match g.delimiter() {
                            Delimiter::Parenthesis => abi::FB_PAREN,
                            Delimiter::Brace => abi::FB_BRACE,
                            Delimiter::Bracket => abi::FB_BRACKET,
                            Delimiter::None => abi::FB_NONE,
                        },
                        span: e.span(g.span()),
                        open: e.span(g.span_open()),
                        close: e.span(g.span_close()),
                        ..FbToken::default()
                    };
                    stack.push((g.stream().into_iter(), e.tokens.len()));
                    e.tokens.push(record);
                    e.trees.push(None);
                }
                Some(TokenTree::Ident(i)) => {
                    let start = e.write(&i);
                    let (start, flags) = if e.text[start..].starts_with(b"r#") {
                        (start + 2, abi::FB_FLAG_RAW)
                    } else {
                        (start, 0)
                    };
                    e.push(abi::FB_IDENT, flags, start, i.span(), Some(i.into()));
                }
                Some(TokenTree::Punct(p)) => {
                    let flags = if p.spacing() == Spacing::Joint {
                        abi::FB_FLAG_JOINT
                    } else {
                        0
                    };
                    let start = e.text.len();
                    let mut buf = [0; 4];
                    e.text
                        .extend_from_slice(p.as_char().encode_utf8(&mut buf).as_bytes());
                    e.push(abi::FB_PUNCT, flags, start, p.span(), Some(p.into()));
                }
                Some(TokenTree::Literal(l)) => {
                    let start = e.write(&l);
                    // The engine sees a negative number as a minus sign
                    // followed by the literal, as source text spells it;
                    // neither stands for the compiler's token.
                    if e.text[start..].starts_with(b"-") {
                        e.push_sized(abi::FB_PUNCT, 0, start, 1, l.span(), None);
                        e.push(abi::FB_LITERAL, 0, start + 1, l.span(), None);
                    } else {
                        e.push(abi::FB_LITERAL, 0, start, l.span(), Some(l.into()));
                    }
                }
                None => {
                    let (_, at) = stack.pop().expect("a frame is open");
                    if at != usize::MAX {
                        e.tokens[at].len = offset(e.tokens.len() - at - 1);
                    }
                }
            }
        }
        offset(e.tokens.len());
        offset(e.text.len());
        e
    }

    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        offset(self.spans.len() - 1)
    }

    /// Appends the text of `token`; returns where it starts.
    fn write(&mut self, token: &dyn fmt::Display) -> usize {
        let start = self.text.len();
        write!(Sink(&mut self.text), "{token}").expect("a token prints into a buffer");
        start
    }

    /// Adds a record whose text runs from `start` to the end of the buffer.
    fn push(&mut self, kind: u32, flags: u32, start: usize, span: Span, tree: Option<TokenTree>) {
        let len = self.text.len() - start;
        self.push_sized(kind, flags, start, len, span, tree);
    }

    fn push_sized(
        &mut self,
        kind: u32,
        flags: u32,
        start: usize,
        len: usize,
        span: Span,
        tree: Option<TokenTree>,
    ) {
        let record = FbToken {
            kind,
            flags,
            span: self.span(span),
            text_start: offset(start),
            text_len: offset(len),
            ..FbToken::default()
        };
        self.tokens.push(record);
        self.trees.push(tree);
    }
}

fn offset(n: usize) -> u32 {
    u32::try_from(n).unwrap_or_else(|_| panic!("internal error: item too large for the engine"))
}

/// The text of record `r` in `text`.
fn bytes_of<'a>(r: &FbToken, text: &'a [u8]) -> &'a [u8] {
    let start = r.text_start as usize;
    text.get(start..start + r.text_len as usize)
        .unwrap_or_else(|| malformed("text out of range"))
}

fn malformed(what: &str) -> ! {
    panic!("internal error: malformed engine output: {what}")
}

/// Span ids with the top bit set index the derived spans of the output.
const DERIVED_SPAN: u32 = 0x8000_0000;

/// The spans an output's ids can name: those of the input, and the
/// derived ones, each resolving like one input span and located at another.
struct Spans<'a> {
    input: &'a [Span],
    derived: Vec<Span>,
}

fn derived_spans<'a>(pairs: &[u32], input: &'a [Span]) -> Spans<'a> {
    let plain = |id: u32| -> Span {
        *input
            .get(id as usize)
            .unwrap_or_else(|| malformed("derived span names an unknown span"))
    };
    Spans {
        derived: pairs
            .chunks_exact(2)
            .map(|p| plain(p[0]).located_at(plain(p[1])))
            .collect(),
        input,
    }
}

/// Compiler tokens from the engine's records. A record that names the
/// input record it copies as its origin comes back as the compiler's own
/// token, which keeps its span and its exact form; any other is built
/// from its text. The engine only repeats span ids it was given or derived
/// spans made of them, and the records are checked all the same. A group
/// takes its whole span: the compiler's interface has no way to set the
/// spans of its delimiters apart, so `open` and `close` go unused.
fn decode(tokens: &[FbToken], text: &[u8], spans: &Spans<'_>, input: &Encoder) -> TokenStream {
    struct Frame {
        trees: Vec<TokenTree>,
        end: usize,
        delim: Delimiter,
        span: Span,
    }
    let span_of = |id: u32| -> Span {
        let table = if id & DERIVED_SPAN != 0 {
            spans.derived.as_slice()
        } else {
            spans.input
        };
        *table
            .get((id & !DERIVED_SPAN) as usize)
            .unwrap_or_else(|| malformed("span id out of range"))
    };
    // The compiler's token for a record that copies an input record.
    let copied = |r: &FbToken| -> Option<&TokenTree> {
        if r.origin == abi::FB_NO_ORIGIN {
            return None;
        }
        let at = r.origin as usize;
        let o = input
            .tokens
            .get(at)
            .unwrap_or_else(|| malformed("origin out of range"));
        if (o.kind, o.flags, o.span) != (r.kind, r.flags, r.span)
            || bytes_of(o, &input.text) != bytes_of(r, text)
        {
            malformed("a record is not a copy of its origin");
        }
        input.trees[at].as_ref()
    };
    let mut stack = vec![Frame {
        trees: Vec::new(),
        end: tokens.len(),
        delim: Delimiter::None,
        span: Span::call_site(),
    }];
    let mut i = 0;
    loop {
        while stack.len() > 1 && stack.last().is_some_and(|f| f.end == i) {
            let frame = stack.pop().expect("checked above");
            let mut group = Group::new(frame.delim, frame.trees.into_iter().collect());
            group.set_span(frame.span);
            stack
                .last_mut()
                .expect("the outer frame stays")
                .trees
                .push(group.into());
        }
        if i == tokens.len() {
            break;
        }
        let r = &tokens[i];
        i += 1;
        if r.kind == abi::FB_GROUP {
            if r.origin != abi::FB_NO_ORIGIN {
                malformed("a group names an origin");
            }
            let end = i + r.len as usize;
            if end > stack.last().expect("the outer frame stays").end {
                malformed("group runs past its enclosing group");
            }
            stack.push(Frame {
                trees: Vec::new(),
                end,
                delim: match r.delim {
                    abi::FB_PAREN => Delimiter::Parenthesis,
                    abi::FB_BRACE => Delimiter::Brace,
                    abi::FB_BRACKET => Delimiter::Bracket,
                    abi::FB_NONE => Delimiter::None,
                    _ => malformed("bad delimiter"),
                },
                span: span_of(r.span),
            });
            continue;
        }
        let tree = match copied(r) {
            Some(tree) => tree.clone(),
            None => leaf(r, bytes_of(r, text), span_of(r.span)),
        };
        stack
            .last_mut()
            .expect("the outer frame stays")
            .trees
            .push(tree);
    }
    stack
        .pop()
        .expect("the outer frame stays")
        .trees
        .into_iter()
        .collect()
}

/// An identifier, punctuation or literal built from its record and its text.
fn leaf(r: &FbToken, text: &[u8], span: Span) -> TokenTree {
    let text_of = || std::str::from_utf8(text).unwrap_or_else(|_| malformed("text is not UTF-8"));
    match r.kind {
        abi::FB_IDENT if r.flags & abi::FB_FLAG_RAW != 0 => Ident::new_raw(text_of(), span).into(),
        abi::FB_IDENT => Ident::new(text_of(), span).into(),
        abi::FB_PUNCT => {
            let c = match text {
                [c @ (b'~' | b'!' | b'@' | b'#' | b'$' | b'%' | b'^' | b'&' | b'*' | b'-' | b'='
                | b'+' | b'|' | b';' | b':' | b',' | b'<' | b'.' | b'>' | b'/' | b'?'
                | b'\'')] => char::from(*c),
                _ => malformed("bad punctuation"),
            };
            let spacing = if r.flags & abi::FB_FLAG_JOINT != 0 {
                Spacing::Joint
            } else {
                Spacing::Alone
            };
            let mut p = Punct::new(c, spacing);
            p.set_span(span);
            p.into()
        }
        abi::FB_LITERAL => {
            let mut lit: Literal = text_of()
                .parse()
                .unwrap_or_else(|_| malformed("bad literal"));
            lit.set_span(span);
            lit.into()
        }
        _ => malformed("bad token kind"),
    }
}
