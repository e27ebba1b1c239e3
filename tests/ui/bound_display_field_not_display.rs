// A named field shown with `{y}` whose type has no Display: the error is at
// the format string and names the field's type and `std::fmt::Display`.
use flubbox::Error;

#[derive(Debug)]
pub struct Point {
    pub x: i32,
}

#[derive(Error, Debug)]
#[error("bad point {y} (debug {y:?})")]
pub struct PointError {
    y: Point,
}

#[derive(Error, Debug)]
pub enum ShapeError {
    #[error("at {at}")]
    At { at: Point },
}
