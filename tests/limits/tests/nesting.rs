// The deepest type nesting the derive accepts: 1024 nested types. One more
// is refused with "nesting too deep" (tests/ui/limit_nesting_too_deep.rs).
#![recursion_limit = "4096"]
#![allow(clippy::type_complexity)]

include!(concat!(env!("OUT_DIR"), "/nesting.rs"));

#[test]
fn deepest_accepted_nesting_expands() {
    assert_eq!(value().to_string(), "nested 1");
}
