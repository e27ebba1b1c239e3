//! Whether the `provide` API is open, as the build scripts of `flubbox` and
//! `flubbox-derive` both decide it (with one module and one probe, of which
//! each package has a copy), under every compiler and setting that changes
//! the answer.
//! The runtime enables the API where it is open to it, and makes forwarding
//! a compile error where only other crates may have it; the derive leaves
//! `provide()` out where no crate has it, and only there. The derive's
//! probe also asks whether it may point into literals, which it does only
//! where its own answer is `Here`.

#[path = "../../../bridge/provide_probe.rs"]
mod provide_probe;

use provide_probe::Provide;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

/// The compiler of `channel` ("stable" or "nightly"): this build's when it
/// is of that channel, else rustup's toolchain, if there is one.
fn compiler(channel: &str) -> Option<PathBuf> {
    let ours = PathBuf::from(env!("FLUBBOX_E2E_RUSTC"));
    if channel_of(&ours).as_deref() == Some(channel) {
        return Some(ours);
    }
    let out = Command::new("rustup").args(["which", "--toolchain", channel, "rustc"]).output().ok()?;
    let path = PathBuf::from(String::from_utf8(out.stdout).ok()?.trim());
    (out.status.success() && channel_of(&path).as_deref() == Some(channel)).then_some(path)
}

/// "nightly" for a nightly or development compiler, else "stable" (beta
/// and stable close unstable features alike).
fn channel_of(rustc: &Path) -> Option<String> {
    let out = Command::new(rustc).arg("-vV").env_remove("RUSTC_BOOTSTRAP").output().ok()?;
    let text = String::from_utf8(out.stdout).ok()?;
    let release = text.lines().find_map(|l| l.strip_prefix("release: "))?;
    let nightly = release.contains("-nightly") || release.contains("-dev");
    Some(if nightly { "nightly" } else { "stable" }.to_owned())
}

fn name(p: &Provide) -> &'static str {
    match p {
        Provide::Here => "open",
        Provide::Elsewhere => "open to other crates only",
        Provide::Nowhere => "closed",
    }
}

/// The probe's compiler run with what `command` and `answer` say, as the
/// runtime's build script runs it (the derive's runs it beside the
/// engine's compilers, its output in a file).
fn ask(out_dir: &Path, source: &Path, crate_name: &str) -> Provide {
    let Some(mut cmd) = provide_probe::command(out_dir.to_str().unwrap(), source.to_str().unwrap(), crate_name)
    else {
        return Provide::Nowhere;
    };
    match cmd.stdin(Stdio::null()).stdout(Stdio::null()).output() {
        Ok(out) => {
            let closed = String::from_utf8_lossy(&out.stderr).contains(provide_probe::CLOSED_CHANNEL);
            provide_probe::answer(out.status.success(), closed)
        }
        Err(_) => Provide::Nowhere,
    }
}

#[test]
fn both_packages_hold_the_same_probe() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let derive = std::fs::read(root.join("bridge/provide_probe.rs")).unwrap();
    let runtime = std::fs::read(root.join("flubbox/provide_probe.rs")).unwrap();
    assert!(derive == runtime, "flubbox/provide_probe.rs differs from bridge/provide_probe.rs");
    // The derive's probe asks the runtime's question too, whole.
    let derive = std::fs::read_to_string(root.join("bridge/probe.rs")).unwrap();
    let runtime = std::fs::read_to_string(root.join("flubbox/probe.rs")).unwrap();
    assert!(derive.contains(&runtime), "bridge/probe.rs does not hold flubbox/probe.rs whole");
}

#[test]
fn the_answer_in_every_case() {
    // (channel, RUSTC_BOOTSTRAP, RUSTFLAGS, the runtime's answer, the
    // derive's: `Here` where both `provide` and parts of literals are open
    // to `flubbox_derive`, `Nowhere` exactly where the runtime's is)
    use Provide::{Elsewhere, Here, Nowhere};
    let cases: &[(&str, Option<&str>, &str, Provide, Provide)] = &[
        ("stable", None, "", Nowhere, Nowhere),
        ("stable", Some(""), "", Nowhere, Nowhere),
        ("stable", Some("1"), "", Here, Here),
        ("stable", Some("-1"), "", Nowhere, Nowhere),
        ("stable", Some("flubbox"), "", Here, Elsewhere),
        ("stable", Some("flubbox_derive"), "", Elsewhere, Here),
        ("stable", Some("my_app"), "", Elsewhere, Elsewhere),
        ("stable", Some("my_app,flubbox"), "", Here, Elsewhere),
        ("stable", Some("1"), "-Zallow-features=", Elsewhere, Elsewhere),
        ("stable", Some("1"), "-Zallow-features=error_generic_member_access", Here, Elsewhere),
        (
            "stable",
            Some("1"),
            "-Zallow-features=error_generic_member_access,proc_macro_span",
            Here,
            Here,
        ),
        ("stable", None, "-Dwarnings", Nowhere, Nowhere),
        ("nightly", None, "", Here, Here),
        ("nightly", Some("-1"), "", Nowhere, Nowhere),
        ("nightly", Some("my_app"), "", Here, Here),
        ("nightly", None, "-Zallow-features=", Elsewhere, Elsewhere),
        ("nightly", None, "-Dwarnings", Here, Here),
    ];
    let out_dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("provide-decision");
    std::fs::create_dir_all(&out_dir).unwrap();
    let target = Command::new(env!("FLUBBOX_E2E_RUSTC")).arg("-vV").output().unwrap();
    let target = String::from_utf8(target.stdout).unwrap();
    let host = target.lines().find_map(|l| l.strip_prefix("host: ")).unwrap().to_owned();

    // The probe reads Cargo's variables, and its compiler inherits
    // RUSTC_BOOTSTRAP: set here as Cargo sets them for a build script, one
    // case after another (no other test of this file starts a program).
    std::env::set_var("TARGET", &host);
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let probes = [(root.join("flubbox/probe.rs"), "flubbox"), (root.join("bridge/probe.rs"), "flubbox_derive")];
    let mut wrong = Vec::new();
    for &(channel, bootstrap, flags, ref runtime, ref derive) in cases {
        let Some(rustc) = compiler(channel) else {
            eprintln!("skipped: no {channel} compiler (rustup toolchain {channel})");
            continue;
        };
        std::env::set_var("RUSTC", &rustc);
        match bootstrap {
            Some(v) => std::env::set_var("RUSTC_BOOTSTRAP", v),
            None => std::env::remove_var("RUSTC_BOOTSTRAP"),
        }
        // Separated by 0x1f.
        let encoded = flags.split(' ').filter(|f| !f.is_empty()).collect::<Vec<_>>().join("\x1f");
        std::env::set_var("CARGO_ENCODED_RUSTFLAGS", encoded);
        for ((source, crate_name), want) in probes.iter().zip([runtime, derive]) {
            let got = ask(&out_dir, source, crate_name);
            if name(&got) != name(want) {
                wrong.push(format!(
                    "{channel}, RUSTC_BOOTSTRAP={bootstrap:?}, RUSTFLAGS={flags:?}: the probe named \
                     {crate_name} says {}, expected {}",
                    name(&got),
                    name(want)
                ));
            }
        }
    }
    assert!(wrong.is_empty(), "wrong answers:\n{}", wrong.join("\n"));
}
