use flubbox::Error;

#[derive(Error, Debug)]
#[error]
pub struct E;

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
