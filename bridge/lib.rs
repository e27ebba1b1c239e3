//! `#[derive(Error)]`: the procedural macro behind the `flubbox` crate.
//!
//! Use it through `flubbox`, which re-exports the derive and provides the
//! support items that the generated code names. This crate only moves
//! tokens: it encodes the compiler's token stream into flat records, hands
//! them to the expansion engine (written in C++ and linked in by the build
//! script), and turns the engine's output back into compiler tokens with
//! the spans they came from.

mod abi;

use abi::FbToken;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Derives `std::error::Error`, `core::fmt::Display` from `#[error("...")]`
/// attributes, and `From` for `#[from]` fields. See the `flubbox` crate for
/// the attributes and examples.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    let encoded = Encoder::encode(input);
    match abi::derive_error(&encoded.tokens, &encoded.text) {
        Ok(output) => decode(
            output.tokens(),
            output.text(),
            &derived_spans(output.derived(), &encoded.spans),
        ),
        Err(message) => panic!("{message}"),
    }
}

/// An item as flat records. Every span met is kept in `spans`, whose index
/// is the id the engine sees; id 0 is the call site.
struct Encoder {
    tokens: Vec<FbToken>,
    text: Vec<u8>,
    spans: Vec<Span>,
}

impl Encoder {
    fn encode(input: TokenStream) -> Encoder {
        let mut e = Encoder {
            tokens: Vec::new(),
            text: Vec::new(),
            spans: vec![Span::call_site()],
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
                }
                Some(TokenTree::Ident(i)) => {
                    let text = i.to_string();
                    let (name, flags) = match text.strip_prefix("r#") {
                        Some(name) => (name, abi::FB_FLAG_RAW),
                        None => (text.as_str(), 0),
                    };
                    e.push_text(abi::FB_IDENT, flags, name, i.span());
                }
                Some(TokenTree::Punct(p)) => {
                    let flags = if p.spacing() == Spacing::Joint {
                        abi::FB_FLAG_JOINT
                    } else {
                        0
                    };
                    let mut buf = [0; 4];
                    e.push_text(
                        abi::FB_PUNCT,
                        flags,
                        p.as_char().encode_utf8(&mut buf),
                        p.span(),
                    );
                }
                Some(TokenTree::Literal(l)) => {
                    let text = l.to_string();
                    // The engine sees a negative number as a minus sign
                    // followed by the literal, as source text spells it.
                    match text.strip_prefix('-') {
                        Some(rest) => {
                            e.push_text(abi::FB_PUNCT, 0, "-", l.span());
                            e.push_text(abi::FB_LITERAL, 0, rest, l.span());
                        }
                        None => e.push_text(abi::FB_LITERAL, 0, &text, l.span()),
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
        e
    }

    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        offset(self.spans.len() - 1)
    }

    fn push_text(&mut self, kind: u32, flags: u32, text: &str, span: Span) {
        let record = FbToken {
            kind,
            flags,
            span: self.span(span),
            text_start: offset(self.text.len()),
            text_len: offset(text.len()),
            ..FbToken::default()
        };
        self.text.extend_from_slice(text.as_bytes());
        offset(self.text.len());
        self.tokens.push(record);
    }
}

fn offset(n: usize) -> u32 {
    u32::try_from(n).unwrap_or_else(|_| panic!("internal error: item too large for the engine"))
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

/// Compiler tokens from the engine's records. The engine only repeats span
/// ids it was given or derived spans made of them, and the records are
/// checked all the same. A group
/// takes its whole span: the compiler's interface has no way to set the
/// spans of its delimiters apart, so `open` and `close` go unused.
fn decode(tokens: &[FbToken], text: &[u8], spans: &Spans<'_>) -> TokenStream {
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
    let text_of = |r: &FbToken| -> &str {
        let start = r.text_start as usize;
        let bytes = text
            .get(start..start + r.text_len as usize)
            .unwrap_or_else(|| malformed("text out of range"));
        std::str::from_utf8(bytes).unwrap_or_else(|_| malformed("text is not UTF-8"))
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
        let tree: TokenTree = match r.kind {
            abi::FB_IDENT => {
                let name = text_of(r);
                if r.flags & abi::FB_FLAG_RAW != 0 {
                    Ident::new_raw(name, span_of(r.span)).into()
                } else {
                    Ident::new(name, span_of(r.span)).into()
                }
            }
            abi::FB_PUNCT => {
                let mut chars = text_of(r).chars();
                let c = match (chars.next(), chars.next()) {
                    (Some(c), None) if "~!@#$%^&*-=+|;:,<.>/?'".contains(c) => c,
                    _ => malformed("bad punctuation"),
                };
                let spacing = if r.flags & abi::FB_FLAG_JOINT != 0 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut p = Punct::new(c, spacing);
                p.set_span(span_of(r.span));
                p.into()
            }
            abi::FB_LITERAL => {
                let mut lit: Literal = text_of(r)
                    .parse()
                    .unwrap_or_else(|_| malformed("bad literal"));
                lit.set_span(span_of(r.span));
                lit.into()
            }
            abi::FB_GROUP => {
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
            _ => malformed("bad token kind"),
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
