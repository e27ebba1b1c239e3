//! A small configuration loader whose errors are all derived with
//! `#[derive(Error)]`. It runs a few loads that go wrong in different ways
//! and reports each failure the way a command-line tool would, through
//! `flubbox::Report`: the error's message, then every underlying cause in
//! turn.

use std::collections::BTreeMap;
use std::fs;
use std::io;
use std::num::ParseIntError;
use std::path::PathBuf;

use flubbox::{Error, Report};

/// Reading a configuration file failed.
#[derive(Error, Debug)]
#[error("cannot read {path}")]
pub struct ReadError {
    path: PathBuf,
    source: io::Error,
}

/// One line of a configuration is wrong.
#[derive(Error, Debug)]
pub enum LineError {
    #[error("line {line}: expected `key = value`, found {text:?}")]
    MissingEquals { line: usize, text: String },
    #[error("line {line}: the value of `{key}` is not a number")]
    NotANumber {
        line: usize,
        key: String,
        #[source]
        cause: ParseIntError,
    },
    #[error("line {0}: unknown key `{1}`")]
    UnknownKey(usize, String),
}

/// Everything that loading a configuration can fail with.
#[derive(Error, Debug)]
pub enum ConfigError {
    // Shown as the read error itself, with the same causes.
    #[error(transparent)]
    Read(#[from] ReadError),
    #[error("the configuration is invalid")]
    Invalid(#[from] LineError),
    #[error("`workers` is {0}, but must be between {min} and {max}", min = MIN_WORKERS, max = MAX_WORKERS)]
    OutOfRange(u32),
    #[error("the configuration is empty")]
    Empty,
}

/// A generic error: its message shows the key, so `K: Display` is all the
/// derive asks of `K`; the cause is optional.
#[derive(Error, Debug)]
#[error("starting service {name} failed")]
pub struct StartError<K> {
    name: K,
    #[source]
    cause: Option<ConfigError>,
}

const MIN_WORKERS: u32 = 1;
const MAX_WORKERS: u32 = 64;
const KEYS: [&str; 2] = ["workers", "port"];

#[derive(Debug)]
pub struct Config {
    workers: u32,
    port: u32,
}

fn parse(text: &str) -> Result<Config, ConfigError> {
    let mut values = BTreeMap::new();
    for (index, raw) in text.lines().enumerate() {
        let line = index + 1;
        let raw = raw.trim();
        if raw.is_empty() || raw.starts_with('#') {
            continue;
        }
        let (key, value) = raw
            .split_once('=')
            .ok_or_else(|| LineError::MissingEquals { line, text: raw.to_string() })?;
        let key = key.trim();
        if !KEYS.contains(&key) {
            return Err(LineError::UnknownKey(line, key.to_string()).into());
        }
        let value: u32 = value
            .trim()
            .parse()
            .map_err(|cause| LineError::NotANumber { line, key: key.to_string(), cause })?;
        values.insert(key, value);
    }
    if values.is_empty() {
        return Err(ConfigError::Empty);
    }
    let workers = values.get("workers").copied().unwrap_or(MIN_WORKERS);
    if !(MIN_WORKERS..=MAX_WORKERS).contains(&workers) {
        return Err(ConfigError::OutOfRange(workers));
    }
    Ok(Config { workers, port: values.get("port").copied().unwrap_or(8080) })
}

fn load(path: &str) -> Result<Config, ConfigError> {
    let path = PathBuf::from(path);
    let text = fs::read_to_string(&path).map_err(|source| ReadError { path, source })?;
    parse(&text)
}

fn start(name: &'static str, config: Result<Config, ConfigError>) -> Result<Config, StartError<&'static str>> {
    config.map_err(|cause| StartError { name, cause: Some(cause) })
}

fn main() {
    let attempts: [(&str, Result<Config, ConfigError>); 6] = [
        ("good", parse("# a comment\nworkers = 8\nport = 9000\n")),
        ("missing file", load("/nonexistent/flubbox-demo.conf")),
        ("no equals sign", parse("workers = 4\nport 80\n")),
        ("not a number", parse("workers = many\n")),
        ("unknown key", parse("threads = 2\n")),
        ("too many workers", parse("workers = 500\n")),
    ];
    for (what, result) in attempts {
        println!("== {what}");
        match start("api", result) {
            Ok(config) => println!("started with {} workers on port {}", config.workers, config.port),
            Err(error) => println!("error: {}", Report::new(&error).pretty(true)),
        }
    }

    println!("== no cause");
    let bare: StartError<String> = StartError { name: "worker".to_string(), cause: None };
    println!("error: {}", Report::new(&bare).pretty(true));
    println!("== empty");
    println!("error: {}", Report::new(ConfigError::Empty).pretty(true));

    // On one line, as a log line would show it.
    println!("== not a number, on one line");
    if let Err(error) = start("api", parse("workers = many\n")) {
        println!("error: {}", Report::new(&error));
    }
}
