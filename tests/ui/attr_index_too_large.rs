use flubbox::Error;

#[derive(Error, Debug)]
#[error("{}", .4294967296)]
pub struct E(u8);

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
