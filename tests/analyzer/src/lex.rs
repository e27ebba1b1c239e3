//! A lexer for the derive inputs of the check, and for comparing texts:
//! Rust's tokens as a proc macro sees them, with their byte ranges.

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum Delim {
    Paren,
    Brace,
    Bracket,
}

#[derive(Debug, Clone, PartialEq, Eq)]
pub enum Kind {
    /// An identifier or keyword, without `r#`.
    Ident {
        raw: bool,
    },
    /// One punctuation character; joint when another follows it directly
    /// (the `'` of a lifetime always is).
    Punct {
        joint: bool,
    },
    Literal,
    Open(Delim),
    Close(Delim),
}

#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Token {
    pub kind: Kind,
    pub text: String,
    pub start: usize,
    pub end: usize,
}

impl Token {
    /// The token as source spells it.
    pub fn spelling(&self) -> String {
        match self.kind {
            Kind::Ident { raw: true } => format!("r#{}", self.text),
            _ => self.text.clone(),
        }
    }
}

const PUNCT: &str = "~!@#$%^&*-=+|;:,<.>/?";

fn ident_start(c: char) -> bool {
    c == '_' || c.is_alphabetic()
}

fn ident_continue(c: char) -> bool {
    c == '_' || c.is_alphanumeric()
}

/// The tokens of `src`, groups as their open and close tokens. Comments
/// are skipped; doc comments become the attributes the compiler hands over,
/// `#[doc = r"text"]` (`#![doc = ...]` for inner ones), every token on the
/// comment's range.
pub fn lex(src: &str) -> Result<Vec<Token>, String> {
    let mut l = Lexer {
        src,
        at: 0,
        out: Vec::new(),
        open: Vec::new(),
    };
    l.run()?;
    if let Some(&(_, at)) = l.open.last() {
        return Err(format!("unclosed delimiter at byte {at}"));
    }
    Ok(l.out)
}

struct Lexer<'a> {
    src: &'a str,
    at: usize,
    out: Vec<Token>,
    open: Vec<(Delim, usize)>,
}

