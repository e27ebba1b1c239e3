//! Token trees in the server's flat form (protocol version 6): every
//! group's children are a run of `token_tree`, whose entries are
//! `index << 2 | tag` into `subtree` (tag 0), `literal` (1), `punct` (2) or
//! `ident` (3). A subtree is [open span, close span, delimiter, first
//! child, end of children], delimiter 0 none, 1 `()`, 2 `{}`, 3 `[]`; the
//! first one is the invisible top level. A literal is [span, text index,
//! kind, suffix text index or `NO_SUFFIX`] with its symbol, the text
//! between the quotes; a punct [span, char, 1 if joint]; an ident [span,
//! text index, 1 if raw]. Spans index a table of five numbers per span.

use crate::json::{nums, obj, Value};
use crate::lex::{Delim, Kind, Token};
use std::collections::VecDeque;

const NO_SUFFIX: u32 = u32::MAX;

/// Literal kinds as the server numbers them; a raw string's kind carries
/// its number of `#`s from bit 8 up.
const LIT_INT: u32 = 3;
const LIT_FLOAT: u32 = 4;
const LIT_STR: u32 = 5;
const LIT_STR_RAW: u32 = 6;
const LIT_CHAR: u32 = 2;
const LIT_BYTE: u32 = 1;
const LIT_BYTE_STR: u32 = 7;
const LIT_C_STR: u32 = 9;

fn delim_code(d: Option<Delim>) -> u32 {
    match d {
        None => 0,
        Some(Delim::Paren) => 1,
        Some(Delim::Brace) => 2,
        Some(Delim::Bracket) => 3,
    }
}

#[derive(Default)]
struct Arrays {
    subtree: Vec<u32>,
    literal: Vec<u32>,
    punct: Vec<u32>,
    ident: Vec<u32>,
    token_tree: Vec<u32>,
    text: Vec<String>,
}

impl Arrays {
    fn text(&mut self, s: &str) -> u32 {
        self.text.push(s.to_owned());
        count(self.text.len() - 1)
    }
}

fn count(n: usize) -> u32 {
    u32::try_from(n).expect("the check's inputs are small")
}

/// A literal's kind, symbol and suffix, from its source text.
fn split_literal(text: &str) -> Result<(u32, &str, &str), String> {
    let (kind, body) = if let Some(b) = text.strip_prefix("b\"") {
        (LIT_BYTE_STR, b)
    } else if let Some(b) = text.strip_prefix("c\"") {
        (LIT_C_STR, b)
    } else if let Some(b) = text.strip_prefix("b'") {
        (LIT_BYTE, b)
    } else if let Some(raw) = text.strip_prefix('r') {
        let body = raw.trim_start_matches('#');
        let hashes = raw.len() - body.len();
        let body = body
            .strip_prefix('"')
            .and_then(|b| b.strip_suffix(&"#".repeat(hashes)))
            .and_then(|b| b.strip_suffix('"'))
            .ok_or_else(|| format!("bad raw string {text}"))?;
        return Ok((LIT_STR_RAW | count(hashes) << 8, body, ""));
    } else if let Some(b) = text.strip_prefix('"') {
        (LIT_STR, b)
    } else if let Some(b) = text.strip_prefix('\'') {
        (LIT_CHAR, b)
    } else {
        // A number: digits (of base 16 after `0x`), a fraction and an
        // exponent, then its suffix.
        let (prefix, digits): (usize, fn(char) -> bool) = if text.starts_with("0x") {
            (2, |c| c.is_ascii_hexdigit() || c == '_')
        } else {
            (0, |c| c.is_ascii_digit() || "_.eE+-".contains(c))
        };
        let end = text[prefix..]
            .find(|c: char| !digits(c))
            .map_or(text.len(), |n| n + prefix);
        let (sym, suffix) = text.split_at(end);
        let float = prefix == 0 && (sym.contains(['.', 'e', 'E']) || suffix.starts_with('f'));
        return Ok((if float { LIT_FLOAT } else { LIT_INT }, sym, suffix));
    };
    let quote = if matches!(kind, LIT_CHAR | LIT_BYTE) {
        '\''
    } else {
        '"'
    };
    let close = body
        .rfind(quote)
        .ok_or_else(|| format!("bad literal {text}"))?;
    Ok((kind, &body[..close], &body[close + 1..]))
}

/// A child of a group: a token's index, or a group's number.
enum Child {
    Leaf(usize),
    Group(usize),
}

/// A group with the indices of its open and close tokens (none for the
/// top level, group 0).
struct Group {
    delim: Option<Delim>,
    open: Option<usize>,
    close: Option<usize>,
    children: Vec<Child>,
}

