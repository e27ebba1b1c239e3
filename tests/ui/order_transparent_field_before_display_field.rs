use flubbox::Error;

#[derive(Error, Debug)]
pub struct E {
    #[error("x")]
    a: u8,
    #[error(transparent)]
    b: u8,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
