use flubbox::Error;

#[derive(Error, Debug)]
pub struct E {
    #[error("x")]
    a: u8,
    #[source(x)]
    b: std::io::Error,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
