use flubbox::Error;

#[derive(Error, Debug)]
#[error("x")]
pub struct E {
    #[error(transparent)]
    a: std::io::Error,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