/// The groups of balanced `tokens`, nested with a stack.
fn groups(tokens: &[Token]) -> Vec<Group> {
    let mut groups = vec![Group {
        delim: None,
        open: None,
        close: None,
        children: Vec::new(),
    }];
    let mut stack = vec![0];
    for (i, t) in tokens.iter().enumerate() {
        let top = *stack.last().expect("the top level stays open");
        match t.kind {
            Kind::Open(d) => {
                groups.push(Group {
                    delim: Some(d),
                    open: Some(i),
                    close: None,
                    children: Vec::new(),
                });
                let g = groups.len() - 1;
                groups[top].children.push(Child::Group(g));
                stack.push(g);
            }
            Kind::Close(_) => {
                groups[top].close = Some(i);
                stack.pop();
            }
            _ => groups[top].children.push(Child::Leaf(i)),
        }
    }
    groups
}

impl Arrays {
    /// Adds an identifier, punct or literal; returns its `token_tree` entry.
    fn leaf(&mut self, t: &Token, span: u32) -> Result<u32, String> {
        Ok(match t.kind {
            Kind::Ident { raw } => {
                let text = self.text(&t.text);
                self.ident.extend([span, text, u32::from(raw)]);
                (count(self.ident.len() / 3 - 1) << 2) | 3
            }
            Kind::Punct { joint } => {
                let c = t.text.chars().next().expect("a punct has its char");
                self.punct.extend([span, u32::from(c), u32::from(joint)]);
                (count(self.punct.len() / 3 - 1) << 2) | 2
            }
            Kind::Literal => {
                let (kind, sym, suffix) = split_literal(&t.text)?;
                let sym = self.text(sym);
                let suffix = if suffix.is_empty() {
                    NO_SUFFIX
                } else {
                    self.text(suffix)
                };
                self.literal.extend([span, sym, kind, suffix]);
                (count(self.literal.len() / 4 - 1) << 2) | 1
            }
            Kind::Open(_) | Kind::Close(_) => unreachable!("groups are children"),
        })
    }
}

/// The flat form of `tokens` (balanced), each token spanned by `span(i)`
/// for its index, a group by the spans of its open and close tokens, the
/// top level by `span(usize::MAX)`.
pub fn encode(tokens: &[Token], span: &dyn Fn(usize) -> u32) -> Result<Value, String> {
    let groups = groups(tokens);
    let mut a = Arrays::default();
    // Breadth first: a group's number in `subtree` is given when it is met
    // as a child, its children written when its turn comes.
    let mut queue = VecDeque::from([0usize]);
    let mut order = vec![0usize];
    a.subtree.extend([0; 5]);
    let mut at = 0usize;
    while let Some(g) = queue.pop_front() {
        let first = count(a.token_tree.len());
        for child in &groups[g].children {
            let entry = match *child {
                Child::Group(c) => {
                    order.push(c);
                    queue.push_back(c);
                    a.subtree.extend([0; 5]);
                    count(order.len() - 1) << 2
                }
                Child::Leaf(i) => a.leaf(&tokens[i], span(i))?,
            };
            a.token_tree.push(entry);
        }
        let group = &groups[g];
        let open = span(group.open.unwrap_or(usize::MAX));
        let close = span(group.close.unwrap_or(usize::MAX));
        let end = count(a.token_tree.len());
        a.subtree[at * 5..at * 5 + 5].copy_from_slice(&[
            open,
            close,
            delim_code(group.delim),
            first,
            end,
        ]);
        at += 1;
    }
    Ok(obj(vec![
        ("subtree", nums(&a.subtree)),
        ("literal", nums(&a.literal)),
        ("punct", nums(&a.punct)),
        ("ident", nums(&a.ident)),
        ("token_tree", nums(&a.token_tree)),
        (
            "text",
            Value::Arr(a.text.into_iter().map(Value::Str).collect()),
        ),
    ]))
}

/// A literal's source text from its kind and symbol.
fn spell_literal(kind: u32, sym: &str) -> Result<String, String> {
    let hashes = "#".repeat((kind >> 8) as usize);
    Ok(match kind & 0xFF {
        LIT_BYTE => format!("b'{sym}'"),
        LIT_CHAR => format!("'{sym}'"),
        LIT_STR => format!("\"{sym}\""),
        LIT_STR_RAW => format!("r{hashes}\"{sym}\"{hashes}"),
        LIT_BYTE_STR => format!("b\"{sym}\""),
        LIT_C_STR => format!("c\"{sym}\""),
        LIT_INT | LIT_FLOAT => sym.to_owned(),
        k => return Err(format!("literal {sym} of unknown kind {k}")),
    })
}

