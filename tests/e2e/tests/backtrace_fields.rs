//! Backtrace fields on every compiler: on stable Rust the derive leaves out
//! `provide` (the one thing that needs the unstable API) and the rest works
//! as anywhere: `From` captures the backtrace, `{backtrace}` shows it,
//! `source()` is the source. Where the API is open (nightly, or
//! RUSTC_BOOTSTRAP=1) the same errors also offer their backtrace to
//! `request_ref`.
//!
//! One test: it turns backtraces on before anything captures one, which
//! only the process's first capture reads.
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![deny(warnings)]

use std::backtrace::{Backtrace, BacktraceStatus};
use std::error::Error as StdError;
use std::io;

use flubbox::Error;

#[derive(Error, Debug)]
#[error("cannot read the spool\n{backtrace}")]
pub struct Spool {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("cannot parse the count")]
pub struct Count {
    #[from]
    source: std::num::ParseIntError,
    #[backtrace]
    trace: Option<Backtrace>,
}

// The source holds the backtrace: `#[backtrace]` on the source itself.
#[derive(Error, Debug)]
#[error("job failed")]
pub struct Job {
    #[from]
    #[backtrace]
    source: Spool,
}

#[derive(Error, Debug)]
pub enum Task {
    #[error("spool: {backtrace}")]
    Spool {
        #[from]
        source: io::Error,
        backtrace: Backtrace,
    },
    #[error("count")]
    Count(#[from] std::num::ParseIntError, #[backtrace] Option<Backtrace>),
    #[error("job")]
    Job(#[from] #[backtrace] Spool),
    #[error("idle")]
    Idle,
}

fn read_spool() -> Result<(), io::Error> {
    Err(io::Error::new(io::ErrorKind::NotFound, "no spool"))
}

fn parse_count() -> Result<u8, std::num::ParseIntError> {
    "many".parse()
}

fn spool() -> Result<(), Spool> {
    read_spool()?;
    Ok(())
}

fn count() -> Result<u8, Count> {
    Ok(parse_count()?)
}

fn job() -> Result<(), Job> {
    spool()?;
    Ok(())
}

fn task_spool() -> Result<(), Task> {
    read_spool()?;
    Ok(())
}

fn task_count() -> Result<u8, Task> {
    Ok(parse_count()?)
}

fn task_job() -> Result<(), Task> {
    spool()?;
    Ok(())
}

/// `e` has the source `source`, and `backtrace` is a captured backtrace,
/// which `request_ref` finds where the API is open (elsewhere nothing can
/// ask, and `e` is only checked to compile without `provide`).
fn check(shape: &str, e: &(dyn StdError + 'static), source: &str, backtrace: Option<&Backtrace>) {
    assert_eq!(e.source().map(|s| s.to_string()).as_deref(), Some(source), "{shape}: source");
    let backtrace = backtrace.unwrap_or_else(|| panic!("{shape}: no backtrace"));
    assert_eq!(backtrace.status(), BacktraceStatus::Captured, "{shape}: status");
    #[cfg(error_generic_member_access)]
    assert_eq!(
        std::error::request_ref::<Backtrace>(e).map(|b| b as *const Backtrace),
        Some(backtrace as *const Backtrace),
        "{shape}: provided"
    );
}

#[test]
fn backtrace_fields_made_by_question_mark() {
    // Before the first capture, which reads it once for the process.
    std::env::set_var("RUST_LIB_BACKTRACE", "1");
    let no_spool = read_spool().unwrap_err().to_string();
    let many = parse_count().unwrap_err().to_string();

    let e = spool().unwrap_err();
    check("struct, Backtrace", &e, &no_spool, Some(&e.backtrace));
    assert_eq!(e.to_string(), format!("cannot read the spool\n{}", e.backtrace));

    let e = count().unwrap_err();
    check("struct, Option<Backtrace>", &e, &many, e.trace.as_ref());

    let e = job().unwrap_err();
    check("struct, #[backtrace] source", &e, &e.source.to_string(), Some(&e.source.backtrace));

    let e = task_spool().unwrap_err();
    let Task::Spool { backtrace, .. } = &e else { panic!("{e:?}") };
    check("variant, Backtrace", &e, &no_spool, Some(backtrace));
    assert_eq!(e.to_string(), format!("spool: {backtrace}"));

    let e = task_count().unwrap_err();
    let Task::Count(_, trace) = &e else { panic!("{e:?}") };
    check("variant, Option<Backtrace>", &e, &many, trace.as_ref());

    let e = task_job().unwrap_err();
    let Task::Job(inner) = &e else { panic!("{e:?}") };
    check("variant, #[backtrace] source", &e, &inner.to_string(), Some(&inner.backtrace));

    assert!(Task::Idle.source().is_none());
    #[cfg(error_generic_member_access)]
    assert!(std::error::request_ref::<Backtrace>(&Task::Idle).is_none());
}
