// Structure-aware fuzz target: derive inputs as the compiler hands them
// over, right and wrong, through the engine's C entry point.
// scripts/fuzz.sh builds and runs it with the other targets (`bash
// scripts/fuzz.sh -t derive_fuzz 60` for this one alone); CMake builds it
// without libFuzzer as derive_fuzz_replay, which ctest runs over the seeds
// and fuzz/regressions/derive_fuzz/. The seeds are tests/golden/*.rs and
// tests/ui/*.rs, each behind the byte below, which asks for source mode.
// seed prefix: 0x01
//
// The first byte picks the mode and the changes made to the tokens:
//   bit 0   1: the rest is Rust source; every struct, enum or union in it
//           (at the top level or in an inline module) is one input, its
//           #[derive] attributes left out. 0: the rest drives a generator
//           that writes one derive input: any item shape, generics, where
//           clauses, and every attribute form of the derive, right and
//           wrong, in places where it belongs and where it does not; names
//           outside ASCII; and the invisible groups in which the compiler
//           hands over what a macro's fragments took ($x:ty, $x:path,
//           $x:expr, $x:literal, $x:lifetime, $x:vis, $x:meta), wherever
//           they may stand.
//           In both modes `$(...)` in the text is such a group
//           (fuzz/fragments.h).
//   bit 1   span ids shuffled, so that spans come in any order;
//   bit 2   some span ids shared or set to the call site's, as tokens made
//           by a macro have them;
//   bit 3   runs of tokens wrapped in invisible groups, as a macro's
//           fragments arrive;
//   bit 4   identifiers made raw or not raw.
// The changes draw from a generator seeded with the input's hash. Every
// expansion is checked as fuzz_check.h says.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "core/context.h"
#include "fragments.h"
#include "fuzz_check.h"
#include "items.h"
#include "tokens/lexer.h"

namespace {

using fb::tokens::Delim;
using fb::tokens::Token;
using fb::tokens::TokenStream;

// The generator's choices, read from the input; 0 once it is used up, so
// that every choice's first option ends the input.
struct Choices {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  size_t pick(size_t k) { return byte() % k; }
  bool maybe() { return byte() & 1; }
  template <size_t N>
  const char* one_of(const char* const (&options)[N]) {
    return options[pick(N)];
  }
};

// Names chosen from a few, so that placeholders and arguments often name
// fields that exist, and so that two fields or variants often clash.
constexpr const char* kFieldNames[] = {"source", "x", "backtrace", "path", "r#type", "msg", "_0", "inner", "r#fn",
                                       "größe", "ñ", "r#λ"};
constexpr const char* kTypeNames[] = {"E", "Error", "r#Struct", "MyError", "T", "Ошибка"};
constexpr const char* kVariantNames[] = {"A", "B", "Io", "Parse", "r#Enum", "Source", "Ärger"};

class Gen {
 public:
  explicit Gen(Choices c) : in_(c) {}

  std::string item() {
    attrs(Place::Item);
    out_ += in_.one_of({"", "pub ", "pub(crate) ", "pub(in crate::m) ", "pub(self) ", "$(pub) ", "$() ",
                        "$(pub(crate)) "});
    switch (in_.pick(16) / 2) {
      case 0: case 1: case 2:
        out_ += "struct ";
        name(kTypeNames);
        generics();
        where_clause();
        named_fields();
        break;
      case 3:
        out_ += "struct ";
        name(kTypeNames);
        generics();
        tuple_fields();
        where_clause();
        out_ += ";";
        break;
      case 4:
        out_ += "struct ";
        name(kTypeNames);
        generics();
        where_clause();
        out_ += ";";
        break;
      case 5: case 6:
        out_ += "enum ";
        name(kTypeNames);
        generics();
        where_clause();
        variants();
        break;
      default:
        if (in_.maybe()) {
          out_ += "enum ";
          name(kTypeNames);
          variants();
          break;
        }
        out_ += "union ";
        name(kTypeNames);
        generics();
        where_clause();
        named_fields();
        break;
    }
    return out_;
  }