impl Lexer<'_> {
    fn rest(&self) -> &str {
        &self.src[self.at..]
    }

    fn peek(&self) -> Option<char> {
        self.rest().chars().next()
    }

    fn peek2(&self) -> Option<char> {
        self.rest().chars().nth(1)
    }

    fn bump(&mut self) {
        if let Some(c) = self.peek() {
            self.at += c.len_utf8();
        }
    }

    fn eat_while(&mut self, f: impl Fn(char) -> bool) {
        while self.peek().is_some_and(&f) {
            self.bump();
        }
    }

    fn push(&mut self, kind: Kind, start: usize, text: &str) {
        let end = self.at;
        self.out.push(Token {
            kind,
            text: text.to_owned(),
            start,
            end,
        });
    }

    fn run(&mut self) -> Result<(), String> {
        while let Some(c) = self.peek() {
            let start = self.at;
            let rest = self.rest();
            if c.is_whitespace() {
                self.bump();
            } else if rest.starts_with("//") {
                self.eat_while(|c| c != '\n');
                let comment = &self.src[start..self.at];
                let text = comment.get(3..).unwrap_or("");
                if comment.starts_with("///") && !comment.starts_with("////") {
                    self.push_doc(start, text, false);
                } else if comment.starts_with("//!") {
                    self.push_doc(start, text, true);
                }
            } else if rest.starts_with("/*") {
                self.block_comment()?;
                let comment = &self.src[start..self.at];
                let text = comment.get(3..comment.len() - 2).unwrap_or("");
                if comment.starts_with("/*!") {
                    self.push_doc(start, text, true);
                } else if comment.starts_with("/**")
                    && !comment.starts_with("/***")
                    && comment != "/**/"
                {
                    self.push_doc(start, text, false);
                }
            } else if let Some(delim) = open_delim(c) {
                self.bump();
                self.open.push((delim, start));
                self.push(Kind::Open(delim), start, &c.to_string());
            } else if let Some(delim) = close_delim(c) {
                if self.open.pop().map(|(d, _)| d) != Some(delim) {
                    return Err(format!("unbalanced {c} at byte {start}"));
                }
                self.bump();
                self.push(Kind::Close(delim), start, &c.to_string());
            } else if rest.starts_with("r#") && self.src[start + 2..].starts_with(ident_start) {
                self.at += 2;
                self.eat_while(ident_continue);
                let text = self.src[start + 2..self.at].to_owned();
                self.push(Kind::Ident { raw: true }, start, &text);
            } else if let Some(prefix) = string_prefix(rest) {
                self.at += prefix;
                self.string(start)?;
            } else if ident_start(c) {
                self.eat_while(ident_continue);
                let text = self.src[start..self.at].to_owned();
                self.push(Kind::Ident { raw: false }, start, &text);
            } else if c.is_ascii_digit() {
                self.number();
                let text = self.src[start..self.at].to_owned();
                self.push(Kind::Literal, start, &text);
            } else if c == '\'' {
                self.quote(start)?;
            } else if PUNCT.contains(c) {
                self.bump();
                let joint = self.peek().is_some_and(|n| PUNCT.contains(n) || n == '\'');
                self.push(Kind::Punct { joint }, start, &c.to_string());
            } else {
                return Err(format!("unexpected character {c:?} at byte {start}"));
            }
        }
        Ok(())
    }

    /// The attribute of a doc comment from `start` to here: its text as a
    /// raw string with as many `#`s as it needs.
    fn push_doc(&mut self, start: usize, text: &str, inner: bool) {
        let mut hashes = 0;
        let mut run = None;
        for c in text.chars() {
            run = match (c, run) {
                ('"', _) => Some(0),
                ('#', Some(n)) => Some(n + 1),
                _ => None,
            };
            if let Some(n) = run {
                hashes = hashes.max(n + 1);
            }
        }
        let h = "#".repeat(hashes);
        let literal = format!("r{h}\"{text}\"{h}");
        let mut tokens = vec![(Kind::Punct { joint: inner }, "#")];
        if inner {
            tokens.push((Kind::Punct { joint: false }, "!"));
        }
        tokens.extend([
            (Kind::Open(Delim::Bracket), "["),
            (Kind::Ident { raw: false }, "doc"),
            (Kind::Punct { joint: false }, "="),
            (Kind::Literal, literal.as_str()),
            (Kind::Close(Delim::Bracket), "]"),
        ]);
        for (kind, text) in tokens {
            self.push(kind, start, text);
        }
    }

    fn block_comment(&mut self) -> Result<(), String> {
        let start = self.at;
        let mut depth = 0usize;
        loop {
            let rest = self.rest();
            if rest.starts_with("/*") {
                depth += 1;
                self.at += 2;
            } else if rest.starts_with("*/") {
                depth -= 1;
                self.at += 2;
                if depth == 0 {
                    return Ok(());
                }
            } else if rest.is_empty() {
                return Err(format!("unterminated comment at byte {start}"));
            } else {
                self.bump();
            }
        }
    }

    /// A quoted string after its prefix letters (`b`, `c`, `r`, `br`, `cr`
    /// with any `#`s), then its suffix.
    fn string(&mut self, start: usize) -> Result<(), String> {
        let prefix = &self.src[start..self.at];
        if prefix.contains('r') {
            let hashes = prefix.bytes().filter(|&b| b == b'#').count();
            let close = format!("\"{}", "#".repeat(hashes));
            self.bump();
            let Some(n) = self.rest().find(&close) else {
                return Err(format!("unterminated raw string at byte {start}"));
            };
            self.at += n + close.len();
        } else {
            self.bump();
            self.quoted_rest('"', "string", start)?;
        }
        self.literal_suffix(start);
        Ok(())
    }

    /// The rest of a quoted literal after its opening quote: up to and past
    /// the closing `close`, stepping over escapes.
    fn quoted_rest(&mut self, close: char, what: &str, start: usize) -> Result<(), String> {
        loop {
            match self.peek() {
                None => return Err(format!("unterminated {what} at byte {start}")),
                Some(c) if c == close => break,
                Some('\\') => {
                    self.bump();
                    self.bump();
                }
                Some(_) => self.bump(),
            }
        }
        self.bump();
        Ok(())
    }

    /// A literal's suffix, then the literal from `start` pushed.
    fn literal_suffix(&mut self, start: usize) {
        self.eat_while(ident_continue);
        let text = self.src[start..self.at].to_owned();
        self.push(Kind::Literal, start, &text);
    }

    /// Digits, letters and underscores, with one fraction and a signed
    /// exponent; `1.` before a name or a second dot stays an integer.
    fn number(&mut self) {
        self.eat_while(ident_continue);
        if self.peek() == Some('.') && self.peek2().is_some_and(|c| c.is_ascii_digit()) {
            self.bump();
            self.eat_while(ident_continue);
        }
        let last = self.src[..self.at].chars().last();
        if matches!(last, Some('e' | 'E'))
            && matches!(self.peek(), Some('+' | '-'))
            && !self.src[..self.at].starts_with("0x")
        {
            self.bump();
            self.eat_while(ident_continue);
        }
    }

    /// A lifetime (`'` joint, then the name) or a character literal.
    fn quote(&mut self, start: usize) -> Result<(), String> {
        self.bump();
        let mut name = self.at;
        if self.rest().starts_with("r#") {
            name += 2;
        }
        let is_lifetime = self.src[name..].starts_with(ident_start) && {
            let after = self.src[name..]
                .find(|c| !ident_continue(c))
                .map_or(self.src.len(), |n| name + n);
            !self.src[after..].starts_with('\'')
        };
        if is_lifetime {
            self.push(Kind::Punct { joint: true }, start, "'");
            let ident = self.at;
            let raw = name != ident;
            self.at = name;
            self.eat_while(ident_continue);
            let text = self.src[name..self.at].to_owned();
            self.push(Kind::Ident { raw }, ident, &text);
            return Ok(());
        }
        self.quoted_rest('\'', "character", start)?;
        self.literal_suffix(start);
        Ok(())
    }
}

fn open_delim(c: char) -> Option<Delim> {
    match c {
        '(' => Some(Delim::Paren),
        '{' => Some(Delim::Brace),
        '[' => Some(Delim::Bracket),
        _ => None,
    }
}

fn close_delim(c: char) -> Option<Delim> {
    match c {
        ')' => Some(Delim::Paren),
        '}' => Some(Delim::Brace),
        ']' => Some(Delim::Bracket),
        _ => None,
    }
}

/// The length of the letters and `#`s before a string's opening quote, if
/// `rest` starts a string literal.
fn string_prefix(rest: &str) -> Option<usize> {
    for p in ["", "b", "c"] {
        let Some(after) = rest.strip_prefix(p) else {
            continue;
        };
        if after.starts_with('"') {
            return Some(p.len());
        }
        if let Some(raw) = after.strip_prefix('r') {
            let hashes = raw.len() - raw.trim_start_matches('#').len();
            if raw[hashes..].starts_with('"') {
                return Some(p.len() + 1 + hashes);
            }
        }
    }
    None
}
