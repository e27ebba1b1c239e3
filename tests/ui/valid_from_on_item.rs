use flubbox::Error;

#[derive(Error, Debug)]
#[error("x")]
#[from]
pub struct E(std::io::Error);

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
