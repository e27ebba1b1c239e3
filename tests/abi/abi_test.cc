#include "abi/engine_abi.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "abi/abi_codec.h"
#include "core/context.h"
#include "emit/printer.h"
#include "tokens/lexer.h"

namespace fb {
namespace {

using tokens::Kind;
using tokens::LitKind;
using tokens::Token;
using tokens::TokenStream;

TokenStream lex_ok(std::string_view src) {
  tokens::SpanTable spans;
  core::Result<TokenStream> r = tokens::lex(src, spans);
  EXPECT_TRUE(r.ok()) << src;
  return r.ok() ? *r : TokenStream{};
}

TokenStream one(const Token& t) {
  TokenStream s;
  s.push_back(t);
  return s;
}

// The encoded form of `s`, owned.
struct Encoded {
  fb_output out{};
  explicit Encoded(const TokenStream& s) {
    core::Ctx ctx;
    String error;
    EXPECT_TRUE(abi::encode(ctx, s, fb_input{}, out, error)) << std::string(error);
  }
  ~Encoded() { fb_output_free(&out); }
  Encoded(const Encoded&) = delete;
  Encoded& operator=(const Encoded&) = delete;
  fb_input input() const { return fb_input{out.tokens, out.token_count, out.text, out.text_len}; }
};

void expect_same(const TokenStream& a, const TokenStream& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("token " + std::to_string(i) + " `" + std::string(a[i].text) + "`");
    EXPECT_EQ(a[i].kind, b[i].kind);
    EXPECT_EQ(std::string(a[i].text), std::string(b[i].text));
    EXPECT_EQ(a[i].span, b[i].span);
    EXPECT_EQ(a[i].open, b[i].open);
    EXPECT_EQ(a[i].close, b[i].close);
    EXPECT_EQ(a[i].len, b[i].len);
    EXPECT_EQ(a[i].delim, b[i].delim);
    EXPECT_EQ(a[i].spacing, b[i].spacing);
    EXPECT_EQ(a[i].raw, b[i].raw);
    if (a[i].is_literal()) {
      EXPECT_EQ(a[i].lit, b[i].lit);
      EXPECT_EQ(a[i].suffix, b[i].suffix);
    }
  }
}

TEST(Abi, RoundTripKeepsEveryField) {
  // Every kind of token; literal kinds and suffixes come from the lexer, so
  // the decoder's reading of literal text must agree with it.
  TokenStream s = lex_ok(
      "#[doc = r#\"a \"quoted\" doc\"#] pub struct r#S<'a, T: ?Sized + 'a> where T: Fn(&'a u8) -> u8 {\n"
      "  a: [u8; 0x1fu32], b: (i64, f32), c: S<{ 1.5e3f64 }>, d: Option<&'a T>,\n"
      "}\n"
      "x!(\"s\\n\" 'c' b'b' b\"bs\" br##\"r\"## c\"c\" cr\"r\" 1. 2_000 0b1010 3e-4 7f32 \"s\"suffix);\n"
      ">>= ... :: -> => $ @ ~ ? #");
  ASSERT_FALSE(s.empty());
  // An invisible group, which source text cannot spell, and the `$crate`
  // identifier of macro_rules! expansions.
  TokenStream inner = lex_ok("a + b");
  tokens::push_group(s, tokens::Delim::None, inner, 5);
  s.push_back(tokens::make_ident("$crate", 6));
  Encoded e(s);
  TokenStream back;
  String error;
  ASSERT_TRUE(abi::decode(e.input(), back, error)) << std::string(error);
  expect_same(s, back);
  EXPECT_EQ(std::string(emit::print(s)), std::string(emit::print(back)));
}

TEST(Abi, ClassifiesLiteralText) {
  struct Case {
    const char* text;
    LitKind kind;
    uint32_t suffix;
  } cases[] = {
      {"\"a\"", LitKind::Str, 3},          {"\"a\"x", LitKind::Str, 3},
      {"\"\\\"\"", LitKind::Str, 4},       {"r\"a\"", LitKind::RawStr, 4},
      {"r##\"a\"#\"##", LitKind::RawStr, 10}, {"b'a'", LitKind::Byte, 4},
      {"b\"a\"", LitKind::ByteStr, 4},     {"br#\"a\"#", LitKind::RawByteStr, 7},
      {"c\"a\"", LitKind::CStr, 4},        {"cr\"a\"", LitKind::RawCStr, 5},
      {"'\\''", LitKind::Char, 4},         {"'a'_x", LitKind::Char, 3},
      {"0", LitKind::Int, 1},              {"1_000u64", LitKind::Int, 5},
      {"0xffu8", LitKind::Int, 4},         {"0x1f32", LitKind::Int, 6},
      {"0b1010_i32", LitKind::Int, 7},     {"7f32", LitKind::Int, 1},
      {"1.", LitKind::Float, 2},           {"2.5e-3", LitKind::Float, 6},
      {"1e10f64", LitKind::Float, 4},      {"1.0E+2_f32", LitKind::Float, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LitKind kind{};
    uint32_t suffix = 0;
    ASSERT_TRUE(abi::classify_literal(c.text, kind, suffix));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(suffix, c.suffix);
  }
  for (const char* bad : {"", "x", "-1", "\"", "\"a", "'", "r#\"a\"", "r#", "b'", "1.foo", "0x", "1e", "1e+",
                          "1.5.2", "\"a\"1", "2 ", "\"a\"-"}) {
    SCOPED_TRACE(bad);
    LitKind kind{};
    uint32_t suffix = 0;
    EXPECT_FALSE(abi::classify_literal(bad, kind, suffix));
  }
}

// Malformed records, each a small edit of a valid encoding, are refused
// with a message that names the fault.
TEST(Abi, RefusesMalformedRecords) {
  const TokenStream base = lex_ok("a ( b [ c ] ) + \"s\" r#d");
  // 0:a 1:(..) 2:b 3:[..] 4:c 5:+ 6:"s" 7:r#d
  struct Case {
    const char* name;
    std::function<void(fb_token*, size_t&)> edit;
    const char* message;
  };
  const Case cases[] = {
      {"kind", [](fb_token* t, size_t&) { t[0].kind = 9; }, "token 0: bad token kind"},
      {"text past buffer", [](fb_token* t, size_t&) { t[0].text_start = 1000; }, "token 0: text out of range"},
      {"text length overflow", [](fb_token* t, size_t&) { t[0].text_start = 1; t[0].text_len = 0xffffffffu; },
       "token 0: text out of range"},
      {"empty identifier", [](fb_token* t, size_t&) { t[0].text_len = 0; }, "token 0: malformed identifier"},
      {"identifier flags", [](fb_token* t, size_t&) { t[0].flags = FB_FLAG_JOINT; }, "token 0: bad identifier flags"},
      {"identifier as punct", [](fb_token* t, size_t&) { t[0].kind = FB_PUNCT; }, "token 0: malformed punctuation"},
      {"punct as identifier", [](fb_token* t, size_t&) { t[5].kind = FB_IDENT; }, "token 5: malformed identifier"},
      {"literal as identifier", [](fb_token* t, size_t&) { t[6].kind = FB_IDENT; }, "token 6: malformed identifier"},
      {"identifier as literal", [](fb_token* t, size_t&) { t[2].kind = FB_LITERAL; }, "token 2: malformed literal"},
      {"raw literal", [](fb_token* t, size_t&) { t[7].kind = FB_LITERAL; }, "token 7: bad literal flags"},
      {"group with text", [](fb_token* t, size_t&) { t[1].text_len = 1; }, "token 1: group with text"},
      {"delimiter", [](fb_token* t, size_t&) { t[1].delim = 4; }, "token 1: bad delimiter"},
      {"group past end", [](fb_token* t, size_t&) { t[1].len = 7; }, "token 1: group runs past the end of the stream"},
      {"group past parent", [](fb_token* t, size_t&) { t[3].len = 2; },
       "token 3: group runs past its enclosing group"},
      {"len on a token", [](fb_token* t, size_t&) { t[2].len = 1; },
       "token 2: group fields set on a token that is not a group"},
      {"truncated stream", [](fb_token*, size_t& n) { n = 3; }, "token 1: group runs past the end of the stream"},
      // The top bit of a span id is the engine's to set in its output.
      {"span with the resolution bit", [](fb_token* t, size_t&) { t[2].span |= 0x80000000u; },
       "token 2: span id out of range"},
      {"close span with the resolution bit", [](fb_token* t, size_t&) { t[1].close = 0x80000001u; },
       "token 1: span id out of range"},
      {"the mixed site as a token's span", [](fb_token* t, size_t&) { t[2].span = FB_MIXED_SITE; },
       "token 2: span id out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Encoded e(base);
    size_t count = e.out.token_count;
    c.edit(e.out.tokens, count);
    fb_input in = e.input();
    in.token_count = count;
    TokenStream out;
    String error;
    EXPECT_FALSE(abi::decode(in, out, error));
    EXPECT_EQ(std::string(error), c.message);
    // The C entry reports the same fault as an internal error.
    fb_output result{};
    EXPECT_EQ(fb_derive_error(&in, &result), 1);
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(std::string(result.error, result.error_len),
              std::string("internal error: malformed token stream: ") + c.message);
    EXPECT_EQ(result.token_count, 0u);
    fb_output_free(&result);
  }
  // `$crate` is the one identifier with a `$`.
  for (std::string_view name : {"$crat", "$", "$crate2", "a$"}) {
    SCOPED_TRACE(name);
    fb_token record{};
    record.kind = FB_IDENT;
    record.text_len = static_cast<uint32_t>(name.size());
    fb_input in{&record, 1, name.data(), name.size()};
    TokenStream out;
    String error;
    EXPECT_FALSE(abi::decode(in, out, error));
    EXPECT_EQ(std::string(error), "token 0: malformed identifier");
  }

  fb_input missing{nullptr, 3, nullptr, 0};
  TokenStream out;
  String error;
  EXPECT_FALSE(abi::decode(missing, out, error));
  EXPECT_EQ(std::string(error), "token records missing");
}

// The engine's output passes the same checks before it leaves.
TEST(Abi, EncodeRefusesWhatDecodeWould) {
  struct Case {
    TokenStream stream;
    const char* message;
  };
  TokenStream group_past_end;
  tokens::push_group(group_past_end, tokens::Delim::Paren, lex_ok("a b"), 0);
  group_past_end.pop_back();
  const Case cases[] = {
      {one(tokens::make_ident("", 0)), "internal error: malformed output: token 0: malformed identifier"},
      {one(tokens::make_literal("nope", LitKind::Str, 0)),
       "internal error: malformed output: token 0: malformed literal"},
      {group_past_end, "internal error: malformed output: token 0: group runs past the end of the stream"},
      // A character that is no punctuation makes a token the encoder refuses.
      {one(tokens::make_punct('a', tokens::Spacing::Alone, 0)),
       "internal error: malformed output: token 0: malformed punctuation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fb_output out{};
    core::Ctx ctx;
    String error;
    EXPECT_FALSE(abi::encode(ctx, c.stream, fb_input{}, out, error)) << "encoded";
    EXPECT_EQ(std::string(error), c.message);
    EXPECT_EQ(out.tokens, nullptr);
  }
}

// Generated `self` resolves at the call site while it points at the user's
// `#[source]`: such tokens name derived spans, pairs of input span ids that
// travel with the output.
TEST(Abi, DerivedSpansNameInputSpans) {
  TokenStream in = lex_ok("#[error(\"x\")] struct E { #[source] cause: std::io::Error }");
  Encoded e(in);
  fb_input input = e.input();
  fb_output out{};
  ASSERT_EQ(fb_derive_error(&input, &out), 0);
  ASSERT_GT(out.derived_count, 0u);
  for (size_t i = 0; i < 2 * out.derived_count; ++i) EXPECT_LT(out.derived[i], in.size() + 1);
  size_t derived_tokens = 0;
  for (size_t i = 0; i < out.token_count; ++i) {
    uint32_t id = out.tokens[i].span;
    if ((id & 0x80000000u) == 0) continue;
    ++derived_tokens;
    ASSERT_LT(id & 0x7fffffffu, out.derived_count);
    EXPECT_EQ(out.derived[2 * (id & 0x7fffffffu)], 0u);  // resolves at the call site
  }
  EXPECT_GT(derived_tokens, 0u);
  fb_output_free(&out);
  EXPECT_EQ(out.derived, nullptr);
}

std::string record_text(const char* text, const fb_token& r) {
  return r.text_len == 0 ? std::string() : std::string(text + r.text_start, r.text_len);
}

// A leaf copied unchanged from the input names its record, so that the
// caller can hand back its own token; a token whose span or text the engine
// changed names none.
TEST(Abi, CopiedTokensNameTheirInputRecord) {
  TokenStream in = lex_ok("#[error(\"{alpha}\")] struct E { alpha: u8, #[source] cause: std::io::Error }");
  Encoded e(in);
  fb_input input = e.input();
  fb_output out{};
  ASSERT_EQ(fb_derive_error(&input, &out), 0);
  size_t derived = 0;
  std::set<std::string> copied_idents;
  for (size_t i = 0; i < out.token_count; ++i) {
    const fb_token& r = out.tokens[i];
    const std::string text = record_text(out.text, r);
    SCOPED_TRACE("output record " + std::to_string(i) + " `" + text + "`");
    if ((r.span & 0x80000000u) != 0) {
      ++derived;
      EXPECT_EQ(r.origin, FB_NO_ORIGIN);
    }
    if (r.origin == FB_NO_ORIGIN) continue;
    ASSERT_LT(r.origin, input.token_count);
    const fb_token& o = input.tokens[r.origin];
    EXPECT_NE(r.kind, static_cast<uint32_t>(FB_GROUP));
    EXPECT_EQ(r.kind, o.kind);
    EXPECT_EQ(r.flags, o.flags);
    EXPECT_EQ(r.span, o.span);
    EXPECT_EQ(text, record_text(input.text, o));
    if (r.kind == FB_IDENT) copied_idents.insert(text);
  }
  // The type's name in the impl headers, the field names in patterns.
  EXPECT_EQ(copied_idents.count("E"), 1u);
  EXPECT_EQ(copied_idents.count("alpha"), 1u);
  EXPECT_GT(derived, 0u);
  fb_output_free(&out);

  // The encoder compares each token with its record: a changed text or span
  // drops the origin.
  TokenStream decoded;
  String error;
  ASSERT_TRUE(abi::decode(input, decoded, error)) << std::string(error);
  const Token* ident = nullptr;
  for (const Token& t : decoded)
    if (t.is_ident("alpha")) ident = &t;
  ASSERT_NE(ident, nullptr);
  ASSERT_EQ(ident->origin, static_cast<uint32_t>(ident - decoded.data()));
  TokenStream edited;
  edited.push_back(*ident);
  edited.push_back(*ident);
  edited.back().text = "beta";
  edited.push_back(*ident);
  edited.back().span = core::kCallSite;
  core::Ctx ctx;
  fb_output copy{};
  ASSERT_TRUE(abi::encode(ctx, edited, input, copy, error)) << std::string(error);
  ASSERT_EQ(copy.token_count, 3u);
  EXPECT_EQ(copy.tokens[0].origin, ident->origin);
  EXPECT_EQ(copy.tokens[1].origin, FB_NO_ORIGIN);
  EXPECT_EQ(copy.tokens[2].origin, FB_NO_ORIGIN);
  fb_output_free(&copy);
}

TEST(Abi, DeriveEntryReturnsCompileErrorsAsTokens) {
  // Not an item: the parse error comes back as ordinary output tokens whose
  // spans are ids from the input.
  TokenStream in = lex_ok("fn f() {}");
  Encoded e(in);
  fb_input input = e.input();
  fb_output out{};
  ASSERT_EQ(fb_derive_error(&input, &out), 0);
  EXPECT_EQ(out.error, nullptr);
  fb_input back_in{out.tokens, out.token_count, out.text, out.text_len};
  TokenStream back;
  String error;
  ASSERT_TRUE(abi::decode(back_in, back, error)) << std::string(error);
  const std::string text(emit::print(back));
  EXPECT_EQ(text.rfind("::core::compile_error!", 0), 0u) << text;
  for (const Token& t : back) EXPECT_LT(t.span, in.size() + 1);
  fb_output_free(&out);
  fb_output_free(&out);  // freeing a cleared output is harmless
  EXPECT_EQ(out.tokens, nullptr);

  EXPECT_EQ(fb_derive_error(nullptr, &out), 1);
  EXPECT_EQ(std::string(out.error, out.error_len), "internal error: no input");
  fb_output_free(&out);
  EXPECT_EQ(fb_derive_error(&input, nullptr), 1);
  EXPECT_EQ(fb_abi_version(), FB_ABI_VERSION);
}

// An output as text; its span ids, derived ones included, are dropped.
std::string printed(const fb_output& out) {
  std::vector<fb_token> records(out.tokens, out.tokens + out.token_count);
  for (fb_token& r : records) r.span = r.open = r.close = 0;
  TokenStream back;
  String error;
  EXPECT_TRUE(abi::decode(fb_input{records.data(), records.size(), out.text, out.text_len}, back, error))
      << std::string(error);
  return std::string(emit::print(back));
}

// fb_derive_error_with on `src`: the status, and the output as text or
// the internal error's message.
int expand(const char* src, uint32_t options, std::string& text) {
  Encoded e(lex_ok(src));
  fb_input input = e.input();
  fb_output out{};
  const int status = fb_derive_error_with(&input, options, &out);
  if (status == 0) {
    text = printed(out);
  } else {
    text = std::string(out.error, out.error_len);
  }
  fb_output_free(&out);
  return status;
}

// The options word: 0 is fb_derive_error itself, the core-error option
// renames the error trait in generated and fallback impls alike, and a bit
// the engine does not know is refused.
TEST(Abi, OptionsOfDeriveErrorWith) {
  const char* item = "#[error(\"x\")] struct S { source: Inner, backtrace: Backtrace }";
  const char* refused = "union U { a: u8 }";
  std::string plain, with_zero, core, fallback;
  {
    Encoded e(lex_ok(item));
    fb_input input = e.input();
    fb_output out{};
    ASSERT_EQ(fb_derive_error(&input, &out), 0);
    plain = printed(out);
    fb_output_free(&out);
  }
  ASSERT_EQ(expand(item, 0, with_zero), 0);
  EXPECT_EQ(with_zero, plain);
  EXPECT_NE(plain.find("std::error::Error for S"), std::string::npos) << plain;

  ASSERT_EQ(expand(item, FB_OPTION_CORE_ERROR, core), 0);
  for (const char* want : {"impl ::core::error::Error for S", "& (dyn ::core::error::Error + 'static)",
                           "request : & mut ::core::error::Request < '_request >",
                           "provide_ref::< flubbox::__private::Backtrace > (& self . backtrace)"})
    EXPECT_NE(core.find(want), std::string::npos) << want << " in " << core;
  EXPECT_EQ(core.find("std::"), std::string::npos) << core;

  ASSERT_EQ(expand(refused, FB_OPTION_CORE_ERROR, fallback), 0);
  EXPECT_NE(fallback.find("::core::error::Error for U"), std::string::npos) << fallback;
  EXPECT_EQ(fallback.find("std::"), std::string::npos) << fallback;

  std::string message;
  EXPECT_EQ(expand(item, FB_OPTION_CORE_ERROR | 8u, message), 1);
  EXPECT_EQ(message, "internal error: unknown options; rebuild flubbox-derive");
}

// `text` without its `fn provide ... { ... }`.
std::string without_provide(std::string text) {
  const size_t start = text.find("fn provide");
  if (start == std::string::npos) return text;
  size_t end = text.find('{', start);
  for (int depth = 0; end < text.size(); ++end) {
    if (text[end] == '{') ++depth;
    if (text[end] == '}' && --depth == 0) break;
  }
  return text.erase(start - 1, end + 2 - start);  // and the space before it
}

// For a compiler without the `provide` API, the option leaves out the
// method, in structs and enums, with std and core paths alike; nothing
// else changes: the From impl still captures the backtrace, and the
// source and display are the same.
TEST(Abi, NoProvideLeavesOutOnlyTheProvideMethod) {
  const char* items[] = {
      "#[error(\"x {backtrace:?}\")] struct S { #[from] source: Inner, backtrace: Backtrace }",
      "struct T(#[from] #[backtrace] Inner);",
      ("enum E { #[error(\"a\")] A { #[from] source: Inner, #[backtrace] trace: Option<Backtrace> },"
       " #[error(\"b\")] B(#[source] #[backtrace] Inner), #[error(\"c\")] C }"),
  };
  for (const char* item : items) {
    for (uint32_t core : {0u, uint32_t{FB_OPTION_CORE_ERROR}}) {
      std::string with, without;
      ASSERT_EQ(expand(item, core, with), 0) << item;
      ASSERT_EQ(expand(item, core | FB_OPTION_NO_PROVIDE, without), 0) << item;
      ASSERT_NE(with.find("fn provide"), std::string::npos) << with;
      EXPECT_EQ(without.find("provide"), std::string::npos) << without;
      EXPECT_EQ(without, without_provide(with)) << item;
    }
  }
  std::string without;
  ASSERT_EQ(expand(items[0], FB_OPTION_NO_PROVIDE, without), 0);
  EXPECT_NE(without.find("backtrace : ::core::convert::From::from (std::backtrace::Backtrace::capture ())"),
            std::string::npos)
      << without;
}

// With the option, a name of a format string that is no field (a typo, a
// constant) gets a part of the literal: its own bytes, for the bridge to
// point at. A field, `self`, a name written with an escape and a string
// whose positions cannot be followed get none. Nothing else of the output
// changes, and without the option there are no parts.
TEST(Abi, LiteralPartsForNamesThatAreNoField) {
  const std::string item =
      "#[error(\"at \\\"{lin}\\\" {line} {self:?} {\\x6cim} {LIMIT} {lin}\")] struct S { line: u32 }";
  Encoded e(lex_ok(item));
  const fb_input input = e.input();
  fb_output plain{}, parts{};
  ASSERT_EQ(fb_derive_error_with(&input, 0, &plain), 0);
  ASSERT_EQ(fb_derive_error_with(&input, FB_OPTION_LITERAL_PARTS, &parts), 0);
  EXPECT_EQ(plain.part_count, 0u);
  EXPECT_EQ(printed(parts), printed(plain));
  ASSERT_EQ(parts.derived_count, plain.derived_count);
  for (size_t i = 0; i < 2 * plain.derived_count; ++i) EXPECT_EQ(parts.derived[i], plain.derived[i]) << i;

  // The literal's record, and the text each part covers.
  const fb_token* literal = nullptr;
  for (size_t i = 0; i < input.token_count; ++i)
    if (input.tokens[i].kind == FB_LITERAL) literal = &input.tokens[i];
  ASSERT_NE(literal, nullptr);
  const std::string_view text(input.text + literal->text_start, literal->text_len);
  std::vector<std::string> covered;
  for (size_t k = 0; k < parts.part_count; ++k) {
    const uint32_t d = parts.parts[3 * k], start = parts.parts[3 * k + 1], end = parts.parts[3 * k + 2];
    ASSERT_LT(d, parts.derived_count);
    EXPECT_EQ(parts.derived[2 * d], FB_MIXED_SITE);
    EXPECT_EQ(parts.derived[2 * d + 1], literal->span);
    ASSERT_LT(start, end);
    ASSERT_LE(end, text.size());
    covered.emplace_back(text.substr(start, end - start));
  }
  // `lin` once (its second reference adds no argument), `LIMIT`.
  EXPECT_EQ(covered, (std::vector<std::string>{"lin", "LIMIT"}));
  fb_output_free(&plain);
  fb_output_free(&parts);
}

TEST(Abi, DeepNestingIsAnErrorNotACrash) {
  constexpr int kDepth = 100000;
  std::string src = "struct S { a: ";
  for (int i = 0; i < kDepth; ++i) src += '(';
  src += "u8";
  for (int i = 0; i < kDepth; ++i) src += ')';
  src += " }";
  TokenStream in = lex_ok(src);
  Encoded e(in);
  fb_input input = e.input();
  fb_output out{};
  EXPECT_EQ(fb_derive_error(&input, &out), 0);
  fb_output_free(&out);
}

}  // namespace
}  // namespace fb
