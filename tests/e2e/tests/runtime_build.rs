//! The runtime crate's build script decides from the flags the crate is
//! compiled with: where unstable features are allowed but not the `provide`
//! API (`-Z allow-features=` without it), the crate must still build, with
//! forwarding a source's backtrace a compile error rather than a no-op;
//! the derive then keeps `provide()`, which another crate may compile.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

#[test]
fn builds_where_the_provide_api_is_not_allowed() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../..");
    let target = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("features-closed");
    let out = Command::new(env::var_os("CARGO").unwrap_or_else(|| "cargo".into()))
        .current_dir(&root)
        .args(["build", "--offline", "-p", "flubbox"])
        .env("RUSTC_BOOTSTRAP", "1")
        .env("RUSTFLAGS", "-Zallow-features=")
        .env_remove("CARGO_ENCODED_RUSTFLAGS")
        .env("CARGO_TARGET_DIR", &target)
        .output()
        .expect("run cargo build");
    assert!(
        out.status.success(),
        "cargo build -p flubbox with -Zallow-features= failed:\n{}",
        String::from_utf8_lossy(&out.stderr)
    );

    // What the build scripts told Cargo: the runtime's, and the derive's.
    let mut said = String::new();
    let mut derive_said = String::new();
    for entry in fs::read_dir(target.join("debug/build")).expect("the build directory") {
        let dir = entry.unwrap().path();
        let name = dir.file_name().unwrap().to_string_lossy().into_owned();
        let is_hash = |hash: &str| hash.bytes().all(|b| b.is_ascii_hexdigit());
        if name.strip_prefix("flubbox-").is_some_and(is_hash) {
            said += &fs::read_to_string(dir.join("output")).unwrap_or_default();
        }
        if name.strip_prefix("flubbox-derive-").is_some_and(is_hash) {
            derive_said += &fs::read_to_string(dir.join("output")).unwrap_or_default();
        }
    }
    // Another crate may have the API, so the derive keeps `provide()`.
    assert!(
        derive_said.contains("cargo::rustc-check-cfg=cfg(flubbox_no_provide)")
            && !derive_said.contains("cargo:rustc-cfg=flubbox_no_provide"),
        "the derive's build script said:\n{derive_said}"
    );
    assert!(
        said.contains("cargo:rustc-cfg=flubbox_provide_unavailable"),
        "the build script said:\n{said}"
    );
    assert!(
        !said.contains("cargo:rustc-cfg=error_generic_member_access"),
        "the build script said:\n{said}"
    );
}
