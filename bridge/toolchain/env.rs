//! What the build is made from: Cargo's description of the build and the
//! variables Rust users already set for C and C++ builds, read as the `cc`
//! crate reads them, through `System`.

#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
use super::text::{arch, contains};
use super::text::{concat, is_one_of, push_words, trim};

/// The variables that set the tools and flags, each in all of its forms
/// (`Build::var_names`),
pub const TOOL_VARS: &[&str] = &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];

/// and the other variables the build is made from.
pub const OTHER_VARS: &[&str] = &[
    "CRATE_CC_NO_DEFAULTS",
    "CC_SHELL_ESCAPED_FLAGS",
    "RUSTC_WRAPPER",
    "MACOSX_DEPLOYMENT_TARGET",
    "IPHONEOS_DEPLOYMENT_TARGET",
    "TVOS_DEPLOYMENT_TARGET",
    "WATCHOS_DEPLOYMENT_TARGET",
    "XROS_DEPLOYMENT_TARGET",
    "SDKROOT",
    "VCINSTALLDIR",
    "VSINSTALLDIR",
    "VSCMD_ARG_TGT_ARCH",
    "VCToolsVersion",
];

/// What the build script reads of the machine: variables, files, folders
/// and the output of a program (all but the first two for the MSVC lookup
/// only). The build
/// script's implementation is the real one; tests give a made-up machine.
pub trait System {
    /// The variable `name`, when it is set (and Unicode).
    fn var(&self, name: &str) -> Option<String>;
    fn is_file(&self, path: &str) -> bool;
    /// The file's text, when it can be read (and is UTF-8).
    #[cfg(any(windows, test, flubbox_every_host))]
    fn read(&self, path: &str) -> Option<String>;
    /// The names in the folder `dir` (none when it cannot be read).
    #[cfg(any(windows, test, flubbox_every_host))]
    fn list(&self, dir: &str) -> Vec<String>;
    /// What `program` with `args` prints on stdout, when it succeeds.
    #[cfg(any(windows, test, flubbox_every_host))]
    fn run(&self, program: &str, args: &[&str]) -> Option<String>;
}

/// What Cargo says of the build.
pub struct Build {
    pub target: String,
    pub host: String,
    /// `CARGO_CFG_TARGET_ENV` is `msvc`.
    pub msvc: bool,
    /// `CARGO_CFG_TARGET_OS` is `windows`.
    pub windows: bool,
    /// `CARGO_CFG_TARGET_FEATURE` holds `crt-static` (read for MSVC, whose
    /// targets are Windows hosts').
    #[cfg(any(windows, test, flubbox_every_host))]
    pub crt_static: bool,
    /// `OPT_LEVEL`.
    pub opt_level: String,
    /// `CRATE_CC_NO_DEFAULTS` is set (see `is_set`): only the flags that
    /// the engine needs to compile and link into the macro, none of the
    /// optimisation, C runtime and target flags the build would choose.
    pub no_defaults: bool,
    /// `CC_SHELL_ESCAPED_FLAGS` is set: the flags' variables are split as a
    /// shell splits words, with quotes and backslashes, not at every space.
    pub shell_escaped: bool,
    /// The macOS version the objects are made for (Apple hosts): what
    /// rustc links the macro for.
    #[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
    pub macos_min: String,
}

/// A variable that is set, and its value.
pub struct Setting {
    pub name: String,
    pub value: String,
}

/// The flags of the variables that are set: their names (for messages),
/// their values one after another, and the flags as words.
pub struct Flags {
    pub names: String,
    pub value: String,
    pub words: Vec<String>,
}

/// Whether a switch such as `CRATE_CC_NO_DEFAULTS` is on, as the `cc` crate
/// reads one: set, and neither empty nor `0`, `false` or `no`.
pub fn is_set(value: Option<&str>) -> bool {
    match value {
        Some(value) => !is_one_of(value, &["", "0", "false", "no"]),
        None => false,
    }
}

impl Build {
    /// The variables that set the tool `base` (`CXX`, `CXXFLAGS`, `AR`, ...),
    /// the first set one winning: `CXX_<target>`, `CXX_<target with
    /// underscores>`, `HOST_CXX` (`TARGET_CXX` when cross-compiling), `CXX`.
    pub fn var_names(&self, base: &str) -> [String; 4] {
        let kind = if self.target == self.host {
            "HOST_"
        } else {
            "TARGET_"
        };
        let mut underscored = concat(&[base, "_"]);
        for c in self.target.chars() {
            underscored.push(if c == '-' { '_' } else { c });
        }
        [
            concat(&[base, "_", &self.target]),
            underscored,
            concat(&[kind, base]),
            base.to_owned(),
        ]
    }

    /// The first of `var_names(base)` that is set and not blank.
    pub fn lookup(&self, base: &str, sys: &dyn System) -> Option<Setting> {
        for name in &self.var_names(base) {
            if let Some(value) = sys.var(name) {
                if !trim(&value).is_empty() {
                    let name = name.clone();
                    return Some(Setting { name, value });
                }
            }
        }
        None
    }

