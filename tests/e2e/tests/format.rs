// Messages produced by the format-string shorthand, compiled by rustc and
// checked at run time.

use flubbox::Error;

fn message(e: &dyn std::error::Error) -> String {
    e.to_string()
}

#[derive(Error, Debug)]
#[error("failed to read {path}: code {code:?}")]
struct Named {
    path: String,
    code: i32,
}

#[derive(Error, Debug)]
#[error("{0} then {1:?} then {0:>4}")]
struct Positional(u8, &'static str);

#[derive(Error, Debug)]
#[error("bytes {0:?}")]
struct DebugOnly(Vec<u8>);

#[derive(Error, Debug)]
#[error("flags {x:#010x} {x:b} {x:o} {x:X}")]
struct Radix {
    x: u32,
}

#[test]
fn named_and_positional_fields() {
    let e = Named { path: "a.txt".into(), code: -2 };
    assert_eq!(message(&e), "failed to read a.txt: code -2");
    assert_eq!(message(&Positional(7, "x")), "7 then \"x\" then    7");
    assert_eq!(message(&DebugOnly(vec![1, 2])), "bytes [1, 2]");
    assert_eq!(message(&Radix { x: 10 }), "flags 0x0000000a 1010 12 A");
}

// No bound is written on T or U: the derive infers `T: LowerExp` and
// `U: Display + Debug` from the format specs, or this would not compile.
#[derive(Error, Debug)]
#[error("{x:e} / {y} / {y:?}")]
struct Generic<T, U> {
    x: T,
    y: U,
}

#[test]
fn generic_fields_get_their_bounds() {
    let e = Generic { x: 1500.0f64, y: "why" };
    assert_eq!(message(&e), "1.5e3 / why / \"why\"");
    let e = Generic { x: 12u8, y: 'c' };
    assert_eq!(message(&e), "1.2e1 / c / 'c'");
}

#[derive(Error, Debug)]
#[error("type {r#type}, again {r#type:?}")]
struct Raw {
    r#type: &'static str,
}

#[test]
fn raw_identifiers() {
    assert_eq!(message(&Raw { r#type: "t" }), "type t, again \"t\"");
}

// `len` is given explicitly, so the field of that name is not used for it;
// `max` still comes from the field.
#[derive(Error, Debug)]
#[error("{len} of {max}", len = self.items.len())]
struct Shadow {
    items: Vec<u8>,
    len: usize,
    max: usize,
}

fn weighted<T: Into<u32> + Copy, const W: u32>(parts: &[T]) -> u32 {
    parts.iter().map(|p| (*p).into() * W).sum()
}

// The commas of the turbofish do not end the explicit argument, so `total`
// is known to be explicit and gets no second argument from the field.
#[derive(Error, Debug)]
#[error("{total} from {count}", total = weighted::<u8, 2>(&self.parts))]
struct Turbofish {
    parts: Vec<u8>,
    count: usize,
    total: u8,
}

#[test]
fn explicit_arguments_shadow_fields() {
    let e = Shadow { items: vec![1, 2, 3], len: 99, max: 10 };
    assert_eq!(message(&e), "3 of 10");
    let e = Turbofish { parts: vec![1, 2], count: 2, total: 0 };
    assert_eq!(message(&e), "6 from 2");
}

#[derive(Error, Debug)]
#[error("{} items, first {}, {n}", .items.len(), .items[0], n = .items.len() * 2)]
struct DotField {
    items: Vec<u8>,
}

#[derive(Error, Debug)]
#[error("{}-{}, inner {}", .0, .1.0, -.1.1)]
struct DotIndex(u8, (i8, i8));

#[derive(Error, Debug)]
#[error("{}", .0.1)]
struct DotNested((u8, u16));

#[test]
fn field_shorthand_in_arguments() {
    assert_eq!(message(&DotField { items: vec![4, 5] }), "2 items, first 4, 4");
    assert_eq!(message(&DotIndex(1, (2, 3))), "1-2, inner -3");
    assert_eq!(message(&DotNested((1, 500))), "500");
}

#[derive(Error, Debug)]
#[error("{{literal}} {{{0}}} {{}} {{0}}")]
struct Escaped(u8);

#[derive(Error, Debug)]
#[error("no braces at all",)]
struct Plain;

const LIMIT: usize = 64;
static UNIT: &str = "bytes";

// A name that is no field refers to whatever it names where the impl
// stands: a constant, a static, a const parameter, the value itself.
#[derive(Error, Debug)]
#[error("over the limit of {LIMIT} {UNIT} by {0}")]
struct OverLimit(usize);

#[derive(Error, Debug)]
#[error("{N} slots, {self:?}")]
struct Slots<const N: usize>;

// A constant the same macro defines, with the message written in the macro
// or passed in.
macro_rules! with_local_const {
    ($name:ident, $passed:ident, $message:literal) => {
        const PAGES: u8 = 3;
        #[derive(Error, Debug)]
        #[error("{PAGES} pages")]
        struct $name;
        #[derive(Error, Debug)]
        #[error($message)]
        struct $passed;
    };
}
with_local_const!(Pages, PassedPages, "{PAGES} pages");

#[test]
fn escapes_plain_text_and_names_in_scope() {
    assert_eq!(message(&Escaped(5)), "{literal} {5} {} {0}");
    assert_eq!(message(&Plain), "no braces at all");
    assert_eq!(message(&OverLimit(3)), "over the limit of 64 bytes by 3");
    assert_eq!(message(&Slots::<4>), "4 slots, Slots");
    assert_eq!(message(&Pages), "3 pages");
    assert_eq!(message(&PassedPages), "3 pages");
}

// One message for the whole enum, expanded against each variant's own
// fields; a variant with its own message keeps it.
#[derive(Error, Debug)]
#[error("{code}: {what:?}")]
enum Shared<W> {
    Io { code: u16, what: W },
    Parse { line: usize, what: &'static str, code: i64 },
    #[error("custom {0} ({what})", what = "none")]
    Custom(u8),
}

#[test]
fn enum_level_message_for_every_variant() {
    let io: Shared<char> = Shared::Io { code: 5, what: 'x' };
    assert_eq!(message(&io), "5: 'x'");
    let parse: Shared<char> = Shared::Parse { line: 1, what: "eof", code: -1 };
    assert_eq!(message(&parse), "-1: \"eof\"");
    assert_eq!(message(&Shared::<char>::Custom(9)), "custom 9 (none)");
}
