//! Code that compiles only with the derives' impls: `?` through the `From`
//! impls, `source()` from the `Error` impls, coercions to `dyn Error`, and
//! `to_string()` from the `Display` impls.

use std::error::Error as StdError;
use std::fs;
use std::io;
use std::path::PathBuf;

use crate::shapes::{AppError, Arms, Forward, Nested, NotANumber, ReadError, ShadowParam, Shared, Unit};

pub fn read(path: PathBuf) -> Result<String, ReadError> {
    fs::read_to_string(&path).map_err(|cause| ReadError { path, cause })
}

pub fn parse(text: &str) -> Result<u8, NotANumber> {
    let value: u32 = text.parse()?;
    Ok(value as u8)
}

pub fn load(path: &str) -> Result<u32, AppError> {
    let text = read(PathBuf::from(path))?;
    let meta = fs::metadata(path)?;
    Ok(text.trim().parse::<u32>().map_err(|inner| AppError::Parse { line: 1, inner })? + meta.len() as u32)
}

pub fn boxed(path: &str) -> Result<u32, Box<dyn StdError + Send + Sync>> {
    let n = load(path)?;
    parse("7")?;
    Ok(n)
}

pub fn cause(error: &ReadError) -> Option<&(dyn StdError + 'static)> {
    error.source()
}

pub fn as_dyn(error: &AppError) -> &(dyn StdError + 'static) {
    error
}

pub fn messages() -> Vec<String> {
    let io = io::Error::new(io::ErrorKind::NotFound, "gone");
    let wrapped: Box<dyn StdError> = Box::new(Forward(io));
    let unit: Shared<u8> = Shared::from(Unit);
    vec![
        wrapped.to_string(),
        AppError::Stopped.to_string(),
        unit.to_string(),
        Shared::One(3u8).to_string(),
        AppError::OutOfRange(500).to_string(),
        Arms::<u8, AppError>::Other(AppError::Stopped).to_string(),
        Nested((1, 2)).to_string(),
        ShadowParam("shadowed").to_string(),
        crate::shapes::outer::InModule.to_string(),
    ]
}