 private:
  enum class Place { Item, Variant, Field };

  template <size_t N>
  void name(const char* const (&names)[N]) {
    out_ += in_.one_of(names);
    out_ += ' ';
  }

  // Now and then `$(`, which the caller closes with `close(opened)`: what it
  // writes in between arrives as a macro fragment does.
  bool open() {
    if (in_.pick(6) != 0) return false;
    out_ += "$(";
    return true;
  }
  void close(bool opened) {
    if (opened) out_ += ")";
  }

  // Mostly what the derive expects where it expects it; now and then more
  // attributes, of any form and in any place.
  void attrs(Place place) {
    if (in_.pick(4) == 0) doc();
    const size_t k = in_.pick(8);
    if (place != Place::Field) {
      if (k < 5) {
        message();
      } else if (k == 5) {
        out_ += "#[error(transparent)] ";
      }
    } else if (k >= 4) {
      out_ += in_.one_of({"#[source] ", "#[from] ", "#[backtrace] ", "#[source] #[backtrace] "});
    }
    if (in_.pick(6) == 0) {
      for (size_t n = 1 + in_.pick(3); n > 0; --n) attr();
    }
  }

  void message() {
    out_ += "#[error(";
    const bool opened = open();
    format_string();
    close(opened);
    arguments();
    out_ += ")] ";
  }

  void attr() {
    switch (in_.pick(10)) {
      case 0: case 1: message(); break;
      case 2: out_ += "#[error(transparent)]"; break;
      case 3: out_ += "#[source]"; break;
      case 4: out_ += "#[from]"; break;
      case 5: out_ += "#[backtrace]"; break;
      case 6:
        out_ += in_.one_of({"#[derive(Debug)]", "#[allow(dead_code)]", "#[cfg(any())]", "#[rustfmt::skip]",
                            "#[non_exhaustive]", "#[repr(u8)]", "#[must_use]", "#[$(error(\"{x}\"))]",
                            "#[$(allow(unused))]", "#[$(source)]", "#[$(error(transparent))]"});
        break;
      default:
        out_ += in_.one_of({"#[error]", "#[error = \"x\"]", "#[error()]", "#[error(transparent, \"x\")]",
                            "#[error(\"a\",)]", "#[error(fmt = \"x\")]", "#[error(1)]", "#[error(b\"x\")]",
                            "#[error(r\"raw {x}\")]", "#[error(r#\"{0} \"quoted\"\"#)]", "#[error(\"x\" \"y\")]",
                            "#[error{\"x\"}]", "#[error[\"x\"]]", "#[source(x)]", "#[from(x)]", "#[backtrace = 1]",
                            "#[error(transparent())]", "#[error(\"{}\" x)]", "#[error(\"x\", = 1)]",
                            "#[error(\"x\", a = )]", "#[error(\"x\", a = 1, a = 2)]", "#[error(\"x\" .y)]",
                            "#[error(\"{x}\"suffix)]", "#[error(concat!(\"a\"))]", "#[error(\"x\"; 1)]",
                            "#[error::more]", "#[from = \"x\"]", "#[source]#[source]"});
        break;
    }
    out_ += ' ';
  }

  void doc() {
    switch (in_.pick(4)) {
      case 0: out_ += "/// A doc {x} comment\n"; break;
      case 1: out_ += "#[doc = \"doc {0}\"]"; break;
      case 2: out_ += "/** block doc */"; break;
      default: out_ += "#[doc(hidden)]"; break;
    }
  }

