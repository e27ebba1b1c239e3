use flubbox::Error;

#[derive(Error, Debug)]
pub enum E {
    #[error(transparent)]
    A(#[source] std::io::Error),
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
