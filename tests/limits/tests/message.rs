// A format string of about 1 MB: text with every kind of escape, doubled
// braces and placeholders of several forms.
include!(concat!(env!("OUT_DIR"), "/message.rs"));

const WANT: &str = include_str!(concat!(env!("OUT_DIR"), "/message.txt"));

#[test]
fn a_megabyte_format_string_displays_whole() {
    let shown = value().to_string();
    assert!(shown.starts_with("4 leads; then the chunks.\nchunk 0: ordinary text, a tab\there, \"quoted\", a backslash \\ and {braces} {} flub owes     4242 {0x1092}\n\u{e9}A\r'chunk 1: "), "{:?}", &shown[..200]);
    assert!(shown.ends_with("}\nthe end"), "{:?}", &shown[shown.len() - 100..]);
    same(&shown, WANT);
}

// Equal, or a panic that shows a short window where they differ.
fn same(shown: &str, want: &str) {
    assert_eq!(shown.len(), want.len(), "length");
    if let Some(at) = shown.bytes().zip(want.bytes()).position(|(a, b)| a != b) {
        let (from, to) = (at.saturating_sub(40), (at + 40).min(want.len()));
        let window = |s: &str| String::from_utf8_lossy(&s.as_bytes()[from..to]).into_owned();
        panic!("differs at byte {at}: {:?} instead of {:?}", window(shown), window(want));
    }
}
