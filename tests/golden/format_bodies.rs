// Display bodies of the format-string shorthand: named and positional
// references, format specs choosing the inferred trait bound, raw
// identifiers, explicit arguments that shadow a field, field shorthand in
// the arguments, escaped braces, an enum-level message, a field shown with
// `{:?}` before it is shown with `{}`, and `{_0}` naming field 0.
#[derive(Error, Debug)]
#[error("{name} failed")]
pub struct Named {
    name: String,
}

#[derive(Error, Debug)]
#[error("code {0:?}, flags {1:#010x}, {2}")]
pub struct Positional(u8, u32, String);

#[derive(Error, Debug)]
#[error("{x:e} vs {y:E}, {x}")]
pub struct Exp<T, U> {
    x: T,
    y: U,
}

#[derive(Error, Debug)]
#[error("{path:?}: cannot read {path}")]
pub struct DebugFirst {
    path: PathBuf,
}

#[derive(Error, Debug)]
#[error("{_0} = {0:?}")]
pub struct Underscore(u8);

#[derive(Error, Debug)]
#[error(r"{r#type} and {r#type:?}")]
pub struct Raw {
    r#type: u8,
}

#[derive(Error, Debug)]
#[error("{len} items, max {max}, first {}", .items[0], len = self.items.len() - *.len)]
pub struct Shadow {
    items: Vec<u8>,
    len: usize,
    max: usize,
}

#[derive(Error, Debug)]
#[error("{{{0}}} {{}} {{0}}", )]
pub struct Escaped(i32);

#[derive(Error, Debug)]
#[error("{}: {first}", .0.1, first = .0.0)]
pub struct Nested((u8, u8));

#[derive(Error, Debug)]
#[error("variant {kind:?}")]
pub enum Shared<K> {
    A { kind: K },
    B { kind: &'static str, extra: u8 },
    #[error("own {0}")]
    C(K),
}
