/*
 * Converts between flat token records and token streams, and holds both directions to the same
 * rules. Decoding walks the records once with a stack of open group ends, and yields tokens whose
 * texts still point into the input buffer. Encoding measures the texts, fills freshly allocated
 * buffers, adds the derived span pairs, and then runs the same checker over what it wrote. `out`
 * is assigned last, so an exception leaves it as it was.
 */
#include "abi_codec.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "lib.h"

namespace fb::abi {
namespace {

using syntax::Delim;
using syntax::Kind;
using syntax::LitKind;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenStream;

constexpr std::string_view kPunctChars = "~!@#$%^&*-=+|;:,<.>/?'";

// Plain range tests, because the `<cctype>` functions depend on the locale and are undefined for
// negative `char` values.
bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Bytes of an identifier; any non-ASCII byte is let through (Unicode
// identifiers arrive already checked by the compiler).
bool ident_start(char c) { return ascii_alpha(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool ident_continue(char c) { return ident_start(c) || ascii_digit(c); }

// `$crate` is an identifier too: the compiler hands it over as one in
// items that macro_rules! expanded.
bool is_ident_text(std::string_view s) {
  // `$` fails ident_start, so this one text has to be accepted before the character checks.
  if (s == "$crate") return true;
  if (s.empty() || !ident_start(s[0])) return false;
  for (char c : s)
    if (!ident_continue(c)) return false;
  return true;
}

// Empty, or an identifier.
bool is_suffix(std::string_view s) { return s.empty() || is_ident_text(s); }

// `"..."`, `b'.'`, `r##"..."##` and the like: `open` is the offset of the
// opening quote or of the first `#` of a raw literal. The suffix starts
// right after the last quote or `#`, since neither can occur in a suffix.
bool quoted(std::string_view text, size_t open, bool raw, char quote, uint32_t& suffix) {
  // Stays 0 for a literal that is not raw, so the offset arithmetic below serves both forms.
  size_t hashes = 0;
  if (raw) {
    while (open + hashes < text.size() && text[open + hashes] == '#') ++hashes;
    if (open + hashes >= text.size() || text[open + hashes] != '"') return false;
  } else if (open >= text.size() || text[open] != quote) {
    return false;
  }
  const size_t first = open + hashes;  // the opening quote
  // Searching from the back steps over escaped and inner quotes without parsing them. In
  // `"a\"b"u8` the last quote is at 5, so `end` becomes 6 and the suffix is `u8`.
  size_t end = text.find_last_of(raw ? "\"#" : (quote == '"' ? "\"" : "'"));
  if (end == std::string_view::npos) return false;
  ++end;
  // The closing quote (followed by the hashes of a raw literal) must come
  // after the opening one.
  if (end < first + 2 + hashes) return false;
  // The check above keeps this past the opening quote, so the subtraction cannot wrap. For
  // `r#"x"#`, `first` is 2 and `end` is 6, which puts the closing quote at 6 - 1 - 1 = 4.
  const size_t close = end - 1 - hashes;
  if (text[close] != quote) return false;
  // Refuses a broken run of hashes: in `r##"x"a#` the quote is where it should be, but an `a`
  // follows it.
  for (size_t i = close + 1; i < end; ++i)
    if (text[i] != '#') return false;
  if (!is_suffix(text.substr(end))) return false;
  // Equals the length of the text when there is no suffix.
  suffix = static_cast<uint32_t>(end);
  return true;
}

// Moves `k` over the digits and any fraction or exponent; what is left must be a suffix. For
// `1_000u64`, `k` stops at 5 and `u64` remains. The caller has already seen that the text starts
// with a digit.
bool number(std::string_view text, LitKind& kind, uint32_t& suffix) {
  // Past the end this gives NUL, which matches none of the characters looked for, so looking ahead
  // needs no bounds checks.
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  size_t k = 0;
  bool decimal = true;
  if (at(0) == '0' && (at(1) == 'x' || at(1) == 'o' || at(1) == 'b')) {
    const bool hex = at(1) == 'x';
    // A number with a base prefix takes no fraction or exponent: in `0x1.5` the rest `.5` is left
    // over and fails as a suffix.
    decimal = false;
    k = 2;
    bool any = false;
    for (; k < text.size() && ((hex ? hex_digit(text[k]) : ascii_digit(text[k])) || text[k] == '_'); ++k)
      any = any || text[k] != '_';
    // Underscores alone are not digits, so `0x_` is refused.
    if (!any) return false;
  } else {
    while (k < text.size() && (ascii_digit(text[k]) || text[k] == '_')) ++k;
  }
  kind = LitKind::Int;
  // Expects `k` on the `e`, and moves it past the sign and digits. Returns false when no digit was
  // found.
  auto exponent = [&]() {
    ++k;
    if (at(k) == '+' || at(k) == '-') ++k;
    bool any = false;
    for (; k < text.size() && (ascii_digit(text[k]) || text[k] == '_'); ++k) any = any || text[k] != '_';
    return any;
  };
  // `1.` is a float, but a dot followed by another dot or by a name is not part of the number. In
  // `1..2` and `1.foo` the dot stays in the rest, which then fails as a suffix.
  if (decimal && at(k) == '.' && at(k + 1) != '.' && !ident_start(at(k + 1))) {
    kind = LitKind::Float;
    ++k;
    if (ascii_digit(at(k))) {
      while (k < text.size() && (ascii_digit(text[k]) || text[k] == '_')) ++k;
      if ((at(k) == 'e' || at(k) == 'E') && !exponent()) return false;
    }
  } else if (decimal && (at(k) == 'e' || at(k) == 'E')) {
    kind = LitKind::Float;
    // An `e` here always starts an exponent, so `1em` is refused rather than read as 1 with the
    // suffix `em`.
    if (!exponent()) return false;
  }
  if (!is_suffix(text.substr(k))) return false;
  suffix = static_cast<uint32_t>(k);
  return true;
}

// The checks shared by decoding and the self-check of encoded output.
class Checker {
 public:
  // `derived`: how many derived spans the records may name; an input names
  // none. `origins`: for an output, how many input records its origins
  // may name; kInput for an input, whose origins go unchecked.
  static constexpr size_t kInput = std::numeric_limits<size_t>::max();
  // Keeps the pointers without copying, so the buffers must stay alive while `run` works.
  Checker(const fb_token* tokens, size_t count, const char* text, size_t text_len, size_t derived,
          size_t origins = kInput)
      : tokens_(tokens), count_(count), text_(text), text_len_(text_len), derived_(derived), origins_(origins) {}

  // Builds the token stream; `out` may be null for a check only.
  bool run(TokenStream* out, std::string& error) {
    if (count_ != 0 && tokens_ == nullptr) return fail(error, "token records missing");
    if (text_len_ != 0 && text_ == nullptr) return fail(error, "text buffer missing");
    // Token indices are kept in 32 bits. With this limit the highest index is 0xFFFFFFFE, which
    // cannot be mistaken for FB_NO_ORIGIN.
    if (count_ > std::numeric_limits<uint32_t>::max()) return fail(error, "too many tokens");
    if (out) {
      // After a failure `out` still holds the tokens read before the bad record, so its contents
      // count only when `run` returns true.
      out->clear();
      out->reserve(count_);
    }
    std::vector<size_t> ends;  // where each open group's contents end
    // Groups that end at `i` are closed before record `i` is read. Several can end together:
    // `((a)) b` has two groups with lengths 2 and 1 at indices 0 and 1, both ending at 3, and both
    // are popped there.
    for (size_t i = 0; i < count_; ++i) {
      while (!ends.empty() && ends.back() == i) ends.pop_back();
      Token t;
      if (!token(i, ends, t, error)) return false;
      if (origins_ != kInput && !origin_ok(tokens_[i]))
        return fail_at(error, i, "origin out of range");
      t.origin = static_cast<uint32_t>(i);
      if (out) out->push_back(t);
    }
    return true;
  }

 private:
  static bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
  }
  bool fail_at(std::string& error, size_t i, const char* what) const {
    return fail(error, "token " + std::to_string(i) + ": " + what);
  }

  // Checks record `i` and fills `t` from it. A group with contents also pushes their end onto
  // `ends`, which bounds the groups nested in it.
  bool token(size_t i, std::vector<size_t>& ends, Token& t, std::string& error) const {
    const fb_token& r = tokens_[i];
    // Compares by subtraction because the sum could wrap in 32 bits: start 8 with length
    // 0xFFFFFFFE would add up to 6 and seem to fit.
    if (r.text_start > text_len_ || r.text_len > text_len_ - r.text_start)
      return fail_at(error, i, "text out of range");
    // An empty text avoids arithmetic on `text_`, which may be null when the buffer is empty.
    std::string_view text = r.text_len == 0 ? std::string_view() : std::string_view(text_ + r.text_start, r.text_len);
    t.text = text;
    t.span = r.span;
    if (!span_ok(r.span) || !span_ok(r.open) || !span_ok(r.close)) return fail_at(error, i, "span id out of range");
    if (r.kind != FB_GROUP && (r.delim != 0 || r.len != 0 || r.open != 0 || r.close != 0))
      return fail_at(error, i, "group fields set on a token that is not a group");
    switch (r.kind) {
      case FB_IDENT:
        if ((r.flags & ~static_cast<uint32_t>(FB_FLAG_RAW)) != 0) return fail_at(error, i, "bad identifier flags");
        if (!is_ident_text(text)) return fail_at(error, i, "malformed identifier");
        t.kind = Kind::Ident;
        t.raw = (r.flags & FB_FLAG_RAW) != 0;
        return true;
      case FB_PUNCT:
        if ((r.flags & ~static_cast<uint32_t>(FB_FLAG_JOINT)) != 0) return fail_at(error, i, "bad punctuation flags");
        if (text.size() != 1 || kPunctChars.find(text[0]) == std::string_view::npos)
          return fail_at(error, i, "malformed punctuation");
        t.kind = Kind::Punct;
        t.spacing = (r.flags & FB_FLAG_JOINT) != 0 ? Spacing::Joint : Spacing::Alone;
        return true;
      case FB_LITERAL:
        if (r.flags != 0) return fail_at(error, i, "bad literal flags");
        if (!classify_literal(text, t.lit, t.suffix)) return fail_at(error, i, "malformed literal");
        t.kind = Kind::Literal;
        return true;
      case FB_GROUP: {
        if (r.flags != 0) return fail_at(error, i, "bad group flags");
        if (r.delim > FB_NONE) return fail_at(error, i, "bad delimiter");
        if (r.text_len != 0) return fail_at(error, i, "group with text");
        // `i` is below `count_`, so the right side cannot wrap. With 5 records, a group at index 2
        // may claim at most 2.
        if (r.len > count_ - i - 1) return fail_at(error, i, "group runs past the end of the stream");
        const size_t end = i + 1 + r.len;
        // The innermost open group is enough to compare with, since its own end was held to the
        // group around it when it was pushed.
        if (!ends.empty() && end > ends.back()) return fail_at(error, i, "group runs past its enclosing group");
        t.kind = Kind::Group;
        t.delim = static_cast<Delim>(r.delim);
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

  // Tests the range only; whether the record really equals its origin is decided by `copies`
  // during encoding.
  bool origin_ok(const fb_token& r) const {
    return r.origin == FB_NO_ORIGIN || (r.kind != FB_GROUP && r.origin < origins_);
  }
  // Ids without the derived bit belong to the caller's table, whose size is not known here, so
  // they pass. With `derived_` at 2, the derived indices 0 and 1 pass and 2 fails; with 0, as in
  // decoding, no derived id passes.
  bool span_ok(uint32_t id) const { return (id & syntax::kDerivedSpan) == 0 || (id & ~syntax::kDerivedSpan) < derived_; }
};

// With no default label, a compiler can warn about a kind that lacks a case. The last return gives
// a value outside the enum some result.
uint32_t kind_code(Kind k) {
  switch (k) {
    case Kind::Ident: return FB_IDENT;
    case Kind::Punct: return FB_PUNCT;
    case Kind::Literal: return FB_LITERAL;
    case Kind::Group: return FB_GROUP;
  }
  return FB_PUNCT;
}

// Whether output record `r`, its text at `text`, is an exact copy of the
// input record `origin` of `in`.
bool copies(const fb_token& r, const char* text, const fb_input& in, uint32_t origin) {
  if (origin >= in.token_count) return false;
  const fb_token& o = in.tokens[origin];
  // A token changed since decoding, for instance given another span, fails here and loses its
  // origin. The range tests come before memcmp reads the input, and empty texts skip it because
  // their pointer may be null.
  return o.kind == r.kind && o.kind != FB_GROUP && o.flags == r.flags && o.span == r.span &&
         o.text_len == r.text_len && o.text_start <= in.text_len && o.text_len <= in.text_len - o.text_start &&
         (r.text_len == 0 || std::memcmp(in.text + o.text_start, text + r.text_start, r.text_len) == 0);
}

// Uses malloc because fb_output_free releases the buffers with `free`. A size of 0 is raised to 1,
// since malloc(0) may return null and would look like exhausted memory.
void* checked_malloc(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Picks the form from the first three characters at most and leaves the rest to `quoted` or
// `number`. `kind` and `suffix` mean something only when this returns true.
bool classify_literal(std::string_view text, LitKind& kind, uint32_t& suffix) {
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  const char c0 = at(0), c1 = at(1), c2 = at(2);
  // `open` is the length of the letter prefix, which is where `quoted` starts looking: 2 for
  // `br#"x"#`, the offset of its `#`.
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
    // A raw identifier such as `r#name` also gets here; `quoted` refuses it, as no quote follows
    // the hash.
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
  } else if (ascii_digit(c0)) {
    return number(text, kind, suffix);
  } else {
    return false;
  }
  if (!quoted(text, s.open, s.raw, s.quote, suffix)) return false;
  kind = s.kind;
  return true;
}

// Passing 0 derived spans makes an input that names one fail.
bool decode(const fb_input& in, TokenStream& out, std::string& error) {
  return Checker(in.tokens, in.token_count, in.text, in.text_len, 0).run(&out, error);
}

void encode(const TokenStream& s, const fb_input& in, fb_output& out) {
  constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
  if (s.size() > kMax) throw InternalError{"internal error: output has too many tokens"};
  size_t text_len = 0;
  for (const Token& t : s) {
    // The copy loop below skips groups by the same test. The two must agree, or the buffer would
    // not match what is written to it.
    if (t.kind != Kind::Group) text_len += t.text.size();
    if (text_len > kMax) throw InternalError{"internal error: output text too large"};
  }
  auto* tokens = static_cast<fb_token*>(checked_malloc(s.size() * sizeof(fb_token)));
  char* text = nullptr;
  // The buffers are plain pointers until `out` takes them, so an exception has to free them by
  // hand.
  try {
    text = static_cast<char*>(checked_malloc(text_len));
  } catch (...) {
    std::free(tokens);
    throw;
  }
  size_t at = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const Token& t = s[i];
    // Starts from zeros, so the group fields of a leaf record stay 0 as the checker demands.
    fb_token r{};
    r.kind = kind_code(t.kind);
    r.span = t.span;
    r.origin = FB_NO_ORIGIN;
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
    if (t.kind != Kind::Group && !t.text.empty()) {
      std::memcpy(text + at, t.text.data(), t.text.size());
      // Fits in 32 bits because the total length was checked before anything was allocated.
      r.text_start = static_cast<uint32_t>(at);
      r.text_len = static_cast<uint32_t>(t.text.size());
      at += t.text.size();
    }
    // Has to follow the copy and the setting of flags and span, because it compares the finished
    // record and its bytes in the new buffer.
    if (t.origin != syntax::kNoOrigin && copies(r, text, in, t.origin)) r.origin = t.origin;
    tokens[i] = r;
  }
  // Derived spans name ids of the input only.
  const std::vector<syntax::DerivedSpan>& derived = syntax::derived_spans();
  uint32_t* pairs = nullptr;
  std::string error;
  try {
    pairs = static_cast<uint32_t*>(checked_malloc(derived.size() * 2 * sizeof(uint32_t)));
    for (size_t i = 0; i < derived.size(); ++i) {
      // Or-ing the two ids tests the derived bit of both at once.
      if (((derived[i].resolve | derived[i].at) & syntax::kDerivedSpan) != 0)
        throw InternalError{"internal error: malformed output: a derived span names a derived span"};
      pairs[2 * i] = derived[i].resolve;
      pairs[2 * i + 1] = derived[i].at;
    }
    // What leaves the engine obeys the same rules as what enters it.
    if (!Checker(tokens, s.size(), text, text_len, derived.size(), in.token_count).run(nullptr, error))
      throw InternalError{"internal error: malformed output: " + error};
  } catch (...) {
    // `pairs` is still null if its own allocation threw, which `free` accepts.
    std::free(tokens);
    std::free(text);
    std::free(pairs);
    throw;
  }
  // Ownership passes to `out` here, after the last step that can throw.
  out.tokens = tokens;
  out.token_count = s.size();
  out.text = text;
  out.text_len = text_len;
  out.derived = pairs;
  out.derived_count = derived.size();
}

}  // namespace fb::abi
