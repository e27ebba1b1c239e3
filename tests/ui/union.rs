use flubbox::Error;

#[derive(Error)]
pub union U {
    a: u8,
}

pub fn text(e: &U) -> String {
    format!("{}", e)
}

fn main() {}
