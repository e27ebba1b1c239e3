// An enum of 20,000 variants of every shape: unit, tuple and named, with
// explicit and implicit sources, `#[from]` variants of distinct source
// types and a transparent one.
include!(concat!(env!("OUT_DIR"), "/variants.rs"));

use std::error::Error as _;

#[test]
fn every_sampled_variant_displays_its_message_and_source() {
    let samples = samples();
    assert!(samples.len() > 64, "{} samples", samples.len());
    for (value, shown, source) in &samples {
        assert_eq!(value.to_string(), *shown);
        assert_eq!(value.source().map(|s| s.to_string()).as_deref(), *source, "source of {shown:?}");
    }
    let last = format!("{}", VARIANTS - 1);
    assert!(samples.iter().any(|(_, shown, _)| shown.contains(&*last)), "the last variant is sampled");
}

#[test]
fn from_builds_its_own_variant_and_keeps_the_source() {
    assert!(matches!(Wide::from(Src3(30)), Wide::From3(Src3(30))));
    assert!(matches!(Wide::from(Src7(70)), Wide::From7(Src7(70))));
    let e = Wide::from(Src5(1));
    assert!(e.source().and_then(|s| s.downcast_ref::<Src5>()).is_some_and(|s| s.0 == 1));
}
