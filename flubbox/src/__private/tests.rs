//! Calls of the shapes of the generated code: `source()` bodies,
//! transparent forwarding, display arguments and provide forwarding.

use super::{AsDisplay as _, AsDynError as _};
use std::borrow::Cow;
use std::error::Error;
use std::fmt;
use std::panic::{RefUnwindSafe, UnwindSafe};
use std::path::{Path, PathBuf};
use std::rc::Rc;
use std::sync::Arc;

#[derive(Debug)]
struct Leaf(&'static str);

impl fmt::Display for Leaf {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl Error for Leaf {}

// No error itself, but a pointer to one, as type-erased report types
// are.
#[derive(Debug)]
struct Report(Box<dyn Error + Send + Sync>);

impl fmt::Display for Report {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        fmt::Display::fmt(&self.0, f)
    }
}

impl std::ops::Deref for Report {
    type Target = dyn Error + Send + Sync + 'static;
    fn deref(&self) -> &Self::Target {
        &*self.0
    }
}

// A smart pointer of the user's own to a sized error.
struct Shared<E>(Rc<E>);

impl<E> std::ops::Deref for Shared<E> {
    type Target = E;
    fn deref(&self) -> &E {
        &self.0
    }
}

// An error that borrows, so it is not 'static.
#[derive(Debug)]
struct Borrowed<'a> {
    text: &'a str,
    inner: Leaf,
}

impl fmt::Display for Borrowed<'_> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(self.text)
    }
}

impl Error for Borrowed<'_> {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        Some(self.inner.as_dyn_error())
    }
}

fn text(e: Option<&(dyn Error + 'static)>) -> Option<String> {
    e.map(ToString::to_string)
}

// The helpers return `Option` and take `&Box<..>` as the generated
// `source()` bodies do.
#[test]
#[allow(clippy::unnecessary_wraps, clippy::borrowed_box)]
fn sources_of_every_admitted_shape() {
    struct Fields {
        sized: Leaf,
        boxed: Box<dyn Error + Send + Sync>,
        boxed_sized: Box<Leaf>,
        shared: Arc<dyn Error + Send + Sync>,
        counted: Rc<Leaf>,
        counted_dyn: Rc<dyn Error>,
        borrowed: &'static (dyn Error + Sync),
        optional: Option<Box<dyn Error>>,
        missing: Option<Leaf>,
        report: Report,
        pointer: Shared<Leaf>,
        optional_report: Option<Report>,
    }
    // `self.$src.as_dyn_error()` and `self.$src.as_ref()?.as_dyn_error()`.
    fn sized(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.sized.as_dyn_error())
    }
    fn boxed(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.boxed.as_dyn_error())
    }
    fn boxed_sized(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.boxed_sized.as_dyn_error())
    }
    fn shared(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.shared.as_dyn_error())
    }
    fn counted(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.counted.as_dyn_error())
    }
    fn counted_dyn(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.counted_dyn.as_dyn_error())
    }
    fn borrowed(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.borrowed.as_dyn_error())
    }
    fn optional(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.optional.as_ref()?.as_dyn_error())
    }
    fn missing(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.missing.as_ref()?.as_dyn_error())
    }
    fn report(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.report.as_dyn_error())
    }
    fn pointer(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.pointer.as_dyn_error())
    }
    fn optional_report(s: &Fields) -> Option<&(dyn Error + 'static)> {
        Some(s.optional_report.as_ref()?.as_dyn_error())
    }
    // An enum arm binds the field by reference.
    fn bound(source: &Leaf) -> Option<&(dyn Error + 'static)> {
        Some(source.as_dyn_error())
    }
    fn bound_boxed(source: &Box<dyn Error + Send>) -> Option<&(dyn Error + 'static)> {
        Some(source.as_dyn_error())
    }
    fn bound_report(source: &Report) -> Option<&(dyn Error + 'static)> {
        Some(source.as_dyn_error())
    }
    static BORROWED: Leaf = Leaf("borrowed");
    let s = Fields {
        sized: Leaf("sized"),
        boxed: Box::new(Leaf("boxed")),
        boxed_sized: Box::new(Leaf("boxed sized")),
        shared: Arc::new(Leaf("shared")),
        counted: Rc::new(Leaf("counted")),
        counted_dyn: Rc::new(Leaf("counted dyn")),
        borrowed: &BORROWED,
        optional: Some(Box::new(Leaf("optional"))),
        missing: None,
        report: Report(Box::new(Leaf("report"))),
        pointer: Shared(Rc::new(Leaf("pointer"))),
        optional_report: Some(Report(Box::new(Leaf("optional report")))),
    };
    assert_eq!(text(sized(&s)).as_deref(), Some("sized"));
    assert_eq!(text(boxed(&s)).as_deref(), Some("boxed"));
    assert_eq!(text(boxed_sized(&s)).as_deref(), Some("boxed sized"));
    assert_eq!(text(shared(&s)).as_deref(), Some("shared"));
    assert_eq!(text(counted(&s)).as_deref(), Some("counted"));
    assert_eq!(text(counted_dyn(&s)).as_deref(), Some("counted dyn"));
    assert_eq!(text(borrowed(&s)).as_deref(), Some("borrowed"));
    assert_eq!(text(optional(&s)).as_deref(), Some("optional"));
    assert_eq!(text(missing(&s)), None);
    assert_eq!(text(report(&s)).as_deref(), Some("report"));
    assert_eq!(text(pointer(&s)).as_deref(), Some("pointer"));
    assert_eq!(
        text(optional_report(&s)).as_deref(),
        Some("optional report")
    );
    assert_eq!(text(bound_report(&s.report)).as_deref(), Some("report"));
    assert_eq!(text(bound(&s.sized)).as_deref(), Some("sized"));
    let b: Box<dyn Error + Send> = Box::new(Leaf("bound boxed"));
    assert_eq!(text(bound_boxed(&b)).as_deref(), Some("bound boxed"));
}

