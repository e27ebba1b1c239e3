// Pieces that macro_rules! interpolates arrive in invisible groups: a
// forwarded attribute is still recognised, and a forwarded type still
// prints like the same type written out.
use flubbox::Error;

macro_rules! forward_attrs {
    ($(#[$m:meta])*) => {
        #[derive(Error, Debug)]
        #[error("x")]
        pub struct Forwarded {
            $(#[$m])*
            inner: std::io::Error,
        }
    };
}

forward_attrs!(#[from] #[source] #[source]);

macro_rules! forward_type {
    ($t:ty) => {
        #[derive(Error, Debug)]
        pub enum Conversions {
            #[error("a")]
            A(#[from] $t),
            #[error("b")]
            B(#[from] std::io::Error),
        }
    };
}

forward_type!(std::io::Error);