  void format_string() {
    const bool raw = in_.pick(6) == 0;
    out_ += raw ? "r#\"" : "\"";
    for (size_t n = in_.pick(10); n > 0; --n) {
      switch (in_.pick(10)) {
        case 0: case 1: case 2: case 3: placeholder(); break;
        case 4: out_ += in_.one_of({"failed ", " ", "é ", "日本 ", "x", ":", "$", "#"}); break;
        case 5: out_ += in_.one_of({"{{", "}}", "{{}}", "{{{", "}}}"}); break;
        case 6: out_ += in_.one_of({"{", "}", "{:", "{0", "}{", "{ }", "{:?", "{{x}"}); break;
        default:
          if (raw) {
            out_ += "\\n";  // no escapes in a raw string: a backslash and an n
          } else {
            out_ += in_.one_of({"\\n", "\\t", "\\\\", "\\\"", "\\u{1F600}", "\\x41", "\\0", "\\\n   ", "\\'",
                                "\\u{7B}", "\\x7d"});
          }
          break;
      }
    }
    out_ += raw ? "\"#" : "\"";
  }

  void placeholder() {
    out_ += '{';
    switch (in_.pick(8)) {
      case 0: break;
      case 1: case 2: case 3: out_ += in_.one_of(kFieldNames); break;
      case 4: out_ += in_.one_of({"0", "1", "2", "9", "00", "4294967296"}); break;
      case 5:
        out_ += in_.one_of({"self", "_", "0x", " x", "x ", ".x", "x.y", "Self", "crate", "é", "x→", "ñ·", "r#λ",
                            "r#·", "größe\\u{301}", "\\u{661}"});
        break;
      default: out_ += in_.one_of({"a", "b", "width", "w", "prec"}); break;
    }
    if (in_.maybe()) {
      out_ += ':';
      out_ += in_.one_of({"", "?", "#?", ">8", "08.3", "x", "#X", "e", "width$", ".prec$", ".*", "1$", "<",
                          "^+#010.5?", "p", "w$.p$", "a$", "x?", "#", "-", "0$", ".0$", "$", "🦀^5", ">99999999999",
                          "o", "b", "E", "X", "#b", "#o", "#p"});
    }
    out_ += '}';
  }

  void arguments() {
    for (size_t n = in_.pick(5); n > 0; --n) {
      out_ += in_.pick(12) ? ", " : " ";
      switch (in_.pick(6)) {
        case 0: {
          out_ += in_.one_of({"a", "b", "width", "w", "prec", "r#type", "x", "ñ"});
          out_ += " = ";
          const bool opened = open();
          expr(0);
          close(opened);
          break;
        }
        case 1:
          out_ += '.';
          out_ += in_.one_of(kFieldNames);
          break;
        case 2:
          out_ += in_.one_of({".0", ".1", ".0.1", ".x.len()", ".0 .1", ". x"});
          break;
        default: {
          const bool opened = open();
          expr(0);
          close(opened);
          break;
        }
      }
    }
    if (in_.pick(8) == 0) out_ += ",";
  }

