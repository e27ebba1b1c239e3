use flubbox::Error;

#[derive(Error, Debug)]
#[error("x")]
pub struct E {
    #[source(cause)]
    cause: std::io::Error,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
