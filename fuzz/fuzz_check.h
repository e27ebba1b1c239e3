// What every expansion must satisfy, whatever the input: the checks the fuzz
// targets run on each call of the engine's entry point. A broken check
// prints what broke and aborts, which the fuzzer reports as a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "tokens/lexical.h"

namespace fuzz {

#define FUZZ_CHECK(ok)                                                                     \
  do {                                                                                     \
    if (!(ok)) {                                                                           \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #ok);          \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

inline std::string_view text_of(const fb_output& out, const fb_token& t) {
  return t.text_len ? std::string_view(out.text + t.text_start, t.text_len) : std::string_view();
}

inline bool same_output(const fb_output& a, const fb_output& b) {
  auto same = [](const void* x, const void* y, size_t n) { return n == 0 || std::memcmp(x, y, n) == 0; };
  return a.token_count == b.token_count && a.text_len == b.text_len && a.derived_count == b.derived_count &&
         a.error_len == b.error_len && same(a.tokens, b.tokens, a.token_count * sizeof(fb_token)) &&
         same(a.text, b.text, a.text_len) && same(a.derived, b.derived, 2 * a.derived_count * sizeof(uint32_t)) &&
         same(a.error, b.error, a.error_len);
}

// The shape of a successful output. Without a compile error it holds at
// least one impl. With one, the error comes first, alone at the top level:
//   ::core::compile_error! { "message" }
// followed by nothing, or by the two impls that keep the type usable.
// Only the engine's own tokens count: those that copy no input record, as
// the input's may spell `compile_error` or `impl` too.
inline void check_shape(const fb_output& out) {
  std::vector<size_t> top;
  for (size_t i = 0; i < out.token_count; i += 1 + (out.tokens[i].kind == FB_GROUP ? out.tokens[i].len : 0)) {
    top.push_back(i);
  }
  auto ident = [&](size_t k, std::string_view name) {
    const fb_token& t = out.tokens[top[k]];
    return t.kind == FB_IDENT && t.flags == 0 && t.origin == FB_NO_ORIGIN && text_of(out, t) == name;
  };
  size_t errors = 0, impls = 0;
  for (size_t k = 0; k < top.size(); ++k) {
    errors += ident(k, "compile_error");
    impls += ident(k, "impl");
  }
  if (errors == 0) {
    FUZZ_CHECK(impls >= 1);
    return;
  }
  FUZZ_CHECK(errors == 1);
  FUZZ_CHECK(top.size() >= 8 && ident(2, "core") && ident(5, "compile_error"));
  const fb_token& body = out.tokens[top[7]];
  FUZZ_CHECK(body.kind == FB_GROUP && body.delim == FB_BRACE && body.len == 1);
  const fb_token& message = out.tokens[top[7] + 1];
  const std::string_view lit = text_of(out, message);
  FUZZ_CHECK(message.kind == FB_LITERAL && lit.size() > 2 && lit.front() == '"' && lit.back() == '"');
  FUZZ_CHECK(impls == 0 || impls == 2);
}

// An identifier the compiler can make (proc_macro's Ident::new panics on
// any other text): `$crate`, or Unicode's identifier characters.
inline bool is_identifier(std::string_view s) {
  if (s == "$crate") return true;
  const fb::Str text(s.data(), s.size());
  size_t k = fb::tokens::ident_char_len(text, 0, true);
  if (k == 0) return false;
  while (size_t w = fb::tokens::ident_char_len(text, k, false)) k += w;
  return k == s.size();
}

// Every identifier of the output is one, when every one of the input is
// (the compiler's are; the C entry point lets any non-ASCII bytes through).
inline void check_identifiers(const fb_input& in, const fb_output& out) {
  for (size_t i = 0; i < in.token_count; ++i) {
    const fb_token& t = in.tokens[i];
    if (t.kind != FB_IDENT) continue;
    if (t.text_start > in.text_len || t.text_len > in.text_len - t.text_start) return;
    if (!is_identifier(std::string_view(in.text + t.text_start, t.text_len))) return;
  }
  for (size_t i = 0; i < out.token_count; ++i) {
    if (out.tokens[i].kind == FB_IDENT) FUZZ_CHECK(is_identifier(text_of(out, out.tokens[i])));
  }
}

// With the option of a bridge that can point into literals: the same
// output as `out`, and parts that each narrow a derived span located at a
// literal of the input to bytes of its text, in the order of the pairs.
inline void check_literal_parts(const fb_input& in, const fb_output& out) {
  fb_output parts{};
  FUZZ_CHECK(fb_derive_error_with(&in, FB_OPTION_LITERAL_PARTS, &parts) == 0);
  FUZZ_CHECK(same_output(out, parts));
  for (size_t k = 0; k < parts.part_count; ++k) {
    const uint32_t d = parts.parts[3 * k], start = parts.parts[3 * k + 1], end = parts.parts[3 * k + 2];
    FUZZ_CHECK(d < parts.derived_count && start < end && (k == 0 || parts.parts[3 * (k - 1)] < d));
    const uint32_t at = parts.derived[2 * d + 1];
    bool inside = false;
    for (size_t i = 0; i < in.token_count; ++i)
      inside = inside || (in.tokens[i].kind == FB_LITERAL && in.tokens[i].span == at && end <= in.tokens[i].text_len);
    FUZZ_CHECK(inside);
  }
  fb_output_free(&parts);
}

// Runs the engine on `in` twice and checks both calls. An input that
// decodes must expand or come back as a compile error, never as an
// internal error.
inline void check_expansion(const fb_input& in) {
  std::set<uint32_t> spans{0};
  for (size_t i = 0; i < in.token_count; ++i) {
    spans.insert(in.tokens[i].span);
    spans.insert(in.tokens[i].open);
    spans.insert(in.tokens[i].close);
  }
  fb::tokens::TokenStream decoded;
  fb::String problem;
  const bool well_formed = fb::abi::decode(in, decoded, problem);

  fb_output out{}, again{};
  const int rc = fb_derive_error(&in, &out);
  const int rc_again = fb_derive_error(&in, &again);
  // Byte for byte the same, the second time.
  FUZZ_CHECK(rc == rc_again && same_output(out, again));
  fb_output_free(&again);

  FUZZ_CHECK(rc == 0 || rc == 1);
  FUZZ_CHECK((rc == 1) == (out.error != nullptr));
  if (rc == 1) {
    FUZZ_CHECK(out.token_count == 0);
    if (well_formed) {
      const std::string_view message(out.error, out.error_len);
      std::fprintf(stderr, "internal error on a well-formed input: %.*s\n", static_cast<int>(message.size()),
                   message.data());
    }
    FUZZ_CHECK(!well_formed);
    fb_output_free(&out);
    return;
  }

  // Derived spans name input spans (a resolve may be the mixed site);
  // with each replaced by its location the output decodes like an input.
  for (size_t i = 0; i < 2 * out.derived_count; ++i)
    FUZZ_CHECK(spans.count(out.derived[i]) || (i % 2 == 0 && out.derived[i] == FB_MIXED_SITE));
  std::vector<fb_token> located(out.tokens, out.tokens + out.token_count);
  for (fb_token& t : located) {
    for (uint32_t* id : {&t.span, &t.open, &t.close}) {
      if (*id & 0x80000000u) {
        FUZZ_CHECK((*id & 0x7fffffffu) < out.derived_count);
        *id = out.derived[2 * (*id & 0x7fffffffu) + 1];
      }
      FUZZ_CHECK(spans.count(*id));
    }
  }
  fb_input back{located.data(), located.size(), out.text, out.text_len};
  fb::tokens::TokenStream tokens;
  fb::String error;
  FUZZ_CHECK(fb::abi::decode(back, tokens, error));
  // An origin names an input record of the same kind, equal to it.
  for (size_t i = 0; i < out.token_count; ++i) {
    const fb_token& r = out.tokens[i];
    if (r.origin == FB_NO_ORIGIN) continue;
    FUZZ_CHECK(r.origin < in.token_count && r.kind != FB_GROUP);
    const fb_token& o = in.tokens[r.origin];
    FUZZ_CHECK(o.kind == r.kind && o.span == r.span && o.flags == r.flags && o.text_len == r.text_len);
    FUZZ_CHECK(r.text_len == 0 || std::memcmp(in.text + o.text_start, out.text + r.text_start, r.text_len) == 0);
  }
  check_shape(out);
  check_identifiers(in, out);
  check_literal_parts(in, out);
  fb_output_free(&out);
}

}  // namespace fuzz