  void expr(int depth) {
    const size_t k = depth > 4 ? 0 : in_.pick(20);
    switch (k) {
      case 0: out_ += in_.one_of({"self.x", "1", "x", ".x", ".0", "\"s\"", "self", "path.display()"}); break;
      case 1: out_ += "self."; out_ += in_.one_of(kFieldNames); break;
      case 2: expr(depth + 1); out_ += in_.one_of({" + ", " - ", " * ", " == ", " && ", " .. ", " ..= ", " as u8 "}); expr(depth + 1); break;
      case 3: {
        constexpr const char* kOpen[] = {"f(", "g::<u8>(", "(", "[", "vec!["};
        const size_t i = in_.pick(5);
        out_ += kOpen[i];
        expr(depth + 1);
        out_ += i < 3 ? ")" : "]";
        break;
      }
      case 4: expr(depth + 1); out_ += in_.one_of({".len()", ".0", ".x", "?", ".await", ".1.2"}); break;
      case 5: out_ += "|v| "; expr(depth + 1); break;
      case 6: out_ += "{ let a = "; expr(depth + 1); out_ += "; a }"; break;
      case 7: out_ += "if "; expr(depth + 1); out_ += " { "; expr(depth + 1); out_ += " } else { 0 }"; break;
      case 8: out_ += "match "; expr(depth + 1); out_ += " { _ => "; expr(depth + 1); out_ += " }"; break;
      case 9: out_ += in_.one_of({"&", "*", "-", "!", "&mut "}); expr(depth + 1); break;
      case 10: out_ += "S { a: "; expr(depth + 1); out_ += " }"; break;
      case 11: out_ += in_.one_of({"<T as Tr>::f()", "T::default()", "format_args!(\"{}\", 1)", "'a'", "1.5e3",
                                   "b'x'", "r#\"raw\"#", "..", "_", "x.y.z", ".r#type", "r#match"}); break;
      case 12: out_ += "("; expr(depth + 1); out_ += ", "; expr(depth + 1); out_ += ")"; break;
      case 15: out_ += "$("; expr(depth + 1); out_ += ")"; break;
      case 13: out_ += in_.one_of({"unsafe { x }", "async { 1 }", "loop { break 1 }", "return", "x = 1", "a < b", "a<b>(c)", "x as *const u8"}); break;
      case 14: out_ += in_.one_of({"-1", "-1.5", "'a: loop { break 'a 1 }", "$('a): loop { break $('a) 1 }", "x.collect::<Vec<_>>()", "x.f::<u8>(1)", "true", "x.0.await?"}); break;
      default: out_ += '.'; out_ += in_.one_of(kFieldNames); break;
    }
  }

  void generics() {
    if (!in_.maybe()) return;
    out_ += '<';
    for (size_t n = in_.pick(5); n > 0; --n) {
      out_ += in_.one_of({"'a", "'b: 'a", "T", "T: Clone", "T: std::fmt::Debug + 'a", "U = i32", "const N: usize",
                          "const M: u8 = 3", "E: ?Sized", "F: Fn(T) -> U", "T: for<'x> Tr<'x>", "S: Into<String>",
                          "T: Iterator<Item = u8>", "'static", "T: std::error::Error + 'static", "#[cfg(x)] T",
                          "const K: i8 = -1", "'c: 'a + 'b", "const A: usize = $(3)", "const B: i8 = $(-1)",
                          "const C: usize = $({ 1 + 2 })", "const D: usize = $(N)", "const F: u8 = $($(7))",
                          "const G: usize = $(<T as Tr<u8, u8>>::C)", "U = $(i32)", "T: $(Clone)",
                          "T: $(std::fmt::Debug) + $(Send)", "$('a)", "$('b): $('a)", "'c: $('a) + $($('b))",
                          "T: $('a)", "#[cfg(x)] $('a)"});
      out_ += ", ";
    }
    out_ += "> ";
  }

  void where_clause() {
    if (in_.pick(3)) return;
    out_ += " where ";
    for (size_t n = in_.pick(4); n > 0; --n) {
      out_ += in_.one_of({"T: std::fmt::Display", "for<'x> &'x T: std::fmt::Debug", "[T; N]: Sized", "Self: Sized",
                          "'a: 'b", "T::Err: std::error::Error", "Vec<T>: Clone", "U: Into<T>",
                          "for<'x: 'y> fn(&'x u8): Copy", "$('a): $('b)", "for<$('x)> &$('x) T: Copy",
                          "T: $('a) + $(Clone)"});
      out_ += ", ";
    }
  }

  void named_fields() {
    out_ += "{ ";
    for (size_t n = in_.pick(6); n > 0; --n) {
      attrs(Place::Field);
      out_ += in_.one_of({"", "pub ", "pub(crate) "});
      name(kFieldNames);
      out_ += ": ";
      type(0);
      out_ += ", ";
    }
    out_ += "} ";
  }

  void tuple_fields() {
    out_ += "(";
    for (size_t n = in_.pick(5); n > 0; --n) {
      attrs(Place::Field);
      out_ += in_.one_of({"", "pub "});
      type(0);
      out_ += ", ";
    }
    out_ += ") ";
  }

