//! A `main` that returns `Result<(), Report<E>>`, run by `tests/report_main.rs`:
//! with no argument its error becomes a report through `?`; with `pretty`,
//! a pretty one; with `ok`, it succeeds.

use std::num::ParseIntError;

use flubbox::{Error, Report};

#[derive(Error, Debug)]
enum ServiceError {
    #[error("starting service {0} failed")]
    Start(&'static str, #[source] ConfigError),
}

#[derive(Error, Debug)]
enum ConfigError {
    #[error("the value of `workers` is not a number")]
    Workers(#[from] ParseIntError),
}

fn start(workers: &str) -> Result<u32, ServiceError> {
    let workers = workers.parse().map_err(ConfigError::from);
    workers.map_err(|cause| ServiceError::Start("api", cause))
}

fn main() -> Result<(), Report<ServiceError>> {
    match std::env::args().nth(1).as_deref() {
        Some("ok") => {
            start("4")?;
        }
        Some("pretty") => {
            start("many").map_err(|e| Report::from(e).pretty(true))?;
        }
        _ => {
            start("many")?;
        }
    }
    Ok(())
}
