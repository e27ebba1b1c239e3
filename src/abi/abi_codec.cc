#include "abi/abi_codec.h"

#include "core/error.h"
#include "tokens/lexical.h"

namespace fb::abi {
namespace {

using tokens::Delim;
using tokens::Kind;
using tokens::LitKind;
using tokens::Spacing;
using tokens::Token;
using tokens::TokenStream;

// Bytes of an identifier; any non-ASCII byte is let through (Unicode
// identifiers arrive already checked by the compiler).
bool ident_start(char c) { return tokens::is_ident_start_ascii(c) || static_cast<unsigned char>(c) >= 0x80; }
bool ident_continue(char c) { return ident_start(c) || tokens::is_digit(c); }

// `$crate` is an identifier too: the compiler hands it over as one in
// items that macro_rules! expanded.
bool is_ident_text(Str s) {
  if (s == "$crate") return true;
  if (s.empty() || !ident_start(s[0])) return false;
  for (char c : s)
    if (!ident_continue(c)) return false;
  return true;
}

// Empty, or an identifier.
bool is_suffix(Str s) { return s.empty() || is_ident_text(s); }

// `"..."`, `b'.'`, `r##"..."##` and the like: `open` is the offset of the
// opening quote or of the first `#` of a raw literal. The suffix starts
// right after the last quote or `#`, since neither can occur in a suffix.
bool quoted(Str text, size_t open, bool raw, char quote, uint32_t& suffix) {
  size_t hashes = 0;
  if (raw) {
    while (open + hashes < text.size() && text[open + hashes] == '#') ++hashes;
    if (open + hashes >= text.size() || text[open + hashes] != '"') return false;
  } else if (open >= text.size() || text[open] != quote) {
    return false;
  }
  const size_t first = open + hashes;  // the opening quote
  size_t end = text.find_last_of(raw ? "\"#" : (quote == '"' ? "\"" : "'"));
  if (end == Str::npos) return false;
  ++end;
  // The closing quote (followed by the hashes of a raw literal) must come
  // after the opening one.
  if (end < first + 2 + hashes) return false;
  const size_t close = end - 1 - hashes;
  if (text[close] != quote) return false;
  for (size_t i = close + 1; i < end; ++i)
    if (text[i] != '#') return false;
  if (!is_suffix(text.substr(end))) return false;
  suffix = static_cast<uint32_t>(end);
  return true;
}

bool number(Str text, LitKind& kind, uint32_t& suffix) {
  const tokens::NumberScan n =
      tokens::scan_number(text, 0, [&](size_t k) { return k < text.size() && ident_start(text[k]); });
  // A digit beyond the radix, and a float part after a radix prefix (where
  // the body ends and the rest is read as a suffix), are the compiler's to
  // report.
  if (n.fault == tokens::NumberScan::Fault::NoDigits || n.fault == tokens::NumberScan::Fault::NoExponentDigits)
    return false;
  if (!is_suffix(text.substr(n.end))) return false;
  kind = n.is_float ? LitKind::Float : LitKind::Int;
  suffix = static_cast<uint32_t>(n.end);
  return true;
}

// The checks shared by decoding and the self-check of encoded output.
class Checker {
 public:
  // `derived`: how many derived spans the records may name; an input names
  // none. `origins`: how many input records an output's records may name
  // as their origin; kIgnoreOrigin for an input, whose origins mean nothing.
  static constexpr size_t kIgnoreOrigin = static_cast<size_t>(-1);
  Checker(const fb_token* tokens, size_t count, const char* text, size_t text_len, size_t derived,
          size_t origins)
      : tokens_(tokens), count_(count), text_(text), text_len_(text_len), derived_(derived), origins_(origins) {}