  void variants() {
    out_ += "{ ";
    for (size_t n = in_.pick(7); n > 0; --n) {
      attrs(Place::Variant);
      name(kVariantNames);
      switch (in_.pick(4)) {
        case 0: break;
        case 1: tuple_fields(); break;
        case 2: named_fields(); break;
        default:
          out_ += in_.one_of({"= 1", "= $(1)", "= $(-1)", "= <u8 as Tr<u8, u8>>::C", "= $(<T as Tr>::C)",
                              "= 1 << 2 | 1", "= { 3 }", "= X as isize", "= f::<A, B>()", "= $(f::<A, B>())",
                              "= m!(a, b)", "= -(1)"});
          break;
      }
      out_ += ", ";
    }
    out_ += "} ";
  }

  void type(int depth) {
    const bool opened = open();
    type_of(depth);
    close(opened);
  }

  void type_of(int depth) {
    const size_t k = depth > 5 ? 0 : in_.pick(17);
    switch (k) {
      case 0:
        out_ += in_.one_of({"u8", "String", "T", "std::io::Error", "Backtrace", "std::backtrace::Backtrace", "Self",
                            "()", "E", "std::fmt::Error", "&'a str", "[u8]", "!", "_", "dyn std::error::Error",
                            "impl std::fmt::Display", "*const T", "<T as Tr>::Out", "fn(u8) -> u8", "mac!()",
                            "for<'x> fn(&'x u8)", "for<'x> Tr<'x>", "dyn Tr<N = 3>", "extern \"C\" fn(u8, ...)",
                            "impl Tr + use<'a, T>", "Vec::<u8>"});
        break;
      case 1: out_ += "Box<dyn std::error::Error + Send + Sync + 'static>"; break;
      case 2: out_ += "Option<"; type(depth + 1); out_ += ">"; break;
      case 3: out_ += "Box<"; type(depth + 1); out_ += ">"; break;
      case 4: out_ += "&'a "; type(depth + 1); break;
      case 5: out_ += "["; type(depth + 1); out_ += "; N]"; break;
      case 6: out_ += "("; type(depth + 1); out_ += ", "; type(depth + 1); out_ += ")"; break;
      case 7: out_ += "std::sync::Arc<"; type(depth + 1); out_ += ">"; break;
      case 8: out_ += "Option<std::backtrace::Backtrace>"; break;
      case 9: out_ += "Result<"; type(depth + 1); out_ += ", "; type(depth + 1); out_ += ">"; break;
      case 10: out_ += "fn("; type(depth + 1); out_ += ") -> "; type(depth + 1); break;
      case 11: out_ += "Box<dyn Fn("; type(depth + 1); out_ += ") -> "; type(depth + 1); out_ += " + '_>"; break;
      case 12:
        out_ += in_.one_of({"W<$(3)>", "W<$(-1)>", "W<$({ N + 1 })>", "W<$(N)>", "[u8; $(N)]", "W<$($(7))>",
                            "dyn Tr<C = $(3)>", "dyn Tr<Item = $(u8)>", "<T as Tr<$(1), $(u8)>>::A", "$(std::io)::Error",
                            "W<$(\"s\")>", "W<$(true)>", "&$('a) str", "&$($('a)) mut u8", "Cow<$('a), str>",
                            "for<$('x)> fn(&$('x) u8)", "dyn Tr + $('a)", "$(&'a str)", "$(Option<$(T)>)",
                            "$(Backtrace)", "$(&$('a) (dyn std::error::Error + $('static)))"});
        break;
      default: out_ += in_.one_of({"T", "U", "E", "std::io::Error", "String", "anyhow", "u32"}); break;
    }
  }

  Choices in_;
  std::string out_;
};

// Where the changes draw from: splitmix64.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n ? next() % n : 0; }
};

uint64_t hash(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3u;
  return h;
}

enum : uint8_t { kShuffle = 2, kShare = 4, kInvisible = 8, kRaw = 16 };

