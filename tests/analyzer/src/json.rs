//! Just enough JSON for the server's messages: one value per line, numbers
//! that are unsigned integers, strings with the standard escapes.

use std::fmt::Write as _;

#[derive(Debug, Clone, PartialEq)]
pub enum Value {
    Null,
    Bool(bool),
    Num(u64),
    Str(String),
    Arr(Vec<Value>),
    Obj(Vec<(String, Value)>),
}

impl Value {
    pub fn get(&self, key: &str) -> Option<&Value> {
        match self {
            Value::Obj(fields) => fields.iter().find(|(k, _)| k == key).map(|(_, v)| v),
            _ => None,
        }
    }

    pub fn as_str(&self) -> Option<&str> {
        match self {
            Value::Str(s) => Some(s),
            _ => None,
        }
    }

    pub fn as_arr(&self) -> Option<&[Value]> {
        match self {
            Value::Arr(a) => Some(a),
            _ => None,
        }
    }

    pub fn as_num(&self) -> Option<u64> {
        match self {
            Value::Num(n) => Some(*n),
            _ => None,
        }
    }

    /// The value's JSON text on one line.
    pub fn write(&self, out: &mut String) {
        match self {
            Value::Null => out.push_str("null"),
            Value::Bool(b) => out.push_str(if *b { "true" } else { "false" }),
            Value::Num(n) => write!(out, "{n}").expect("writing to a string"),
            Value::Str(s) => write_str(s, out),
            Value::Arr(items) => {
                out.push('[');
                for (i, v) in items.iter().enumerate() {
                    if i > 0 {
                        out.push(',');
                    }
                    v.write(out);
                }
                out.push(']');
            }
            Value::Obj(fields) => {
                out.push('{');
                for (i, (k, v)) in fields.iter().enumerate() {
                    if i > 0 {
                        out.push(',');
                    }
                    write_str(k, out);
                    out.push(':');
                    v.write(out);
                }
                out.push('}');
            }
        }
    }
}

fn write_str(s: &str, out: &mut String) {
    out.push('"');
    for c in s.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            '\n' => out.push_str("\\n"),
            '\r' => out.push_str("\\r"),
            '\t' => out.push_str("\\t"),
            c if u32::from(c) < 0x20 => {
                write!(out, "\\u{:04x}", u32::from(c)).expect("writing to a string");
            }
            c => out.push(c),
        }
    }
    out.push('"');
}

/// Builds an object from its fields in order.
pub fn obj(fields: Vec<(&str, Value)>) -> Value {
    Value::Obj(fields.into_iter().map(|(k, v)| (k.to_owned(), v)).collect())
}

pub fn nums(ns: &[u32]) -> Value {
    Value::Arr(ns.iter().map(|&n| Value::Num(u64::from(n))).collect())
}

/// Parses one JSON value that fills `text` (whitespace aside). Nesting is
/// kept on an explicit stack.
pub fn parse(text: &str) -> Result<Value, String> {
    enum Open {
        Arr(Vec<Value>),
        Obj(Vec<(String, Value)>, Option<String>),
    }
    let mut p = Parser {
        s: text.as_bytes(),
        at: 0,
    };
    let mut stack: Vec<Open> = Vec::new();
    loop {
        p.skip_ws();
        // A value, or the end of the innermost open container.
        let mut value = match p.peek() {
            Some(b'[') => {
                p.at += 1;
                p.skip_ws();
                if p.eat(b']') {
                    Value::Arr(Vec::new())
                } else {
                    stack.push(Open::Arr(Vec::new()));
                    continue;
                }
            }
            Some(b'{') => {
                p.at += 1;
                p.skip_ws();
                if p.eat(b'}') {
                    Value::Obj(Vec::new())
                } else {
                    let key = p.key()?;
                    stack.push(Open::Obj(Vec::new(), Some(key)));
                    continue;
                }
            }
            _ => p.scalar()?,
        };
        // Hand the value to its container, closing every container it ends.
        loop {
            match stack.last_mut() {
                None => {
                    p.skip_ws();
                    if p.at != p.s.len() {
                        return Err(p.error("text after the value"));
                    }
                    return Ok(value);
                }
                Some(Open::Arr(items)) => {
                    items.push(value);
                    p.skip_ws();
                    if p.eat(b',') {
                        break;
                    }
                    if !p.eat(b']') {
                        return Err(p.error("expected , or ]"));
                    }
                }
                Some(Open::Obj(fields, key)) => {
                    fields.push((key.take().expect("a key waits for its value"), value));
                    p.skip_ws();
                    if p.eat(b',') {
                        p.skip_ws();
                        *key = Some(p.key()?);
                        break;
                    }
                    if !p.eat(b'}') {
                        return Err(p.error("expected , or }"));
                    }
                }
            }
            value = match stack.pop() {
                Some(Open::Arr(items)) => Value::Arr(items),
                Some(Open::Obj(fields, _)) => Value::Obj(fields),
                None => unreachable!("a container was open"),
            };
        }
    }
}

