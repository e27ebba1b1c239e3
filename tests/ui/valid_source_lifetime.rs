use flubbox::Error;

#[derive(Error, Debug)]
#[error("x")]
pub struct E<'a> {
    #[source]
    cause: &'a str,
}

pub fn boxed(e: E<'static>) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E<'static>) -> String {
    format!("{}", e)
}
