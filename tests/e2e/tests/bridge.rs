//! Tokens survive the trip from the compiler through the engine and back:
//! raw identifiers, lifetimes, every literal kind, joint punctuation, and
//! the invisible groups that macro_rules! wraps around interpolated pieces.

use flubbox::Error;

#[derive(Error, Debug)]
#[error("{} {} {:?} {} {} {:?} {}", 'c', b'b', b"bs", 1.5e3f64, 0x1f_u8, r#"r"aw"#, -7i8)]
struct Literals;

#[derive(Error, Debug)]
#[error("{r#type} {}", .r#type.len() + self::offset())]
struct Raw<'a> {
    r#type: &'a str,
}

fn offset() -> usize {
    100
}

macro_rules! wrapped {
    ($name:ident, $ty:ty, $fmt:literal, $extra:expr, $disc:expr) => {
        #[derive(Error, Debug)]
        #[error($fmt, $extra)]
        struct $name(Vec<$ty>);

        #[derive(Error, Debug)]
        #[repr(i8)]
        enum Discriminants {
            #[error("low")]
            Low = $disc,
            #[error("high {}", Discriminants::High as i8)]
            High = 9,
        }
    };
}

wrapped!(Wrapped, Option<u8>, "{0:?} and {}", -(2 + 3), -1);

#[test]
fn literals_come_back_unchanged() {
    assert_eq!(Literals.to_string(), r#"c 98 [98, 115] 1500 31 "r\"aw" -7"#);
}

#[test]
fn raw_identifiers_and_lifetimes() {
    let text = String::from("abc");
    assert_eq!(Raw { r#type: &text }.to_string(), "abc 103");
}

#[test]
fn interpolated_pieces_in_invisible_groups() {
    assert_eq!(
        Wrapped(vec![Some(1), None]).to_string(),
        "[Some(1), None] and -5"
    );
    assert_eq!(Discriminants::Low as i8, -1);
    assert_eq!(Discriminants::Low.to_string(), "low");
    assert_eq!(Discriminants::High.to_string(), "high 9");
}

pub mod inner {
    #[derive(Debug)]
    pub struct Code(pub u16);

    #[macro_export]
    macro_rules! crate_paths {
        () => {
            #[derive(flubbox::Error, Debug)]
            #[error("code {}", .code.0)]
            pub struct CratePath {
                pub code: $crate::inner::Code,
            }
        };
    }
}

crate_paths!();

#[test]
fn dollar_crate_paths() {
    let e = CratePath {
        code: inner::Code(404),
    };
    assert_eq!(e.to_string(), "code 404");
}