struct Parser<'a> {
    s: &'a [u8],
    at: usize,
}

impl Parser<'_> {
    fn error(&self, what: &str) -> String {
        format!("JSON: {what} at byte {}", self.at)
    }

    fn peek(&self) -> Option<u8> {
        self.s.get(self.at).copied()
    }

    fn eat(&mut self, b: u8) -> bool {
        if self.peek() == Some(b) {
            self.at += 1;
            true
        } else {
            false
        }
    }

    fn skip_ws(&mut self) {
        while matches!(self.peek(), Some(b' ' | b'\t' | b'\n' | b'\r')) {
            self.at += 1;
        }
    }

    fn key(&mut self) -> Result<String, String> {
        let Value::Str(key) = self.scalar()? else {
            return Err(self.error("expected a key"));
        };
        self.skip_ws();
        if !self.eat(b':') {
            return Err(self.error("expected :"));
        }
        Ok(key)
    }

    fn word(&mut self, w: &str, v: Value) -> Result<Value, String> {
        if self.s[self.at..].starts_with(w.as_bytes()) {
            self.at += w.len();
            Ok(v)
        } else {
            Err(self.error("unexpected character"))
        }
    }

    fn scalar(&mut self) -> Result<Value, String> {
        match self.peek() {
            Some(b'n') => self.word("null", Value::Null),
            Some(b't') => self.word("true", Value::Bool(true)),
            Some(b'f') => self.word("false", Value::Bool(false)),
            Some(b'0'..=b'9') => {
                let mut n: u64 = 0;
                while let Some(d @ b'0'..=b'9') = self.peek() {
                    n = n
                        .checked_mul(10)
                        .and_then(|n| n.checked_add(u64::from(d - b'0')))
                        .ok_or_else(|| self.error("number too large"))?;
                    self.at += 1;
                }
                Ok(Value::Num(n))
            }
            Some(b'"') => {
                self.at += 1;
                let mut out = String::new();
                loop {
                    let start = self.at;
                    while !matches!(self.peek(), None | Some(b'"' | b'\\')) {
                        self.at += 1;
                    }
                    out.push_str(
                        std::str::from_utf8(&self.s[start..self.at])
                            .map_err(|_| self.error("string is not UTF-8"))?,
                    );
                    match self.peek() {
                        Some(b'"') => {
                            self.at += 1;
                            return Ok(Value::Str(out));
                        }
                        Some(b'\\') => {
                            self.at += 1;
                            let c = self.escape()?;
                            out.push(c);
                        }
                        _ => return Err(self.error("unterminated string")),
                    }
                }
            }
            _ => Err(self.error("expected a value")),
        }
    }

    fn escape(&mut self) -> Result<char, String> {
        let c = self
            .peek()
            .ok_or_else(|| self.error("unterminated escape"))?;
        self.at += 1;
        Ok(match c {
            b'"' => '"',
            b'\\' => '\\',
            b'/' => '/',
            b'b' => '\u{8}',
            b'f' => '\u{c}',
            b'n' => '\n',
            b'r' => '\r',
            b't' => '\t',
            b'u' => {
                let hi = self.hex4()?;
                if (0xD800..0xDC00).contains(&hi) {
                    if !(self.eat(b'\\') && self.eat(b'u')) {
                        return Err(self.error("lone surrogate"));
                    }
                    let lo = self.hex4()?;
                    if !(0xDC00..0xE000).contains(&lo) {
                        return Err(self.error("bad surrogate pair"));
                    }
                    let c = 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
                    char::from_u32(c).ok_or_else(|| self.error("bad code point"))?
                } else {
                    char::from_u32(hi).ok_or_else(|| self.error("lone surrogate"))?
                }
            }
            _ => return Err(self.error("unknown escape")),
        })
    }

    fn hex4(&mut self) -> Result<u32, String> {
        let digits = self
            .s
            .get(self.at..self.at + 4)
            .and_then(|d| std::str::from_utf8(d).ok())
            .and_then(|d| u32::from_str_radix(d, 16).ok())
            .ok_or_else(|| self.error("bad \\u escape"))?;
        self.at += 4;
        Ok(digits)
    }
}