    /// The flags of every one of `var_names(base)` that is set, as the
    /// `cc` crate combines them: the least specific first (`CXXFLAGS`,
    /// `HOST_CXXFLAGS`, then the target's two), so that a later flag wins;
    /// each variable split into words on its own.
    pub fn flags(&self, base: &str, sys: &dyn System) -> Option<Flags> {
        let names = self.var_names(base);
        let mut flags = Flags {
            names: String::new(),
            value: String::new(),
            words: Vec::new(),
        };
        let mut at = names.len();
        while at > 0 {
            at -= 1;
            let value = match sys.var(&names[at]) {
                Some(value) if !trim(&value).is_empty() => value,
                _ => continue,
            };
            if !flags.names.is_empty() {
                flags.names.push_str(" and ");
                flags.value.push(' ');
            }
            flags.names.push_str(&names[at]);
            flags.value.push_str(&value);
            if self.shell_escaped {
                push_shell_words(&mut flags.words, &value);
            } else {
                push_words(&mut flags.words, &value);
            }
        }
        if flags.names.is_empty() {
            return None;
        }
        Some(flags)
    }

    /// The name of the archive the target's linker looks for.
    pub fn archive_name(&self) -> &'static str {
        if self.msvc {
            "flubbox_engine.lib"
        } else {
            "libflubbox_engine.a"
        }
    }

    #[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
    pub fn apple(&self) -> bool {
        contains(&self.target, "-apple-")
    }
}

/// The macOS version rustc links for: `MACOSX_DEPLOYMENT_TARGET`, else its
/// default for the architecture (11.0 for Apple silicon, 10.12 before).
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
pub fn macos_min(target: &str, deployment_target: Option<&str>) -> String {
    if let Some(version) = deployment_target {
        if !trim(version).is_empty() {
            return trim(version).to_owned();
        }
    }
    if arch(target) == "aarch64" {
        "11.0"
    } else {
        "10.12"
    }
    .to_owned()
}

/// Appends the words of `text` to `out` as a POSIX shell splits them (as
/// the `cc` crate does with `CC_SHELL_ESCAPED_FLAGS`): single quotes keep
/// everything up to the next one; double quotes keep everything but the
/// escapes of `"`, `\`, `$` and `` ` ``; outside quotes a backslash keeps
/// the character after it; a backslash before a line break joins the
/// lines; a `#` that starts a word starts a comment to the end of the line.
/// A quote left open ends with the text.
pub fn push_shell_words(out: &mut Vec<String>, text: &str) {
    let mut word = String::new();
    // Whether a word has started (`''` is a word, and empty).
    let mut in_word = false;
    // The open quote, '#' in a comment, or ' ' outside both.
    let mut quote = ' ';
    let mut chars = text.chars();
    while let Some(c) = chars.next() {
        match (quote, c) {
            ('\'', '\'') | ('"', '"') => quote = ' ',
            ('\'', _) => word.push(c),
            ('#', _) => {
                if c == '\n' {
                    quote = ' ';
                }
            }
            (_, '\\') => match chars.next() {
                Some('\n') | None => {}
                Some(next) => {
                    if quote == '"' && !matches!(next, '"' | '\\' | '$' | '`') {
                        word.push('\\');
                    }
                    word.push(next);
                    in_word = true;
                }
            },
            ('"', _) => word.push(c),
            (_, ' ' | '\t' | '\n') => {
                if in_word {
                    out.push(word);
                    word = String::new();
                    in_word = false;
                }
            }
            (_, '#') if !in_word => quote = '#',
            (_, '\'' | '"') => {
                quote = c;
                in_word = true;
            }
            _ => {
                word.push(c);
                in_word = true;
            }
        }
    }
    if in_word {
        out.push(word);
    }
}

/// The variables with which Apple's compilers choose another platform than
/// macOS when no `-mmacosx-version-min` is given (`CRATE_CC_NO_DEFAULTS`).
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
pub const OTHER_PLATFORM_VARS: &[&str] = &[
    "IPHONEOS_DEPLOYMENT_TARGET",
    "TVOS_DEPLOYMENT_TARGET",
    "WATCHOS_DEPLOYMENT_TARGET",
    "XROS_DEPLOYMENT_TARGET",
];

/// Whether `SDKROOT` names the SDK of another platform than macOS (an
/// Xcode build for iOS sets it for the whole build, the macro's included),
/// by a path (`.../iPhoneOS17.0.sdk`) or a name (`iphoneos`). The macro is
/// built for macOS, so such an SDK is kept from its compiler.
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
pub fn foreign_sdk(sdkroot: Option<&str>) -> bool {
    let path = trim(sdkroot.unwrap_or(""));
    let bytes = path.as_bytes();
    let mut end = bytes.len();
    while end > 0 && bytes[end - 1] == b'/' {
        end -= 1;
    }
    let mut start = end;
    while start > 0 && bytes[start - 1] != b'/' {
        start -= 1;
    }
    let name = path[start..end].to_ascii_lowercase();
    for platform in OTHER_SDKS {
        if contains(&name, platform) {
            return true;
        }
    }
    false
}

/// The names of Apple's SDKs for other platforms than macOS, in lower case.
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
const OTHER_SDKS: &[&str] = &[
    "iphoneos",
    "iphonesimulator",
    "appletvos",
    "appletvsimulator",
    "watchos",
    "watchsimulator",
    "xros",
    "xrsimulator",
    "driverkit",
];
