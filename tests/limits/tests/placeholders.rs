// 100,000 placeholders in one format string: named fields in several
// forms with an explicit named argument among them, and a tuple struct's
// fields by position.
include!(concat!(env!("OUT_DIR"), "/placeholders.rs"));

fn same(what: &str, shown: &str, want: &str) {
    assert_eq!(shown.len(), want.len(), "{what}: length");
    if let Some(at) = shown.bytes().zip(want.bytes()).position(|(a, b)| a != b) {
        let (from, to) = (at.saturating_sub(40), (at + 40).min(want.len()));
        let window = |s: &str| String::from_utf8_lossy(&s.as_bytes()[from..to]).into_owned();
        panic!("{what}: differs at byte {at}: {:?} instead of {:?}", window(shown), window(want));
    }
}

#[test]
fn named_placeholders_display_every_one() {
    let shown = named().to_string();
    assert!(shown.starts_with("42,\"ok\",       7,+5,0x2a,ok    ,84,  7  ,42,"), "{:?}", &shown[..80]);
    same("named", &shown, include_str!(concat!(env!("OUT_DIR"), "/placeholders_named.txt")));
}

#[test]
fn positional_placeholders_display_every_one() {
    let shown = tuple().to_string();
    assert!(shown.starts_with("9 \"two\"     9 two 9 "), "{:?}", &shown[..40]);
    same("tuple", &shown, include_str!(concat!(env!("OUT_DIR"), "/placeholders_tuple.txt")));
}
