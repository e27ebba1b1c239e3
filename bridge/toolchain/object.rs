//! What the compiler made: whether an object is native code for the host,
//! read from the first bytes of its ELF, COFF or Mach-O header.

use super::text::{arch, concat, contains, find, strip_prefix};

/// An architecture the objects are checked for: that of target triples
/// that start with one of `prefixes`, with its machine numbers in ELF,
/// COFF and Mach-O (0 where the format has none).
struct Cpu {
    prefixes: &'static [&'static str],
    elf: u32,
    coff: u32,
    macho: u32,
}

const CPUS: &[Cpu] = &[
    Cpu {
        prefixes: &["x86_64"],
        elf: 62,
        coff: 0x8664,
        macho: 0x0100_0007,
    },
    Cpu {
        prefixes: &["i686", "i586", "i386"],
        elf: 3,
        coff: 0x14c,
        macho: 7,
    },
    Cpu {
        prefixes: &["aarch64", "arm64"],
        elf: 183,
        coff: 0xaa64,
        macho: 0x0100_000c,
    },
    Cpu {
        prefixes: &["arm", "thumb"],
        elf: 40,
        coff: 0x1c4,
        macho: 12,
    },
    Cpu {
        prefixes: &["riscv"],
        elf: 243,
        coff: 0,
        macho: 0,
    },
    Cpu {
        prefixes: &["powerpc64"],
        elf: 21,
        coff: 0,
        macho: 0,
    },
    Cpu {
        prefixes: &["powerpc"],
        elf: 20,
        coff: 0,
        macho: 0,
    },
    Cpu {
        prefixes: &["s390x"],
        elf: 22,
        coff: 0,
        macho: 0,
    },
    Cpu {
        prefixes: &["loongarch64"],
        elf: 258,
        coff: 0,
        macho: 0,
    },
    Cpu {
        prefixes: &["sparc64"],
        elf: 43,
        coff: 0,
        macho: 0,
    },
    Cpu {
        prefixes: &["mips"],
        elf: 8,
        coff: 0,
        macho: 0,
    },
];

/// The machine number of `arch` in `format`, 0 when the check does not know it.
fn machine_number(arch: &str, format: &str) -> u32 {
    for cpu in CPUS {
        for prefix in cpu.prefixes {
            if strip_prefix(arch, prefix).is_some() {
                return cpu.number(format);
            }
        }
    }
    0
}

impl Cpu {
    fn number(&self, format: &str) -> u32 {
        match format {
            "ELF" => self.elf,
            "COFF" => self.coff,
            _ => self.macho,
        }
    }
}

/// The architecture that `number` stands for in `format`, when the check
/// knows it.
fn machine_name(number: u32, format: &str) -> Option<&'static str> {
    for cpu in CPUS {
        if number != 0 && number == cpu.number(format) {
            return Some(cpu.prefixes[0]);
        }
    }
    None
}

fn byte(bytes: &[u8], at: usize) -> u32 {
    u32::from(bytes.get(at).copied().unwrap_or(0))
}

fn le16(bytes: &[u8], at: usize) -> u32 {
    byte(bytes, at) | byte(bytes, at + 1) << 8
}

fn le32(bytes: &[u8], at: usize) -> u32 {
    le16(bytes, at) | le16(bytes, at + 2) << 16
}

fn be32(bytes: &[u8], at: usize) -> u32 {
    byte(bytes, at) << 24
        | byte(bytes, at + 1) << 16
        | byte(bytes, at + 2) << 8
        | byte(bytes, at + 3)
}

/// The class GUID of a COFF object in the big-object format (`/bigobj`),
/// as the file holds it.
pub const BIGOBJ: &[u8] = &[
    0xc7, 0xa1, 0xba, 0xd1, 0xee, 0xba, 0xa9, 0x4b, 0xaf, 0x20, 0xfa, 0xf6, 0x6a, 0xa4, 0xdc, 0xb8,
];

