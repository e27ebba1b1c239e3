//! Writes the large inputs of the tests into `OUT_DIR`: for each case the
//! items (`NAME.rs`, included by `tests/NAME.rs`) and, where a message is
//! too long to spell in a test, the text it must display (`NAME.txt`).
//!
//! The sizes are those below times `FLUBBOX_LIMITS_SCALE` (default 1);
//! the nesting depth is the parser's cap and does not scale.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};

/// Bytes of the format string literal, as written in the source.
const MESSAGE_BYTES: f64 = 1048576.0;
/// Placeholders in one format string (for the named and the tuple struct).
const PLACEHOLDERS: f64 = 100000.0;
/// Variants of the wide enum.
const VARIANTS: f64 = 20000.0;
/// Named fields of the broad struct.
const FIELDS: f64 = 20000.0;
/// Nested types the parser accepts (`FB_MAX_DEPTH` in
/// src/parse/parse_detail.h); one more is refused, as
/// tests/ui/limit_nesting_too_deep.rs checks.
const DEPTH: usize = 1024;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=FLUBBOX_LIMITS_SCALE");
    let scale = match env::var("FLUBBOX_LIMITS_SCALE") {
        Ok(s) => match s.parse::<f64>() {
            Ok(f) if f > 0.0 && f.is_finite() => f,
            _ => panic!("FLUBBOX_LIMITS_SCALE must be a positive number, not {s:?}"),
        },
        Err(_) => 1.0,
    };
    let size = |base: f64, least: usize| ((base * scale).round() as usize).max(least);
    let out = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    message(&out, size(MESSAGE_BYTES, 4096));
    placeholders(&out, size(PLACEHOLDERS, 64));
    variants(&out, size(VARIANTS, 64));
    fields(&out, size(FIELDS, 1024));
    nesting(&out, DEPTH);
}

fn write(dir: &Path, name: &str, text: &str) {
    fs::write(dir.join(name), text).unwrap_or_else(|e| panic!("write {name}: {e}"));
}

/// A format string as written inside the literal of `#[error("...")]`, and
/// what it displays.
#[derive(Default)]
struct Fmt {
    lit: String,
    want: String,
    placeholders: usize,
}

impl Fmt {
    /// Text shown as it is: escaped for the literal, braces doubled.
    fn text(&mut self, s: &str) {
        for c in s.chars() {
            match c {
                '\n' => self.lit.push_str("\\n"),
                '\t' => self.lit.push_str("\\t"),
                '\r' => self.lit.push_str("\\r"),
                '"' => self.lit.push_str("\\\""),
                '\\' => self.lit.push_str("\\\\"),
                '{' => self.lit.push_str("{{"),
                '}' => self.lit.push_str("}}"),
                c => self.lit.push(c),
            }
        }
        self.want.push_str(s);
    }

    /// Literal source that shows as `shown` (an escape the text above does
    /// not write).
    fn raw(&mut self, lit: &str, shown: &str) {
        self.lit.push_str(lit);
        self.want.push_str(shown);
    }

    fn arg(&mut self, placeholder: &str, shown: &str) {
        self.raw(placeholder, shown);
        self.placeholders += 1;
    }
}

fn message(out: &Path, bytes: usize) {
    let (name, code) = ("flub", 4242u32);
    let mut f = Fmt::default();
    f.arg("{}", &name.len().to_string());
    f.text(" leads; then the chunks.\n");
    let mut k = 0usize;
    while f.lit.len() < bytes {
        f.text(&format!(
            "chunk {k}: ordinary text, a tab\there, \"quoted\", a backslash \\ and {{braces}} {{}} "
        ));
        f.arg("{name}", name);
        f.text(" owes ");
        f.arg("{code:>8}", &format!("{code:>8}"));
        f.text(" {");
        f.arg("{code:#x}", &format!("{code:#x}"));
        f.text("}\n");
        if (k & 15) == 0 {
            f.raw("\\u{e9}\\x41\\r\\\n        \\'", "\u{e9}A\r'");
        }
        k += 1;
    }
    f.text("the end");
    let rs = format!(
        "/// A message of {len} bytes in its literal, {n} placeholders.\n\
         #[derive(flubbox::Error)]\n\
         #[error(\"{lit}\", .name.len())]\n\
         pub struct BigMessage {{ pub name: String, pub code: u32 }}\n\n\
         impl core::fmt::Debug for BigMessage {{\n    \
             fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {{ f.write_str(\"BigMessage\") }}\n\
         }}\n\n\
         pub fn value() -> BigMessage {{ BigMessage {{ name: {name:?}.to_string(), code: {code} }} }}\n",
        len = f.lit.len(),
        n = f.placeholders,
        lit = f.lit,
    );
    write(out, "message.rs", &rs);
    write(out, "message.txt", &f.want);
}

