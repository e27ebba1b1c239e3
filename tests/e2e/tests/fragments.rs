//! Items that `macro_rules!` writes from fragments: the compiler hands each
//! `$lt:lifetime` and `$t:ty` over in an invisible group, and the derive must
//! read the item as it reads the same item written out.
#![deny(warnings)]

use std::borrow::Cow;
use std::error::Error as StdError;
use std::fmt::Debug;
use std::marker::PhantomData;
use std::path::PathBuf;

use flubbox::Error;

#[derive(Error, Debug, PartialEq)]
#[error("leaf")]
pub struct Leaf;

// Lifetimes as parameters, in bounds and where clauses, behind `&`, in
// `for<..>` and as arguments.
macro_rules! borrowed {
    ($lt:lifetime, $b:lifetime, $hr:lifetime) => {
        #[derive(Error, Debug)]
        #[error("x {name} {cow}")]
        pub struct Borrowed<$lt, $b: $lt, T: Debug + $lt>
        where
            $b: $lt,
        {
            name: &$lt str,
            cow: Cow<$lt, str>,
            b: PhantomData<&$b ()>,
            f: PhantomData<for<$hr> fn(&$hr u8)>,
            t: PhantomData<&$lt (dyn Debug + $lt)>,
            v: PhantomData<T>,
        }

        #[derive(Error, Debug)]
        pub enum BorrowedEnum<$lt> {
            #[error("name {0}")]
            Name(&$lt str),
            #[error(transparent)]
            Source(&'static (dyn StdError + Send + Sync + 'static)),
        }
    };
}

borrowed!('a, 'b, 'h);

// Types as fragments: an `Option` source and from field, a type parameter
// shown in the message, and a transparent generic field. (A backtrace's
// type as a fragment: codegen_backtrace.rs, as `provide` is unstable.)
macro_rules! typed {
    ($opt:ty, $param:ty) => {
        #[derive(Error, Debug)]
        #[error("optional")]
        pub struct OptionalSource {
            #[source]
            cause: $opt,
        }

        #[derive(Error, Debug)]
        #[error("from optional")]
        pub struct FromOptional(#[from] $opt);

        #[derive(Error, Debug)]
        #[error("shown {0}")]
        pub struct Shown<T>($param);

        #[derive(Error, Debug)]
        pub enum Forwarded<T> {
            #[error(transparent)]
            Inner($param),
        }
    };
}

typed!(Option<Leaf>, T);

#[test]
fn lifetimes_from_fragments() {
    let b = Borrowed::<u8> {
        name: "n",
        cow: Cow::Borrowed("c"),
        b: PhantomData,
        f: PhantomData,
        t: PhantomData,
        v: PhantomData,
    };
    assert_eq!(b.to_string(), "x n c");
    assert_eq!(BorrowedEnum::Name("v").to_string(), "name v");
}

#[test]
fn types_from_fragments_are_read_through() {
    let none = OptionalSource { cause: None };
    assert!(none.source().is_none());
    let some = OptionalSource { cause: Some(Leaf) };
    assert_eq!(some.source().unwrap().to_string(), "leaf");

    let from: FromOptional = Leaf.into();
    assert_eq!(from.0, Some(Leaf));
    assert_eq!(from.source().unwrap().to_string(), "leaf");

    assert_eq!(Shown(7).to_string(), "shown 7");
    let forwarded = Forwarded::Inner(Leaf);
    assert_eq!(forwarded.to_string(), "leaf");
}

// `{_0}` names the binding of field 0, as `{0}` does.
macro_rules! positional {
    ($name:ident) => {
        #[derive(Error, Debug)]
        #[error("{_0} and {_1:?}")]
        pub struct $name(u8, &'static str);
    };
}

positional!(Positional);

#[derive(Error, Debug)]
#[error("{_0}")]
pub struct Written(u8);

#[test]
fn underscore_index_names_the_binding() {
    assert_eq!(Positional(1, "b").to_string(), "1 and \"b\"");
    assert_eq!(Written(2).to_string(), "2");
}

// A field shown with `{}` anywhere in the string is shown as a display,
// whichever of its references comes first; other types print as before.
macro_rules! shown_after_debug {
    ($path:ty, $num:ty) => {
        #[derive(Error, Debug)]
        #[error("{p:?}: cannot read {p}")]
        pub struct Unreadable {
            p: $path,
        }

        #[derive(Error, Debug)]
        #[error("{n:#x} {n:?} {n:>4} {n}")]
        pub struct Number {
            n: $num,
        }
    };
}

shown_after_debug!(PathBuf, u32);

#[test]
fn debug_before_display_of_one_field() {
    let u = Unreadable { p: PathBuf::from("/tmp/x") };
    assert_eq!(u.to_string(), "\"/tmp/x\": cannot read /tmp/x");
    assert_eq!(Number { n: 31 }.to_string(), "0x1f 31   31 31");
}
