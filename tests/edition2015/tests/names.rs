//! Names that are keywords only from the 2018 edition on, as fields,
//! variants and types, named in format strings too.
#![deny(warnings)]
#![allow(non_camel_case_types)]

extern crate flubbox;

use flubbox::Error;

#[derive(Error, Debug)]
#[error("{dyn} {async:?} {try}")]
pub struct Fields {
    dyn: u8,
    async: u8,
    try: u8,
    await: u8,
}

// The same names as field shorthand in the arguments, also in an item that
// a macro writes.
macro_rules! shorthand {
    ($name:ident) => {
        #[derive(Error, Debug)]
        #[error("{} {} {} {}", .async, .await + 1, .dyn, .try)]
        pub struct $name {
            async: u8,
            await: u8,
            dyn: &'static str,
            try: bool,
        }
    };
}

shorthand!(Shorthand);

#[derive(Error, Debug)]
pub enum dyn {
    #[error("try {0}")]
    try(u8),
    #[error("async")]
    async,
}

#[test]
fn names_of_the_2015_edition() {
    let f = Fields { dyn: 1, async: 2, try: 3, await: 4 };
    assert_eq!(f.to_string(), "1 2 3");
    assert_eq!(f.await, 4);
    assert_eq!(dyn::try(5).to_string(), "try 5");
    assert_eq!(dyn::async.to_string(), "async");
}

#[test]
fn keywords_of_2018_as_field_shorthand() {
    let s = Shorthand { async: 1, await: 2, dyn: "d", try: true };
    assert_eq!(s.to_string(), "1 3 d true");
}