  // Builds the token stream; `out` may be null for a check only.
  bool run(TokenStream* out, String& error) {
    if (count_ != 0 && tokens_ == nullptr) return fail(error, "token records missing");
    if (text_len_ != 0 && text_ == nullptr) return fail(error, "text buffer missing");
    if (count_ > 0xFFFF'FFFFu) return fail(error, "too many tokens");
    if (out) {
      out->clear();
      out->reserve(count_);
    }
    Vec<size_t> ends;  // where each open group's contents end
    for (size_t i = 0; i < count_; ++i) {
      while (!ends.empty() && ends.back() == i) ends.pop_back();
      Token t;
      if (!token(i, ends, t, error)) return false;
      t.origin = static_cast<uint32_t>(i);
      if (out) out->push_back(t);
    }
    return true;
  }

 private:
  static bool fail(String& error, String message) {
    error = fb::move(message);
    return false;
  }
  bool fail_at(String& error, size_t i, const char* what) const {
    String message = "token ";
    message.append_uint(i);
    return fail(error, message + ": " + what);
  }

  bool token(size_t i, Vec<size_t>& ends, Token& t, String& error) const {
    const fb_token& r = tokens_[i];
    if (r.text_start > text_len_ || r.text_len > text_len_ - r.text_start)
      return fail_at(error, i, "text out of range");
    Str text = r.text_len == 0 ? Str() : Str(text_ + r.text_start, r.text_len);
    t.text = text;
    t.span = r.span;
    if (!span_ok(r.span) || !span_ok(r.open) || !span_ok(r.close)) return fail_at(error, i, "span id out of range");
    if (r.kind != FB_GROUP && (r.delim != 0 || r.len != 0 || r.open != 0 || r.close != 0))
      return fail_at(error, i, "group fields set on a token that is not a group");
    if (origins_ != kIgnoreOrigin && r.origin != FB_NO_ORIGIN && (r.kind == FB_GROUP || r.origin >= origins_))
      return fail_at(error, i, "bad origin");
    // An output record that names its origin is a copy of an input record
    // that decoding checked already.
    if (origins_ != kIgnoreOrigin && r.origin != FB_NO_ORIGIN && r.kind <= FB_LITERAL) return true;
    switch (r.kind) {
      case FB_IDENT:
        if ((r.flags & ~static_cast<uint32_t>(FB_FLAG_RAW)) != 0) return fail_at(error, i, "bad identifier flags");
        if (!is_ident_text(text)) return fail_at(error, i, "malformed identifier");
        set(t.kind, Kind::Ident);
        t.raw = (r.flags & FB_FLAG_RAW) != 0;
        return true;
      case FB_PUNCT:
        if ((r.flags & ~static_cast<uint32_t>(FB_FLAG_JOINT)) != 0) return fail_at(error, i, "bad punctuation flags");
        if (text.size() != 1 || !tokens::is_punct_char(text[0]))
          return fail_at(error, i, "malformed punctuation");
        set(t.kind, Kind::Punct);
        set(t.spacing, (r.flags & FB_FLAG_JOINT) != 0 ? Spacing::Joint : Spacing::Alone);
        return true;
      case FB_LITERAL:
        if (r.flags != 0) return fail_at(error, i, "bad literal flags");
        if (!classify_literal(text, t.lit, t.suffix)) return fail_at(error, i, "malformed literal");
        set(t.kind, Kind::Literal);
        return true;
      case FB_GROUP: {
        if (r.flags != 0) return fail_at(error, i, "bad group flags");
        if (r.delim > FB_NONE) return fail_at(error, i, "bad delimiter");
        if (r.text_len != 0) return fail_at(error, i, "group with text");
        if (r.len > count_ - i - 1) return fail_at(error, i, "group runs past the end of the stream");
        const size_t end = i + 1 + r.len;
        if (!ends.empty() && end > ends.back()) return fail_at(error, i, "group runs past its enclosing group");
        set(t.kind, Kind::Group);
        set(t.delim, static_cast<Delim>(r.delim));
        t.len = r.len;
        t.open = r.open;
        t.close = r.close;
        t.text = {};
        if (r.len != 0) ends.push_back(end);
        return true;
      }
      default:
        return fail_at(error, i, "bad token kind");
    }
  }

  const fb_token* tokens_;
  size_t count_;
  const char* text_;
  size_t text_len_;
  size_t derived_;
  size_t origins_;

  // An input id, or a derived one that exists; the mixed site is only
  // ever what a derived span resolves like.
  bool span_ok(uint32_t id) const {
    if ((id & core::kDerivedSpan) == 0) return id != core::kMixedSite;
    return (id & ~core::kDerivedSpan) < derived_;
  }
};

uint32_t kind_code(Kind k) {
  switch (k) {
    case Kind::Ident: return FB_IDENT;
    case Kind::Punct: return FB_PUNCT;
    case Kind::Literal: return FB_LITERAL;
    case Kind::Group: return FB_GROUP;
  }
  return FB_PUNCT;
}

// Whether `t` still is input record `r`: same kind, flags, span and text.
bool same_as_input(const Token& t, const fb_input& in) {
  if (t.origin == tokens::kNoOrigin || t.origin >= in.token_count || t.is_group()) return false;
  const fb_token& r = in.tokens[t.origin];
  if (r.kind != kind_code(t.kind) || r.span != t.span || r.text_len != t.text.size()) return false;
  uint32_t flags = 0;
  if (t.is_ident() && t.raw) flags = FB_FLAG_RAW;
  if (t.is_punct() && t.joint()) flags = FB_FLAG_JOINT;
  if (r.flags != flags) return false;
  return t.text.empty() || FB_MEMCMP(in.text + r.text_start, t.text.data(), t.text.size()) == 0;
}

}  // namespace

bool classify_literal(Str text, LitKind& kind, uint32_t& suffix) {
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  const char c0 = at(0), c1 = at(1), c2 = at(2);
  struct Shape {
    LitKind kind;
    size_t open;
    bool raw;
    char quote;
  };
  Shape s{};
  if (c0 == '"') {
    s = {LitKind::Str, 0, false, '"'};
  } else if (c0 == '\'') {
    s = {LitKind::Char, 0, false, '\''};
  } else if (c0 == 'r' && (c1 == '"' || c1 == '#')) {
    s = {LitKind::RawStr, 1, true, '"'};
  } else if (c0 == 'b' && c1 == '\'') {
    s = {LitKind::Byte, 1, false, '\''};
  } else if (c0 == 'b' && c1 == '"') {
    s = {LitKind::ByteStr, 1, false, '"'};
  } else if (c0 == 'b' && c1 == 'r' && (c2 == '"' || c2 == '#')) {
    s = {LitKind::RawByteStr, 2, true, '"'};
  } else if (c0 == 'c' && c1 == '"') {
    s = {LitKind::CStr, 1, false, '"'};
  } else if (c0 == 'c' && c1 == 'r' && (c2 == '"' || c2 == '#')) {
    s = {LitKind::RawCStr, 2, true, '"'};
  } else if (tokens::is_digit(c0)) {
    return number(text, kind, suffix);
  } else {
    return false;
  }
  if (!quoted(text, s.open, s.raw, s.quote, suffix)) return false;
  kind = s.kind;
  return true;
}

bool decode(const fb_input& in, TokenStream& out, String& error) {
  return Checker(in.tokens, in.token_count, in.text, in.text_len, 0, Checker::kIgnoreOrigin).run(&out, error);
}

bool encode(const core::Ctx& ctx, const TokenStream& s, const fb_input& in, fb_output& out, String& error) {
  constexpr size_t kMax = 0xFFFF'FFFFu;
  if (s.size() > kMax) {
    error = "internal error: output has too many tokens";
    return false;
  }
  size_t text_len = 0;
  for (const Token& t : s) {
    if (!t.is_group()) text_len += t.text.size();
    if (text_len > kMax) {
      error = "internal error: output text too large";
      return false;
    }
  }
  const Vec<core::DerivedSpan>& derived = ctx.derived_spans();
  auto* tokens = static_cast<fb_token*>(fb::alloc(s.size() * sizeof(fb_token)));
  char* text = static_cast<char*>(fb::alloc(text_len));
  auto* pairs = static_cast<uint32_t*>(fb::alloc(derived.size() * 2 * sizeof(uint32_t)));
  const Vec<core::SpanPart>& parts = ctx.span_parts();
  auto* triples = static_cast<uint32_t*>(fb::alloc(parts.size() * 3 * sizeof(uint32_t)));
  auto fail = [&](Str message) {
    fb::free(tokens);
    fb::free(text);
    fb::free(pairs);
    fb::free(triples);
    error = String(message);
    return false;
  };
  size_t at = 0;
  const Token* const first = s.data();
  for (size_t i = 0; i < s.size(); ++i) {
    const Token& t = first[i];
    fb_token r{};
    r.kind = kind_code(t.kind);
    r.span = t.span;
    r.origin = t.origin != tokens::kNoOrigin && same_as_input(t, in) ? t.origin : FB_NO_ORIGIN;
    switch (t.kind) {
      case Kind::Ident: r.flags = t.raw ? FB_FLAG_RAW : 0; break;
      case Kind::Punct: r.flags = t.joint() ? FB_FLAG_JOINT : 0; break;
      case Kind::Literal: break;
      case Kind::Group:
        r.delim = static_cast<uint32_t>(t.delim);
        r.len = t.len;
        r.open = t.open;
        r.close = t.close;
        break;
    }
    if (!t.is_group() && !t.text.empty()) {
      FB_MEMCPY(text + at, t.text.data(), t.text.size());
      r.text_start = static_cast<uint32_t>(at);
      r.text_len = static_cast<uint32_t>(t.text.size());
      at += t.text.size();
    }
    tokens[i] = r;
  }
  // Derived spans name ids of the input only.
  for (size_t i = 0; i < derived.size(); ++i) {
    if (((derived[i].resolve | derived[i].at) & core::kDerivedSpan) != 0)
      return fail("internal error: malformed output: a derived span names a derived span");
    pairs[2 * i] = derived[i].resolve;
    pairs[2 * i + 1] = derived[i].at;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].derived >= derived.size() || parts[i].start >= parts[i].end ||
        (i > 0 && parts[i].derived <= parts[i - 1].derived))
      return fail("internal error: malformed output: a part of a literal names no derived span");
    triples[3 * i] = parts[i].derived;
    triples[3 * i + 1] = parts[i].start;
    triples[3 * i + 2] = parts[i].end;
  }
  // What leaves the engine obeys the same rules as what enters it. The
  // macro's bridge checks each record it turns into a compiler token for
  // what it relies on (kind, text, ids, groups) and builds without this
  // check (FB_CALLER_CHECKS_OUTPUT),
  // which is an eighth of an expansion's cost; the tests, the tool and the
  // fuzz targets keep it.
#ifndef FB_CALLER_CHECKS_OUTPUT
  String problem;
  if (!Checker(tokens, s.size(), text, text_len, derived.size(), in.token_count).run(nullptr, problem))
    return fail("internal error: malformed output: " + problem);
#endif
  out.tokens = tokens;
  out.token_count = s.size();
  out.text = text;
  out.text_len = text_len;
  out.derived = pairs;
  out.derived_count = derived.size();
  out.parts = triples;
  out.part_count = parts.size();
  return true;
}

bool decode_options(uint32_t bits, core::Options& out) {
  if ((bits & ~static_cast<uint32_t>(FB_OPTION_CORE_ERROR | FB_OPTION_NO_PROVIDE | FB_OPTION_LITERAL_PARTS)) != 0)
    return false;
  out.core_error = (bits & FB_OPTION_CORE_ERROR) != 0;
  out.provide = (bits & FB_OPTION_NO_PROVIDE) == 0;
  out.literal_parts = (bits & FB_OPTION_LITERAL_PARTS) != 0;
  return true;
}

}  // namespace fb::abi