fn placeholders(out: &Path, n: usize) {
    // Named fields, with an explicit named argument among them.
    let (alpha, beta, gamma, delta) = (42u32, "ok", 7u64, 5i32);
    let forms: [(&str, String); 8] = [
        ("{alpha}", format!("{alpha}")),
        ("{beta:?}", format!("{beta:?}")),
        ("{gamma:>8}", format!("{gamma:>8}")),
        ("{delta:+}", format!("{delta:+}")),
        ("{alpha:#x}", format!("{alpha:#x}")),
        ("{beta:<6}", format!("{beta:<6}")),
        ("{extra}", format!("{}", alpha * 2)),
        ("{gamma:^5}", format!("{gamma:^5}")),
    ];
    let mut named = Fmt::default();
    for i in 0..n {
        let (p, shown) = &forms[i % forms.len()];
        named.arg(p, shown);
        named.text(if i % 100 == 99 { "{}\n" } else { "," });
    }
    // A tuple struct, by position.
    let (zero, one) = (9u32, "two");
    let forms: [(&str, String); 4] = [
        ("{0}", format!("{zero}")),
        ("{1:?}", format!("{one:?}")),
        ("{0:>5}", format!("{zero:>5}")),
        ("{1}", one.to_string()),
    ];
    let mut tuple = Fmt::default();
    for i in 0..n {
        let (p, shown) = &forms[i % forms.len()];
        tuple.arg(p, shown);
        tuple.text(" ");
    }
    let rs = format!(
        "#[derive(flubbox::Error)]\n\
         #[error(\"{named}\", extra = .alpha * 2)]\n\
         pub struct Many {{ pub alpha: u32, pub beta: &'static str, pub gamma: u64, pub delta: i32 }}\n\n\
         #[derive(flubbox::Error)]\n\
         #[error(\"{tuple}\")]\n\
         pub struct ManyTuple(pub u32, pub &'static str);\n\n\
         impl core::fmt::Debug for Many {{\n    \
             fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {{ f.write_str(\"Many\") }}\n\
         }}\n\n\
         impl core::fmt::Debug for ManyTuple {{\n    \
             fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {{ f.write_str(\"ManyTuple\") }}\n\
         }}\n\n\
         pub fn named() -> Many {{ Many {{ alpha: {alpha}, beta: {beta:?}, gamma: {gamma}, delta: {delta} }} }}\n\
         pub fn tuple() -> ManyTuple {{ ManyTuple({zero}, {one:?}) }}\n",
        named = named.lit,
        tuple = tuple.lit,
    );
    write(out, "placeholders.rs", &rs);
    write(out, "placeholders_named.txt", &named.want);
    write(out, "placeholders_tuple.txt", &tuple.want);
}

/// Source types with distinct names for the `#[from]` variants, and the
/// leaf error the others hold as their source.
const SOURCES: usize = 8;

