//! Item shapes that the compiler accepts and the derive must read: unusual
//! types, generics, where clauses, visibilities and attributes.
#![deny(warnings)]
#![allow(dead_code, unused_parens, clippy::type_complexity)]

use std::error::Error as StdError;
use std::fmt::Debug;

use flubbox::Error;

pub trait Assoc {
    type Item: Debug;
}

impl Assoc for u8 {
    type Item = u16;
}

#[derive(Error, Debug)]
#[error("types")]
#[repr(C)]
pub struct Types<'a, T: ?Sized + Debug + 'a, const N: usize = 3>
where
    T: Send,
    for<'x> &'x T: Debug,
{
    pub(crate) reference: &'a T,
    pub(in crate) pointer: *const u8,
    pub(self) mutable: *mut [u8; N],
    array: [u8; N],
    tuple: (u8, (), (i32,)),
    slice: &'static [&'static str],
    function: fn(u8, &str) -> Result<(), ()>,
    foreign: unsafe extern "C" fn(u8, ...) -> i32,
    higher: for<'b> fn(&'b u8) -> &'b u8,
    object: std::marker::PhantomData<Box<dyn for<'c> Fn(&'c str) -> Option<&'c str> + Send + Sync + 'static>>,
    bare: Box<dyn Debug + Send>,
    qualified: <u8 as Assoc>::Item,
    never: Option<fn() -> !>,
    nested: Vec<Vec<Option<Box<[u8]>>>>,
    parenthesized: Box<(dyn Debug)>,
    raw: r#type::Kind,
    r#match: u8,
}

pub mod r#type {
    #[derive(Debug)]
    pub struct Kind;
}

#[derive(Error, Debug)]
#[repr(u8)]
pub enum Discriminated<T>
where
    T: Debug,
{
    #[error("first {0:?}")]
    First(T) = 1,
    #[error("second {value}")]
    Second { value: u8 } = 2 + 3,
    /// Documented.
    #[error("third")]
    Third = 7,
}

#[derive(Error, Debug)]
#[error("tuple {0} {1:?}")]
pub struct Tuple(pub u8, pub(crate) &'static str);

#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

#[derive(Error, Debug)]
#[error("where")]
pub struct TupleWhere<T>(T)
where
    T: Debug;

#[test]
fn unusual_shapes_expand() {
    assert_eq!(Discriminated::<u8>::First(4).to_string(), "first 4");
    assert_eq!(Discriminated::<u8>::Second { value: 9 }.to_string(), "second 9");
    assert_eq!(Tuple(1, "x").to_string(), "tuple 1 \"x\"");
    assert_eq!(Unit.to_string(), "unit");
    assert_eq!(TupleWhere(5u8).to_string(), "where");
    let e: &dyn StdError = &Unit;
    assert!(e.source().is_none());
}