#[test]
fn every_auto_trait_combination_of_a_boxed_source() {
    macro_rules! check {
        ($($ty:ty),* $(,)?) => {$({
            let b: Box<$ty> = Box::new(Leaf("x"));
            let source: Option<&(dyn Error + 'static)> = Some(b.as_dyn_error());
            assert_eq!(text(source).as_deref(), Some("x"));
        })*};
    }
    check!(
        dyn Error,
        dyn Error + Send,
        dyn Error + Sync,
        dyn Error + UnwindSafe,
        dyn Error + RefUnwindSafe,
        dyn Error + Send + Sync,
        dyn Error + Send + UnwindSafe,
        dyn Error + Send + RefUnwindSafe,
        dyn Error + Sync + UnwindSafe,
        dyn Error + Sync + RefUnwindSafe,
        dyn Error + UnwindSafe + RefUnwindSafe,
        dyn Error + Send + Sync + UnwindSafe,
        dyn Error + Send + Sync + RefUnwindSafe,
        dyn Error + Send + UnwindSafe + RefUnwindSafe,
        dyn Error + Sync + UnwindSafe + RefUnwindSafe,
        dyn Error + Send + Sync + UnwindSafe + RefUnwindSafe,
        // Written in another order, still the same types.
        dyn Error + Sync + Send,
    );
}

#[test]
fn transparent_fields_need_not_be_static() {
    // `std::error::Error::source(self.0.as_dyn_error())`, for a
    // generic field and for a borrowing one.
    fn forward<E: Error>(inner: &E) -> Option<&(dyn Error + 'static)> {
        std::error::Error::source(inner.as_dyn_error())
    }
    let owned = String::from("borrowed");
    let b = Borrowed {
        text: &owned,
        inner: Leaf("inner"),
    };
    assert_eq!(text(forward(&b)).as_deref(), Some("inner"));
    assert_eq!(b.as_dyn_error().to_string(), "borrowed");
    let boxed: Box<dyn Error + Send> = Box::new(Leaf("leaf"));
    assert_eq!(text(std::error::Error::source(boxed.as_dyn_error())), None);
}

#[test]
fn display_arguments() {
    struct Fields<'a, T> {
        name: String,
        path: PathBuf,
        borrowed: &'a Path,
        generic: T,
        text: &'a str,
        boxed: Box<str>,
        boxed_path: Box<Path>,
        cow_path: Cow<'a, Path>,
        counted_path: Rc<Path>,
        borrowed_buf: &'a PathBuf,
    }
    let path = PathBuf::from("/tmp/a b");
    let f = Fields {
        name: "n\"q".into(),
        path: path.clone(),
        borrowed: &path,
        generic: 7u8,
        text: "t",
        boxed: "b".into(),
        boxed_path: path.clone().into_boxed_path(),
        cow_path: Cow::Borrowed(&path),
        counted_path: Rc::from(path.as_path()),
        borrowed_buf: &path,
    };
    // The bindings of `let Self { .. } = self;`, and one argument per
    // field serving both `{x}` and `{x:?}`.
    let Fields {
        name,
        path,
        borrowed,
        generic,
        text,
        boxed,
        boxed_path,
        cow_path,
        counted_path,
        borrowed_buf,
    } = &f;
    let shown = format!(
        "{name} {name:?} {path} {path:?} {borrowed} {generic} {generic:?} {text} {boxed}",
        name = name.as_display(),
        path = path.as_display(),
        borrowed = borrowed.as_display(),
        generic = generic.as_display(),
        text = text.as_display(),
        boxed = boxed.as_display(),
    );
    assert_eq!(shown, r#"n"q "n\"q" /tmp/a b "/tmp/a b" /tmp/a b 7 7 t b"#);
    let shown = format!(
        "{boxed_path}|{cow_path}|{counted_path}|{borrowed_buf}",
        boxed_path = boxed_path.as_display(),
        cow_path = cow_path.as_display(),
        counted_path = counted_path.as_display(),
        borrowed_buf = borrowed_buf.as_display(),
    );
    assert_eq!(shown, "/tmp/a b|/tmp/a b|/tmp/a b|/tmp/a b");
}

#[cfg(error_generic_member_access)]
#[test]
fn provide_forwards_to_the_source() {
    use super::FlubboxProvide as _;
    use std::error::Request;

    #[derive(Debug)]
    struct Tagged;

    impl fmt::Display for Tagged {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str("tagged")
        }
    }

    impl Error for Tagged {
        fn provide<'a>(&'a self, request: &mut Request<'a>) {
            request.provide_value::<u32>(42);
        }
    }

    #[derive(Debug)]
    struct Outer {
        sized: Tagged,
        boxed: Box<dyn Error + Send + Sync>,
        optional: Option<Tagged>,
    }

    impl fmt::Display for Outer {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str("outer")
        }
    }

    struct BySized(Outer);
    struct ByBox(Outer);
    struct ByOption(Outer);

    impl Error for Outer {}

    macro_rules! wrapper {
        ($name:ident, |$s:ident, $request:ident| $body:block) => {
            impl fmt::Debug for $name {
                fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
                    f.write_str(stringify!($name))
                }
            }
            impl fmt::Display for $name {
                fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
                    f.write_str(stringify!($name))
                }
            }
            impl Error for $name {
                fn provide<'a>(&'a self, $request: &mut Request<'a>) {
                    let $s = &self.0;
                    $body
                }
            }
        };
    }
    wrapper!(BySized, |s, request| {
        s.sized.flubbox_provide(request);
    });
    wrapper!(ByBox, |s, request| {
        s.boxed.flubbox_provide(request);
    });
    wrapper!(ByOption, |s, request| {
        if let Some(source) = &s.optional {
            source.flubbox_provide(request);
        }
    });

    let outer = || Outer {
        sized: Tagged,
        boxed: Box::new(Tagged),
        optional: Some(Tagged),
    };
    let wrappers: [Box<dyn Error>; 3] = [
        Box::new(BySized(outer())),
        Box::new(ByBox(outer())),
        Box::new(ByOption(outer())),
    ];
    for w in &wrappers {
        assert_eq!(std::error::request_value::<u32>(&**w), Some(42), "{w}");
    }
}