fn variants(out: &Path, n: usize) {
    let mut rs = String::new();
    rs.push_str(
        "#[derive(flubbox::Error, Debug)]\n#[error(\"leaf {0}\")]\npub struct Leaf(pub u32);\n\n",
    );
    for j in 0..SOURCES {
        writeln!(
            rs,
            "#[derive(flubbox::Error, Debug)]\n#[error(\"src {j} {{0}}\")]\npub struct Src{j}(pub u32);\n"
        )
        .unwrap();
    }
    // Each variant: its declaration, the expression of a value, what the
    // value displays and what its source displays.
    let mut samples = String::new();
    // Eight variants in a row, one of each shape, every `step` variants.
    let step = (n / 64).max(8);
    let mut decl = String::new();
    for i in 0..n {
        let sampled = i <= SOURCES || i % step < 8 || i + SOURCES >= n;
        let (d, value, shown, source): (String, String, String, Option<String>) = if i < SOURCES {
            (
                format!("#[error(\"from {i}: {{0}}\")] From{i}(#[from] Src{i})"),
                format!("Wide::from(Src{i}({i}))"),
                format!("from {i}: src {i} {i}"),
                Some(format!("src {i} {i}")),
            )
        } else if i == SOURCES {
            (
                format!("#[error(transparent)] Transparent{i}(Leaf)"),
                format!("Wide::Transparent{i}(Leaf({i}))"),
                format!("leaf {i}"),
                None,
            )
        } else {
            match i % 8 {
                0 => (
                    format!("#[error(\"unit {i}\")] V{i}"),
                    format!("Wide::V{i}"),
                    format!("unit {i}"),
                    None,
                ),
                1 => (
                    format!("#[error(\"tuple {i}: {{0}}\")] V{i}(u32)"),
                    format!("Wide::V{i}({i})"),
                    format!("tuple {i}: {i}"),
                    None,
                ),
                2 => (
                    format!("#[error(\"named {i}: {{name}} #{{code:>6}}\")] V{i} {{ code: u32, name: String }}"),
                    format!("Wide::V{i} {{ code: {i}, name: \"n{i}\".to_string() }}"),
                    format!("named {i}: n{i} #{i:>6}"),
                    None,
                ),
                3 => (
                    format!("#[error(\"sourced {i} ({{1}})\")] V{i}(#[source] Leaf, u32)"),
                    format!("Wide::V{i}(Leaf({i}), {})", i + 1),
                    format!("sourced {i} ({})", i + 1),
                    Some(format!("leaf {i}")),
                ),
                4 => (
                    format!("#[error(\"implicit source {i}: {{source}}\")] V{i} {{ source: Leaf }}"),
                    format!("Wide::V{i} {{ source: Leaf({i}) }}"),
                    format!("implicit source {i}: leaf {i}"),
                    Some(format!("leaf {i}")),
                ),
                5 => (
                    format!("#[error(\"{{1:?}} before {{0:#x}}\")] V{i}(u32, i64)"),
                    format!("Wide::V{i}({i}, -{i})"),
                    format!("-{i} before {i:#x}"),
                    None,
                ),
                6 => (
                    format!("#[error(\"own field f{i}={{f{i}}}\")] V{i} {{ f{i}: u8 }}"),
                    format!("Wide::V{i} {{ f{i}: {} }}", i % 256),
                    format!("own field f{i}={}", i % 256),
                    None,
                ),
                _ => (
                    format!("#[error(\"unit {{{{{i}}}}}\")] V{i}"),
                    format!("Wide::V{i}"),
                    format!("unit {{{i}}}"),
                    None,
                ),
            }
        };
        writeln!(decl, "    {d},").unwrap();
        if sampled {
            writeln!(samples, "        ({value}, {shown:?}, {source:?}),").unwrap();
        }
    }
    write!(
        rs,
        "/// {n} variants.\n#[derive(flubbox::Error)]\npub enum Wide {{\n{decl}}}\n\n\
         impl core::fmt::Debug for Wide {{\n    \
             fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {{ f.write_str(\"Wide\") }}\n\
         }}\n\n\
         pub const VARIANTS: usize = {n};\n\
         /// Values of some variants: what each displays, and what its source displays.\n\
         pub fn samples() -> Vec<(Wide, &'static str, Option<&'static str>)> {{\n    vec![\n{samples}    ]\n}}\n"
    )
    .unwrap();
    write(out, "variants.rs", &rs);
}

fn fields(out: &Path, n: usize) {
    // Every 1000th field from the 500th has the type parameter's type; the
    // message shows the first of them, which needs `T: Display`.
    let generic = |i: usize| i % 1000 == 500;
    let cause = n / 2;
    let (mid, last) = (n / 3, n - 1);
    let mut decl = String::new();
    let mut init = String::new();
    for i in 0..n {
        if i == cause {
            decl.push_str("    #[source]\n    pub cause: Leaf,\n");
            writeln!(init, "        cause: Leaf({i}),").unwrap();
        } else if generic(i) {
            writeln!(decl, "    pub f{i}: T,").unwrap();
            writeln!(init, "        f{i}: \"t{i}\".to_string(),").unwrap();
        } else {
            writeln!(decl, "    pub f{i}: u32,").unwrap();
            writeln!(init, "        f{i}: {i},").unwrap();
        }
    }
    let shown = format!("broad 0 {mid:?} {last:>6} t500 via leaf {cause}");
    let rs = format!(
        "#[derive(flubbox::Error, Debug)]\n#[error(\"leaf {{0}}\")]\npub struct Leaf(pub u32);\n\n\
         /// {n} fields.\n#[derive(flubbox::Error)]\n\
         #[error(\"broad {{f0}} {{f{mid}:?}} {{f{last}:>6}} {{f500}} via {{cause}}\")]\n\
         pub struct Broad<T> {{\n{decl}}}\n\n\
         impl<T> core::fmt::Debug for Broad<T> {{\n    \
             fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {{ f.write_str(\"Broad\") }}\n\
         }}\n\n\
         pub const CAUSE: u32 = {cause};\n\
         pub const SHOWN: &str = {shown:?};\n\
         pub fn value() -> Broad<String> {{\n    Broad {{\n{init}    }}\n}}\n"
    );
    write(out, "fields.rs", &rs);
}

fn nesting(out: &Path, depth: usize) {
    let arrays = depth - 1;
    let ty = format!("{}u8{}", "[".repeat(arrays), "; 1]".repeat(arrays));
    let value = format!("{}0{}", "[".repeat(arrays), "]".repeat(arrays));
    let rs = format!(
        "/// {depth} nested types: {arrays} arrays around `u8`.\n\
         #[derive(flubbox::Error)]\n\
         #[error(\"nested {{}}\", self.0.len())]\n\
         pub struct Deepest(pub {ty});\n\n\
         impl core::fmt::Debug for Deepest {{\n    \
             fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {{ f.write_str(\"Deepest\") }}\n\
         }}\n\n\
         pub fn value() -> Deepest {{ Deepest({value}) }}\n"
    );
    write(out, "nesting.rs", &rs);
}
