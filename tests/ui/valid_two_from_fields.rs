use flubbox::Error;

#[derive(Error, Debug)]
#[error("x")]
pub struct E {
    #[from]
    a: std::io::Error,
    #[from]
    b: std::fmt::Error,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