/// Whether `bytes`, an object the compiler wrote, are native code for
/// `host`; else what they are instead. Objects for Windows are COFF, for
/// Apple's systems Mach-O, for the Unix-like systems ELF; a machine or
/// system that the check does not know passes what it cannot judge.
pub fn check_object(bytes: &[u8], host: &str) -> Result<(), String> {
    let magic = le32(bytes, 0);
    if magic == 0xdec0_4342 || magic == 0x0b17_c0de {
        return Err("LLVM bitcode, not machine code (as -flto or -emit-llvm make)".to_owned());
    }
    if find(bytes, b"__gnu_lto_slim").is_some() {
        return Err(
            "GCC's intermediate code only (as -flto makes without -ffat-lto-objects)".to_owned(),
        );
    }
    let arch = arch(host);
    let (format, machine) = match magic {
        0x464c_457f if byte(bytes, 5) == 2 => ("ELF", byte(bytes, 18) << 8 | byte(bytes, 19)),
        0x464c_457f => ("ELF", le16(bytes, 18)),
        0xfeed_facf | 0xfeed_face => ("Mach-O", le32(bytes, 4)),
        0xbeba_feca => {
            // A universal object: the host's among its architectures.
            let want = machine_number(arch, "Mach-O");
            let mut found = be32(bytes, 8);
            let mut i = 0;
            while i < be32(bytes, 4) && i < 8 {
                if be32(bytes, 8 + 20 * i as usize) == want {
                    found = want;
                }
                i += 1;
            }
            ("Mach-O", found)
        }
        _ if le16(bytes, 0) == 0 && le16(bytes, 2) == 0xffff => {
            if bytes.len() < 28 || bytes[12..28] != *BIGOBJ {
                return Err(
                    "an object of cl.exe's whole-program optimisation (as /GL makes), not machine code"
                        .to_owned(),
                );
            }
            ("COFF", le16(bytes, 6))
        }
        _ => ("COFF", le16(bytes, 0)),
    };
    let expected = if contains(host, "-windows") {
        "COFF"
    } else if contains(host, "-apple-") {
        "Mach-O"
    } else if contains(host, "-linux")
        || contains(host, "bsd")
        || contains(host, "-dragonfly")
        || contains(host, "-solaris")
        || contains(host, "-illumos")
    {
        "ELF"
    } else {
        ""
    };
    let known = machine_name(machine, format);
    if format == "COFF" && known.is_none() {
        // Not a COFF header after all.
        if expected.is_empty() {
            return Ok(());
        }
        return Err(concat(&[
            "not an object file of the ",
            expected,
            " format of this host",
        ]));
    }
    let article = if format == "ELF" { "an " } else { "a " };
    if !expected.is_empty() && format != expected {
        return Err(concat(&[
            article,
            format,
            " object, where this host links ",
            expected,
            " objects",
        ]));
    }
    let want = machine_number(arch, format);
    if want == 0 || machine == want {
        return Ok(());
    }
    let number;
    let known = match known {
        Some(name) => name,
        None => {
            number = concat(&["machine ", &machine.to_string()]);
            &number
        }
    };
    Err(concat(&[
        article,
        format,
        " object for ",
        known,
        ", not for this ",
        arch,
        " host",
    ]))
}

/// Whether a Mach-O object for an Apple host (the host's slice of a
/// universal one) is for macOS, as its `LC_BUILD_VERSION` or
/// `LC_VERSION_MIN_*` command says; else which platform it is for. A
/// compiler picks iOS or another platform from its deployment target
/// variables when no `-mmacosx-version-min` says otherwise, and its object
/// has the host's format and CPU all the same. An object that names no
/// platform passes.
#[cfg(any(target_vendor = "apple", test, flubbox_every_host))]
pub fn check_platform(bytes: &[u8], host: &str) -> Result<(), String> {
    if !contains(host, "-apple-") {
        return Ok(());
    }
    let mut at = 0;
    if le32(bytes, 0) == 0xbeba_feca {
        let want = machine_number(arch(host), "Mach-O");
        let mut i = 0;
        while i < be32(bytes, 4) && i < 8 {
            let entry = 8 + 20 * i as usize;
            if be32(bytes, entry) == want {
                at = be32(bytes, entry + 8) as usize;
            }
            i += 1;
        }
    }
    let commands = match le32(bytes, at) {
        0xfeed_facf => at + 32,
        0xfeed_face => at + 28,
        _ => return Ok(()),
    };
    let mut cmd = commands;
    let mut left = le32(bytes, at + 16);
    let platform = loop {
        if left == 0 || cmd >= bytes.len() {
            return Ok(());
        }
        match le32(bytes, cmd) {
            0x32 => break le32(bytes, cmd + 8),
            0x24 => break 1,
            0x25 => break 2,
            0x2f => break 3,
            0x30 => break 4,
            _ => {}
        }
        let size = le32(bytes, cmd + 4) as usize;
        if size < 8 {
            return Ok(());
        }
        cmd += size;
        left -= 1;
    };
    let name = match platform {
        1 => return Ok(()),
        2 => "iOS",
        3 => "tvOS",
        4 => "watchOS",
        5 => "bridgeOS",
        6 => "Mac Catalyst",
        7 => "the iOS Simulator",
        8 => "the tvOS Simulator",
        9 => "the watchOS Simulator",
        10 => "DriverKit",
        11 => "visionOS",
        12 => "the visionOS Simulator",
        _ => "another of Apple's platforms",
    };
    Err(concat(&["a Mach-O object for ", name, ", not for macOS"]))
}