// Changes the records of one input as `mode` asks.
void change(fuzz::Records& r, uint8_t mode, Rng& rng) {
  std::vector<fb_token>& t = r.tokens;
  if (mode & kInvisible) {
    // Wraps a run of sibling trees in a group without delimiters; every
    // group around the run grows by the new record.
    for (size_t n = 1 + rng.below(3); n > 0 && !t.empty(); --n) {
      const size_t at = rng.below(t.size());
      size_t parent_end = t.size();  // one past the contents of the innermost group around `at`
      for (size_t g = 0; g < at; ++g) {
        if (t[g].kind == FB_GROUP && at <= g + t[g].len) parent_end = g + 1 + t[g].len;
      }
      size_t end = at;
      for (size_t k = 1 + rng.below(4); k > 0 && end < parent_end; --k) {
        end += 1 + (t[end].kind == FB_GROUP ? t[end].len : 0);
      }
      for (size_t g = 0; g < at; ++g) {
        if (t[g].kind == FB_GROUP && at <= g + t[g].len) ++t[g].len;
      }
      fb_token group{};
      group.kind = FB_GROUP;
      group.delim = FB_NONE;
      group.len = static_cast<uint32_t>(end - at);
      group.span = t[at].span;
      group.origin = FB_NO_ORIGIN;
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), group);
    }
  }
  std::vector<uint32_t> ids;
  for (const fb_token& k : t) ids.insert(ids.end(), {k.span, k.open, k.close});
  uint32_t top = 0;
  for (uint32_t id : ids) top = id > top ? id : top;
  std::vector<uint32_t> map(top + 1);
  for (uint32_t i = 0; i <= top; ++i) map[i] = i;
  if (mode & kShuffle) {
    for (uint32_t i = top; i > 1; --i) std::swap(map[i], map[1 + rng.below(i)]);
  }
  if (mode & kShare) {
    for (size_t n = 1 + rng.below(8); n > 0 && top > 0; --n) {
      map[1 + rng.below(top)] = rng.below(2) ? 0 : map[1 + rng.below(top)];
    }
  }
  for (fb_token& k : t) {
    k.span = map[k.span];
    k.open = map[k.open];
    k.close = map[k.close];
  }
  if (mode & kRaw) {
    for (fb_token& k : t) {
      if (k.kind != FB_IDENT || rng.below(4)) continue;
      const std::string_view name(r.text.data() + k.text_start, k.text_len);
      const bool can_be_raw = name != "self" && name != "Self" && name != "super" && name != "crate" &&
                              name != "_" && name.substr(0, 1) != "$";
      if (can_be_raw || (k.flags & FB_FLAG_RAW)) k.flags ^= FB_FLAG_RAW;
    }
  }
}

void run(const TokenStream& tokens, uint8_t mode, Rng& rng) {
  fuzz::Records r;
  if (!fuzz::encode(tokens, r)) return;
  change(r, mode, rng);
  fuzz::check_expansion(r.input());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  Rng rng{hash(data, size)};
  std::string src;
  if (mode & 1) {
    src.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    src = Gen(Choices{data + 1, size - 1}).item();
  }
#ifdef DERIVE_FUZZ_PRINT
  // -DDERIVE_FUZZ_PRINT shows what each input expands, e.g. to look at a
  // finding or at what the generator writes.
  std::fprintf(stderr, "%s\n", src.c_str());
#endif
  fb::tokens::SpanTable spans;
  fb::core::Result<TokenStream> lexed = fb::tokens::lex(src, spans);
  if (!lexed.ok()) {
    // The generator writes only what lexes.
    FUZZ_CHECK(mode & 1);
    return 0;
  }
  const TokenStream tokens = fuzz::fragments(*lexed);
  if (!(mode & 1)) {
    run(tokens, mode, rng);
    return 0;
  }
  std::vector<TokenStream> found = fuzz::derive_items(tokens);
  if (found.empty()) {
    run(tokens, mode, rng);
  }
  for (const TokenStream& item : found) run(item, mode, rng);
  return 0;
}
