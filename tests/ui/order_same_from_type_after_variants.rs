use flubbox::Error;

#[derive(Error, Debug)]
pub enum E {
    #[error("a")]
    A(#[from] std::io::Error),
    #[error("b")]
    B(#[from] std::io::Error),
    C,
}

pub fn boxed(e: E) -> Box<dyn std::error::Error> {
    Box::new(e)
}

pub fn text(e: &E) -> String {
    format!("{}", e)
}
