// A source whose type or lifetime a macro hands over is refused as the same
// source written out: a reference that is not 'static.
use flubbox::Error;

macro_rules! borrowed_source {
    ($name:ident, $t:ty) => {
        #[derive(Error, Debug)]
        #[error("x")]
        pub struct $name<'a> {
            #[source]
            cause: $t,
            marker: std::marker::PhantomData<&'a ()>,
        }
    };
    ($name:ident, lifetime $lt:lifetime) => {
        #[derive(Error, Debug)]
        #[error("x")]
        pub struct $name<$lt> {
            #[source]
            cause: &$lt str,
        }
    };
}

borrowed_source!(ByType, &'a str);
borrowed_source!(ByLifetime, lifetime 'a);
borrowed_source!(Static, &'static (dyn std::error::Error + 'static));
