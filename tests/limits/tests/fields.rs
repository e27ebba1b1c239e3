// A generic struct of 20,000 named fields: one `#[source]`, a message that
// names a few of them, one of the type parameter's type.
include!(concat!(env!("OUT_DIR"), "/fields.rs"));

use std::error::Error as _;

#[test]
fn a_struct_of_many_fields_displays_the_ones_named() {
    let e = value();
    assert_eq!(e.to_string(), SHOWN);
    let source = e.source().and_then(|s| s.downcast_ref::<Leaf>());
    assert_eq!(source.map(|l| l.0), Some(CAUSE));
}
