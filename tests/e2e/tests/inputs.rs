//! Inputs the compiler accepts that the derive must read as well: constants
//! that macro fragments hand over in invisible groups, discriminants written
//! as any expression, and field names outside ASCII.
#![deny(warnings)]
#![allow(dead_code)]

use std::fmt::Debug;

use flubbox::Error;

#[derive(Debug, Default)]
pub struct W<const N: usize>;

impl<const N: usize> W<N> {
    fn n(&self) -> usize {
        N
    }
}

pub trait Tr<A, B> {
    const C: u8;
}

impl Tr<u8, u8> for u8 {
    const C: u8 = 4;
}

// `$lit:literal`, `$neg:literal` (a negative number), `$block:expr` and
// `$path:expr` arrive as invisible groups, in generic arguments and in the
// defaults of const parameters (the compiler takes an expression there only
// when it is a literal, a block or a path); `$ty:ty` too, around a type.
macro_rules! fragments {
    ($lit:literal, $neg:literal, $block:expr, $path:expr, $ty:ty) => {
        #[derive(Error, Debug)]
        #[error("{} {} {} {inner:?}", by_literal.n(), by_path.n(), by_block.n())]
        pub struct Sized<T: Debug, const N: usize = $lit, const M: i32 = $neg, const K: usize = $path> {
            by_literal: W<$lit>,
            by_path: W<$path>,
            by_block: W<$block>,
            inner: Option<$ty>,
            generic: [T; N],
        }

        #[derive(Error, Debug)]
        pub enum Either<const N: usize = $block> {
            #[error("left {}", .0.n())]
            Left(W<$lit>),
            #[error("right {}", .0.n())]
            Right(W<N>),
        }
    };
}

pub const SEVEN: usize = 7;

fragments!(3, -1, { 5 * 2 }, SEVEN, Vec<u8>);

#[derive(Error, Debug)]
#[repr(u8)]
pub enum Coded {
    #[error("qualified")]
    Qualified = <u8 as Tr<u8, u8>>::C,
    #[error("call")]
    Call = std::mem::size_of::<(u8, u16)>() as u8 + 10,
    #[error("block")]
    Block = {
        let x = 2;
        x * 10
    },
    #[error("next")]
    Next,
}

#[derive(Error, Debug)]
#[error("file too large: {größe} bytes")]
pub struct TooLarge {
    größe: u64,
}

// The field's type gets its inferred bound: without `T: Display` on the
// impl, it would not compile.
#[derive(Error, Debug)]
#[error("{ñ} and {über:?}")]
pub struct Named<T, U> {
    ñ: T,
    über: U,
}

#[test]
fn constants_from_macro_fragments() {
    let s: Sized<u8> = Sized {
        by_literal: W,
        by_path: W,
        by_block: W,
        inner: Some(vec![1]),
        generic: [0; 3],
    };
    assert_eq!(s.to_string(), "3 7 10 Some([1])");
    let left: Either = Either::Left(W);
    let right: Either = Either::Right(W);
    assert_eq!(left.to_string(), "left 3");
    assert_eq!(right.to_string(), "right 10");
}

#[test]
fn discriminants_are_any_expression() {
    assert_eq!(Coded::Qualified as u8, 4);
    assert_eq!(Coded::Call as u8, 14);
    assert_eq!(Coded::Block as u8, 20);
    assert_eq!(Coded::Next as u8, 21);
    assert_eq!(Coded::Call.to_string(), "call");
}

#[test]
fn field_names_outside_ascii() {
    assert_eq!(TooLarge { größe: 4096 }.to_string(), "file too large: 4096 bytes");
    assert_eq!(Named { ñ: 5, über: "x" }.to_string(), "5 and \"x\"");
}
