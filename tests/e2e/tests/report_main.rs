//! A program whose `main` returns `Result<(), Report<E>>`
//! (`src/bin/report-main.rs`): what it prints on its standard error stream
//! and its exit status.

use std::process::Command;

fn run(arg: Option<&str>) -> (Option<i32>, String, String) {
    let mut cmd = Command::new(env!("CARGO_BIN_EXE_report-main"));
    cmd.args(arg);
    let out = cmd.output().expect("run report-main");
    let text = |b: Vec<u8>| String::from_utf8(b).expect("UTF-8 output");
    (out.status.code(), text(out.stdout), text(out.stderr))
}

#[test]
fn main_prints_the_report_of_its_error() {
    let cases = [
        (
            None,
            "Error: starting service api failed: the value of `workers` is not a number: \
             invalid digit found in string\n",
        ),
        (
            Some("pretty"),
            "Error: starting service api failed\n\
             \n\
             Caused by:\n   \
             0: the value of `workers` is not a number\n   \
             1: invalid digit found in string\n",
        ),
    ];
    for (arg, want) in cases {
        assert_eq!(
            run(arg),
            (Some(1), String::new(), want.to_string()),
            "{arg:?}"
        );
    }
    assert_eq!(run(Some("ok")), (Some(0), String::new(), String::new()));
}
