//! The string helpers of the build script, written as plain loops over
//! bytes: std's generic searchers and splitters are compiled anew for
//! their types, which costs the script's compile more than these loops do
//! (docs/PERFORMANCE.md has the figure).

/// Whether `text` holds `part` (without the generic searchers of `str`).
pub fn contains(text: &str, part: &str) -> bool {
    find(text.as_bytes(), part.as_bytes()).is_some()
}

/// Where `part` first starts in `text`.
pub fn find(text: &[u8], part: &[u8]) -> Option<usize> {
    let first = match part.first() {
        Some(&b) => b,
        None => return Some(0),
    };
    let mut at = 0;
    while at + part.len() <= text.len() {
        if text[at] == first && &text[at..at + part.len()] == part {
            return Some(at);
        }
        at += 1;
    }
    None
}

/// Whether `word` is one of `words`.
pub fn is_one_of(word: &str, words: &[&str]) -> bool {
    for w in words {
        if word == *w {
            return true;
        }
    }
    false
}

/// The pieces, one after another.
pub fn concat(pieces: &[&str]) -> String {
    let mut out = String::new();
    for piece in pieces {
        out.push_str(piece);
    }
    out
}

/// `text` without the whitespace it starts or ends with.
pub fn trim(text: &str) -> &str {
    let mut start = text.len();
    let mut end = 0;
    let mut at = 0;
    for c in text.chars() {
        let next = at + c.len_utf8();
        if !c.is_whitespace() {
            if start > at {
                start = at;
            }
            end = next;
        }
        at = next;
    }
    if start < end {
        &text[start..end]
    } else {
        ""
    }
}

/// The first word of `text` (words are split on whitespace), and the text
/// after it.
pub fn next_word(text: &str) -> (&str, &str) {
    let mut start = None;
    let mut at = 0;
    for c in text.chars() {
        let space = c.is_whitespace();
        match start {
            None if !space => start = Some(at),
            Some(start) if space => return (&text[start..at], &text[at..]),
            _ => {}
        }
        at += c.len_utf8();
    }
    match start {
        Some(start) => (&text[start..], ""),
        None => ("", ""),
    }
}

/// Appends the words of `text` to `out`.
pub fn push_words(out: &mut Vec<String>, text: &str) {
    let mut rest = text;
    loop {
        let (word, after) = next_word(rest);
        if word.is_empty() {
            return;
        }
        out.push(word.to_owned());
        rest = after;
    }
}

/// The first line of `text`, without its `\n` or `\r\n`, and the text
/// after it (as `str::lines` splits, without its generic searcher).
pub fn next_line(text: &str) -> (&str, &str) {
    let bytes = text.as_bytes();
    let mut end = 0;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    if end == bytes.len() {
        return (text, "");
    }
    let rest = &text[end + 1..];
    if end > 0 && bytes[end - 1] == b'\r' {
        end -= 1;
    }
    (&text[..end], rest)
}

/// The first line of `text` that is not blank, trimmed.
#[cfg(any(windows, test, flubbox_every_host))]
pub fn first_line(text: &str) -> &str {
    let mut rest = text;
    while !rest.is_empty() {
        let (line, after) = next_line(rest);
        if !trim(line).is_empty() {
            return trim(line);
        }
        rest = after;
    }
    ""
}

/// `path`'s file name, without `.exe`, in lower case.
pub fn stem(path: &str) -> String {
    let bytes = path.as_bytes();
    let mut start = bytes.len();
    while start > 0 && bytes[start - 1] != b'/' && bytes[start - 1] != b'\\' {
        start -= 1;
    }
    let mut name = path[start..].to_ascii_lowercase();
    if name.len() >= 4 && &name.as_bytes()[name.len() - 4..] == b".exe" {
        name.truncate(name.len() - 4);
    }
    name
}

/// The architecture of a target triple: its first part.
pub fn arch(triple: &str) -> &str {
    let bytes = triple.as_bytes();
    let mut end = 0;
    while end < bytes.len() && bytes[end] != b'-' {
        end += 1;
    }
    &triple[..end]
}

pub fn strip_prefix<'a>(text: &'a str, prefix: &str) -> Option<&'a str> {
    if text.len() >= prefix.len() && &text.as_bytes()[..prefix.len()] == prefix.as_bytes() {
        Some(&text[prefix.len()..])
    } else {
        None
    }
}

/// Appends each of `items` to `args`.
pub fn push_all(args: &mut Vec<String>, items: &[&str]) {
    for item in items {
        args.push((*item).to_owned());
    }
}

/// Appends a copy of each of `words` to `args`.
pub fn push_copies(args: &mut Vec<String>, words: &[String]) {
    for word in words {
        args.push(word.clone());
    }
}

/// A copy of `words` (without the generic `Vec::clone`).
pub fn copy(words: &[String]) -> Vec<String> {
    let mut out = Vec::new();
    push_copies(&mut out, words);
    out
}