fn delimiters(code: u32) -> Result<(&'static str, &'static str), String> {
    match code {
        0 => Ok(("", "")),
        1 => Ok(("(", ")")),
        2 => Ok(("{", "}")),
        3 => Ok(("[", "]")),
        d => Err(format!("unknown delimiter {d}")),
    }
}

/// A decoded tree: its text, tokens separated by spaces, and every span
/// id it uses.
pub struct Decoded {
    pub text: String,
    pub spans: Vec<u32>,
}

/// The number arrays of a flat tree, read from its JSON.
fn arrays(tree: &Value) -> Result<Arrays, String> {
    let array = |name: &str| -> Result<Vec<u32>, String> {
        tree.get(name)
            .and_then(Value::as_arr)
            .ok_or_else(|| format!("the tree has no array `{name}`"))?
            .iter()
            .map(|v| v.as_num().and_then(|n| u32::try_from(n).ok()))
            .collect::<Option<Vec<u32>>>()
            .ok_or_else(|| format!("`{name}` holds something else than numbers"))
    };
    Ok(Arrays {
        subtree: array("subtree")?,
        literal: array("literal")?,
        punct: array("punct")?,
        ident: array("ident")?,
        token_tree: array("token_tree")?,
        text: tree
            .get("text")
            .and_then(Value::as_arr)
            .ok_or("the tree has no array `text`")?
            .iter()
            .map(|v| {
                v.as_str()
                    .map(str::to_owned)
                    .ok_or("`text` holds something else than strings")
            })
            .collect::<Result<_, _>>()?,
    })
}

/// Reads a flat tree back into source text, checking every index.
pub fn decode(tree: &Value) -> Result<Decoded, String> {
    let Arrays {
        subtree,
        literal,
        punct,
        ident,
        token_tree,
        text,
    } = arrays(tree)?;
    let record = |table: &[u32], width: usize, i: usize| -> Result<Vec<u32>, String> {
        table
            .get(i * width..i * width + width)
            .map(<[u32]>::to_vec)
            .ok_or_else(|| {
                format!(
                    "index {i} out of range of a table of {}",
                    table.len() / width
                )
            })
    };
    let text_at = |i: u32| -> Result<&str, String> {
        text.get(i as usize)
            .map(String::as_str)
            .ok_or_else(|| format!("text index {i} out of range"))
    };
    let mut out = Decoded {
        text: String::new(),
        spans: Vec::new(),
    };
    // Open groups as (next child, end, closing delimiter).
    let root = record(&subtree, 5, 0)?;
    out.spans.extend([root[0], root[1]]);
    let mut stack = vec![(root[3] as usize, root[4] as usize, "")];
    let mut seen_groups = 1usize;
    while let Some(top) = stack.last_mut() {
        if top.0 >= top.1 {
            out.text.push_str(top.2);
            out.text.push(' ');
            stack.pop();
            continue;
        }
        let entry = *token_tree
            .get(top.0)
            .ok_or("a child index runs past `token_tree`")?;
        top.0 += 1;
        let i = (entry >> 2) as usize;
        match entry & 3 {
            0 => {
                let s = record(&subtree, 5, i)?;
                seen_groups += 1;
                if seen_groups > subtree.len() / 5 || i == 0 {
                    return Err("a subtree is reached twice".to_owned());
                }
                out.spans.extend([s[0], s[1]]);
                let (open, close) = delimiters(s[2])?;
                out.text.push_str(open);
                out.text.push(' ');
                stack.push((s[3] as usize, s[4] as usize, close));
            }
            1 => {
                let l = record(&literal, 4, i)?;
                out.spans.push(l[0]);
                let sym = text_at(l[1])?;
                let suffix = if l[3] == NO_SUFFIX {
                    ""
                } else {
                    text_at(l[3])?
                };
                out.text.push_str(&spell_literal(l[2], sym)?);
                out.text.push_str(suffix);
            }
            2 => {
                let p = record(&punct, 3, i)?;
                out.spans.push(p[0]);
                let c = char::from_u32(p[1]).ok_or_else(|| format!("punct {} is no char", p[1]))?;
                out.text.push(c);
                if p[2] == 1 {
                    // Joint: the next token follows without a space.
                    continue;
                }
            }
            _ => {
                let id = record(&ident, 3, i)?;
                out.spans.push(id[0]);
                if id[2] == 1 {
                    out.text.push_str("r#");
                }
                out.text.push_str(text_at(id[1])?);
            }
        }
        out.text.push(' ');
    }
    Ok(out)
}
