//! The compiler and the archiver as a variable names them: a program, a
//! launcher before it, the compiler cache of `RUSTC_WRAPPER`, and whether
//! the compiler takes cl.exe's flags.

use super::env::{Build, System};
use super::text::{contains, is_one_of, next_word, push_copies, push_words, stem, trim};

/// Compiler caches and distributors that take the compiler as their first
/// argument.
const LAUNCHERS: &[&str] = &[
    "ccache",
    "sccache",
    "distcc",
    "icecc",
    "cachepot",
    "buildcache",
];

/// The compiler caches that a `RUSTC_WRAPPER` may name and that cache C++
/// compiles too, so that they launch the engine's compiler as well.
const CACHES: &[&str] = &["sccache", "cachepot", "buildcache"];

/// Names of GNU-style drivers: a compiler whose name holds one of them
/// takes GNU flags even for an MSVC target.
#[cfg(any(windows, test, flubbox_every_host))]
const GNU_DRIVERS: &[&str] = &["gcc", "g++", "clang", "c++", "icpx", "icpc"];

/// A compiler or archiver as a variable names it: a program and the words
/// that follow it (a launcher's compiler, flags).
pub struct Tool {
    pub program: String,
    pub args: Vec<String>,
    /// The `PATH` it runs with, when not the build script's own (the tools'
    /// folder of Visual Studio first).
    pub path: Option<String>,
}

impl Tool {
    /// Splits `value` on whitespace, unless the whole of it names a file
    /// (a path with spaces in it).
    pub fn parse(value: &str, sys: &dyn System) -> Tool {
        let value = trim(value);
        let (program, rest) = next_word(value);
        if !trim(rest).is_empty() && sys.is_file(value) {
            return Tool::new(value);
        }
        let mut tool = Tool::new(program);
        push_words(&mut tool.args, rest);
        tool
    }

    pub fn new(program: &str) -> Tool {
        Tool {
            program: program.to_owned(),
            args: Vec::new(),
            path: None,
        }
    }

    /// The tool run through the compiler cache that `RUSTC_WRAPPER` names,
    /// when it names one and the tool has no launcher of its own.
    pub fn through_cache(self, rustc_wrapper: Option<&str>) -> Tool {
        let wrapper = trim(rustc_wrapper.unwrap_or(""));
        if wrapper.is_empty() || !is_one_of(&stem(wrapper), CACHES) || self.launcher() {
            return self;
        }
        // Without `Vec::insert`, whose generic code would be compiled in.
        let mut args = Vec::new();
        args.push(self.program);
        push_copies(&mut args, &self.args);
        Tool {
            program: wrapper.to_owned(),
            args,
            path: self.path,
        }
    }

    /// Whether the program is a launcher, the compiler the word after it.
    pub fn launcher(&self) -> bool {
        !self.args.is_empty() && is_one_of(&stem(&self.program), LAUNCHERS)
    }

    /// The compiler's file name without `.exe`, in lower case: the word
    /// after a launcher, else the program.
    pub fn compiler_name(&self) -> String {
        if self.launcher() {
            return stem(&self.args[0]);
        }
        stem(&self.program)
    }

    /// Whether the compiler takes cl.exe's flags: cl and clang-cl by name,
    /// any other compiler of an MSVC target whose name is not that of a
    /// GNU-style driver.
    pub fn is_cl(&self, build: &Build) -> bool {
        let name = self.compiler_name();
        if name == "cl" || name.starts_with("clang-cl") {
            return true;
        }
        build.msvc && !gnu_driver(&name)
    }
}

/// Whether the compiler `name` is a GNU-style driver.
#[cfg(any(windows, test, flubbox_every_host))]
fn gnu_driver(name: &str) -> bool {
    for driver in GNU_DRIVERS {
        if contains(name, driver) {
            return true;
        }
    }
    false
}

/// Only a Windows host has an MSVC target, the one case that asks.
#[cfg(not(any(windows, test, flubbox_every_host)))]
fn gnu_driver(_name: &str) -> bool {
    true
}

/// The compilers tried in turn when no variable names one, for a target
/// that is not MSVC's: `c++` on Windows (a clang++ there may well make
/// objects for MSVC); elsewhere `clang++` (about half of g++'s compile time)
/// when it is there and builds the engine, else `c++`, and on illumos and
/// Solaris, whose GCC packages need not install a `c++`, `g++` after it.
pub fn default_compilers(build: &Build) -> &'static [&'static str] {
    if build.windows {
        &["c++"]
    } else if contains(&build.host, "-illumos") || contains(&build.host, "-solaris") {
        &["clang++", "c++", "g++"]
    } else {
        &["clang++", "c++"]
    }
}
