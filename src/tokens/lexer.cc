// Rust's lexical grammar, read in one forward pass. Groups are closed with
// an explicit stack of open delimiters, so nesting depth costs heap, not
// native stack. Every literal body is checked with the escape decoder, so a
// literal that lexes has a value.
#include "tokens/lexer.h"

#include "tokens/escape.h"
#include "tokens/lexical.h"
#include "tokens/literal.h"

namespace fb::tokens {

using core::Error;
using core::error_at;
using core::kCallSite;
using core::ok_status;
using core::Result;
using core::Span;
using core::Status;

namespace {

// Offset of the first byte that does not belong to well-formed UTF-8, or npos.
size_t invalid_utf8(Str s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
    } else {
      return i;
    }
    if (len > n - i) return i;
    for (size_t k = 1; k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += len;
  }
  return Str::npos;
}

class Lexer {
 public:
  // Room for about one token per four bytes of source, so that growing the
  // token and span vectors is rare.
  Lexer(Str src, SpanTable& spans, bool before_2021) : src_(src), spans_(spans), before_2021_(before_2021) {
    out_.reserve(src.size() / 4 + 16);
    spans_.entries.reserve(spans_.entries.size() + src.size() / 4 + 16);
  }
  Result<TokenStream> run();

 private:
  struct Open {
    size_t index;  // of the group entry in out_
    char close;    // the expected closing character
  };

  char at(size_t k) const { return k < src_.size() ? src_[k] : '\0'; }
  bool has(size_t k) const { return k < src_.size(); }
  // Length of the whitespace character at k, or 0.
  size_t space_len(size_t k) const;
  bool ident_start(size_t k) const { return ident_char_len(src_, k, true) != 0; }
  // End of the identifier characters from k.
  size_t ident_end(size_t k) const;

  SourcePos pos_at(size_t off);
  Span add_span(size_t lo, size_t hi);
  Error error(size_t lo, size_t hi, String message) { return error_at(add_span(lo, hi), fb::move(message)); }

  Status line_comment();
  Status block_comment();
  void push_doc(size_t lo, size_t hi, Str text, bool inner);
  Status ident_or_prefixed();
  Status raw_ident(size_t lo);
  Status number();
  Status quoted(size_t lo, size_t open_quote, Quoted q, LitKind kind);
  Status raw_quoted(size_t lo, size_t hashes_at, Quoted q, LitKind kind);
  Status quote();
  void push_literal(size_t lo, size_t body_end, LitKind kind);
  void push_punct(size_t k);
  Status close_group(char c);

  Str src_;
  SpanTable& spans_;
  bool before_2021_;
  size_t i_ = 0;
  TokenStream out_;
  Vec<Open> stack_;
  size_t pos_off_ = 0;
  SourcePos pos_{1, 1};
};

size_t Lexer::space_len(size_t k) const {
  unsigned char b = static_cast<unsigned char>(at(k));
  if (b == ' ' || (b >= '\t' && b <= '\r')) return 1;
  if (b == 0xC2 && static_cast<unsigned char>(at(k + 1)) == 0x85) return 2;  // U+0085
  if (b == 0xE2 && static_cast<unsigned char>(at(k + 1)) == 0x80) {
    unsigned char c = static_cast<unsigned char>(at(k + 2));
    if (c == 0x8E || c == 0x8F || c == 0xA8 || c == 0xA9) return 3;  // U+200E, U+200F, U+2028, U+2029
  }
  return 0;
}

size_t Lexer::ident_end(size_t k) const {
  while (size_t w = ident_char_len(src_, k, false)) k += w;
  return k;
}

// Positions are found by walking forward from the last one asked for; an
// earlier offset (only errors ask for one) restarts from the beginning.
SourcePos Lexer::pos_at(size_t off) {
  if (off < pos_off_) {
    pos_off_ = 0;
    pos_ = SourcePos{1, 1};
  }
  for (; pos_off_ < off; ++pos_off_) {
    unsigned char b = static_cast<unsigned char>(src_[pos_off_]);
    if (b == '\n') {
      ++pos_.line;
      pos_.col = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++pos_.col;
    }
  }
  return pos_;
}

Span Lexer::add_span(size_t lo, size_t hi) {
  SpanTable::Entry e;
  e.start = pos_at(lo);
  e.end = pos_at(hi);
  e.lo = static_cast<uint32_t>(lo);
  e.hi = static_cast<uint32_t>(hi);
  return spans_.add(e);
}

Result<TokenStream> Lexer::run() {
  if (src_.size() >= kMaxU32) return error_at(kCallSite, "source too large");
  if (size_t bad = invalid_utf8(src_); bad != Str::npos)
    return error(bad, bad + 1, "stream did not contain valid UTF-8");
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;  // byte order mark

  while (i_ < src_.size()) {
    const char c = src_[i_];
    if (size_t w = space_len(i_)) {
      i_ += w;
    } else if (c == '/' && at(i_ + 1) == '/') {
      FB_TRY(line_comment());
    } else if (c == '/' && at(i_ + 1) == '*') {
      FB_TRY(block_comment());
    } else if (ident_start(i_)) {
      FB_TRY(ident_or_prefixed());
    } else if (is_digit(c)) {
      FB_TRY(number());
    } else if (c == '"') {
      FB_TRY(quoted(i_, i_, Quoted::Str, LitKind::Str));
    } else if (c == '\'') {
      FB_TRY(quote());
    } else if (c == '(' || c == '[' || c == '{') {
      Token g;
      g.kind = Kind::Group;
      g.delim = c == '(' ? Delim::Paren : c == '[' ? Delim::Bracket : Delim::Brace;
      g.open = add_span(i_, i_ + 1);
      stack_.push_back(Open{out_.size(), c == '(' ? ')' : c == '[' ? ']' : '}'});
      out_.push_back(g);
      ++i_;
    } else if (c == ')' || c == ']' || c == '}') {
      FB_TRY(close_group(c));
    } else if (is_punct_char(c)) {
      push_punct(i_);
      ++i_;
    } else {
      return error(i_, i_ + utf8_len(static_cast<unsigned char>(c)), "unknown start of token: " + shown(src_, i_));
    }
  }
  if (!stack_.empty()) {
    const Token& g = out_[stack_.back().index];
    const char* open = g.delim == Delim::Paren ? "(" : g.delim == Delim::Bracket ? "[" : "{";
    return error_at(g.open, String("unclosed delimiter `") + open + "`");
  }
  return fb::move(out_);
}

Status Lexer::close_group(char c) {
  const size_t lo = i_;
  if (stack_.empty()) return error(lo, lo + 1, String("unexpected closing delimiter `") + c + "`");
  if (stack_.back().close != c) return error(lo, lo + 1, String("mismatched closing delimiter `") + c + "`");
  const size_t index = stack_.back().index;
  stack_.pop_back();
  Token& g = out_[index];
  g.close = add_span(lo, lo + 1);
  SpanTable::Entry whole = spans_[g.open];
  whole.end = spans_[g.close].end;
  whole.hi = spans_[g.close].hi;
  g.span = spans_.add(whole);
  g.len = group_len(out_.size() - index - 1);
  ++i_;
  return ok_status();
}

// Joint when the next character is punctuation that starts a punctuation
// token (not a comment, a lifetime or a char literal).
void Lexer::push_punct(size_t k) {
  char n = at(k + 1);
  bool joint = is_punct_char(n) && n != '\'' && !(n == '/' && (at(k + 2) == '/' || at(k + 2) == '*'));
  out_.push_back(make_punct(src_[k], joint ? Spacing::Joint : Spacing::Alone, add_span(k, k + 1)));
}

// `//`, `///` (outer doc, but `////` is plain) and `//!` (inner doc), up to
// the end of the line.
Status Lexer::line_comment() {
  const size_t lo = i_;
  size_t end = src_.find('\n', lo);
  if (end == Str::npos) end = src_.size();
  i_ = end;
  const bool inner = at(lo + 2) == '!';
  const bool outer = at(lo + 2) == '/' && at(lo + 3) != '/';
  if (!inner && !outer) return ok_status();
  if (end > lo + 3 && src_[end - 1] == '\r') --end;  // CRLF line end
  Str text = src_.substr(lo + 3, end - lo - 3);
  if (size_t cr = text.find('\r'); cr != Str::npos)
    return error(lo + 3 + cr, lo + 4 + cr, "bare CR not allowed in doc-comment");
  push_doc(lo, end, text, inner);
  return ok_status();
}

// `/* */` nests. `/** */` is an outer doc comment unless it is `/**/` or
// starts `/***`; `/*! */` is an inner one.
Status Lexer::block_comment() {
  const size_t lo = i_;
  const bool inner = at(lo + 2) == '!';
  const bool outer = at(lo + 2) == '*' && at(lo + 3) != '*' && at(lo + 3) != '/';
  size_t k = lo + 2;
  size_t depth = 1;
  while (depth > 0) {
    if (!has(k))
      return error(lo, lo + 2, inner || outer ? "unterminated block doc-comment" : "unterminated block comment");
    if (src_[k] == '/' && at(k + 1) == '*') {
      ++depth;
      k += 2;
    } else if (src_[k] == '*' && at(k + 1) == '/') {
      --depth;
      k += 2;
    } else {
      ++k;
    }
  }
  i_ = k;
  if (!inner && !outer) return ok_status();
  Str raw = src_.substr(lo + 3, k - 2 - (lo + 3));
  String text;
  text.reserve(raw.size());
  for (size_t j = 0; j < raw.size(); ++j) {
    if (raw[j] != '\r') {
      text += raw[j];
    } else if (j + 1 >= raw.size() || raw[j + 1] != '\n') {
      return error(lo + 3 + j, lo + 4 + j, "bare CR not allowed in block doc-comment");
    }
  }
  push_doc(lo, k, text, inner);
  return ok_status();
}

// `#[doc = "text"]` or `#![doc = "text"]`, every token on the comment's span.
void Lexer::push_doc(size_t lo, size_t hi, Str text, bool inner) {
  const Span s = add_span(lo, hi);
  out_.push_back(make_punct('#', inner ? Spacing::Joint : Spacing::Alone, s));
  if (inner) out_.push_back(make_punct('!', Spacing::Alone, s));
  Token g;
  g.kind = Kind::Group;
  g.delim = Delim::Bracket;
  g.span = g.open = g.close = s;
  g.len = 3;
  out_.push_back(g);
  out_.push_back(make_ident("doc", s));
  out_.push_back(make_punct('=', Spacing::Alone, s));
  out_.push_back(make_literal(spans_.text.copy(str_literal_text(text)), LitKind::Str, s));
}

// An identifier, or a literal or raw identifier that starts with a letter
// prefix: r#name, r"..", b'..', b"..", br"..", c"..", cr"..".
Status Lexer::ident_or_prefixed() {
  const size_t lo = i_;
  const char c = src_[lo];
  const char c1 = at(lo + 1);
  const char c2 = at(lo + 2);
  if (c == 'r' && c1 == '#' && ident_start(lo + 2)) return raw_ident(lo);
  if (c == 'r' && (c1 == '#' || c1 == '"')) return raw_quoted(lo, lo + 1, Quoted::Str, LitKind::RawStr);
  if (c == 'b' && c1 == '\'') return quoted(lo, lo + 1, Quoted::Byte, LitKind::Byte);
  if (c == 'b' && c1 == '"') return quoted(lo, lo + 1, Quoted::ByteStr, LitKind::ByteStr);
  if (c == 'b' && c1 == 'r' && (c2 == '#' || c2 == '"'))
    return raw_quoted(lo, lo + 2, Quoted::ByteStr, LitKind::RawByteStr);
  if (!before_2021_ && c == 'c' && c1 == '"') return quoted(lo, lo + 1, Quoted::CStr, LitKind::CStr);
  if (!before_2021_ && c == 'c' && c1 == 'r' && (c2 == '#' || c2 == '"'))
    return raw_quoted(lo, lo + 2, Quoted::CStr, LitKind::RawCStr);

  const size_t end = ident_end(lo);
  const char next = at(end);
  if (!before_2021_ && (next == '#' || next == '"' || next == '\''))
    return error(lo, end, "prefix `" + String(src_.substr(lo, end - lo)) + "` is unknown");
  out_.push_back(make_ident(src_.substr(lo, end - lo), add_span(lo, end)));
  i_ = end;
  return ok_status();
}

Status Lexer::raw_ident(size_t lo) {
  const size_t end = ident_end(lo + 2);
  Str name = src_.substr(lo + 2, end - lo - 2);
  if (is_reserved_raw_name(name))
    return error(lo, end, "`" + String(name) + "` cannot be a raw identifier");
  out_.push_back(make_ident(name, add_span(lo, end), true));
  i_ = end;
  return ok_status();
}

// A literal's suffix is an identifier right after its body.
void Lexer::push_literal(size_t lo, size_t body_end, LitKind kind) {
  const size_t end = ident_start(body_end) ? ident_end(body_end) : body_end;
  Token t = make_literal(src_.substr(lo, end - lo), kind, add_span(lo, end));
  t.suffix = static_cast<uint32_t>(body_end - lo);
  out_.push_back(t);
  i_ = end;
}

// A number literal (see scan_number) and its suffix.
Status Lexer::number() {
  const size_t lo = i_;
  const NumberScan n = scan_number(src_, lo, [this](size_t k) { return ident_start(k); });
  const char* radix_name = n.radix == 16 ? "hexadecimal" : n.radix == 8 ? "octal" : "binary";
  switch (n.fault) {
    case NumberScan::Fault::None:
      break;
    case NumberScan::Fault::BadDigit:
      return error(n.fault_lo, n.fault_hi, "invalid digit for a base " + uint_text(n.radix) + " literal");
    case NumberScan::Fault::NoDigits:
      return error(n.fault_lo, n.fault_hi, "no valid digits found for number");
    case NumberScan::Fault::RadixFloat:
      return error(n.fault_lo, n.fault_hi, String(radix_name) + " float literal is not supported");
    case NumberScan::Fault::NoExponentDigits:
      return error(n.fault_lo, n.fault_hi, "expected at least one digit in exponent");
  }
  push_literal(lo, n.end, n.is_float ? LitKind::Float : LitKind::Int);
  return ok_status();
}

// "..", b"..", c"..", b'..': `open_quote` is the offset of the opening quote.
Status Lexer::quoted(size_t lo, size_t open_quote, Quoted q, LitKind kind) {
  const size_t quote = open_quote;
  const char mark = src_[quote];
  size_t k = quote + 1;
  if (mark == '"') {
    while (has(k) && src_[k] != '"') k += src_[k] == '\\' ? 2 : 1;
  } else {
    // A byte: like a char literal, it ends at the next `'` on its line.
    while (has(k) && src_[k] != '\'' && src_[k] != '\n') k += src_[k] == '\\' ? 2 : 1;
  }
  if (!has(k) || src_[k] != mark) {
    const char* what = q == Quoted::Byte      ? "unterminated byte constant"
                       : q == Quoted::ByteStr ? "unterminated double quote byte string"
                       : q == Quoted::CStr    ? "unterminated C string"
                                              : "unterminated double quote string";
    return error(lo, quote + 1, what);
  }
  String value;
  EscapeError err;
  if (!unescape(src_.substr(quote + 1, k - quote - 1), q, value, err)) {
    size_t at_err = quote + 1 + err.pos;
    return error(at_err, at_err + 1, err.message);
  }
  push_literal(lo, k + 1, kind);
  return ok_status();
}

// r#"..."#, br"..", cr##".."##: `hashes_at` is the offset after the prefix.
Status Lexer::raw_quoted(size_t lo, size_t hashes_at, Quoted q, LitKind kind) {
  size_t k = hashes_at;
  while (at(k) == '#') ++k;
  const size_t hashes = k - hashes_at;
  if (!has(k)) return error(lo, k, "unterminated raw string");
  if (src_[k] != '"')
    return error(k, k + utf8_len(static_cast<unsigned char>(src_[k])),
                 "found invalid character; only `#` is allowed in raw string delimitation: " + shown(src_, k));
  if (hashes > 255)
    return error(lo, k, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  const size_t body = k + 1;
  size_t close = body;
  for (;;) {
    close = src_.find('"', close);
    if (close == Str::npos) return error(lo, body, "unterminated raw string");
    size_t h = close + 1;
    while (h < close + 1 + hashes && at(h) == '#') ++h;
    if (h == close + 1 + hashes) break;
    ++close;
  }
  String value;
  EscapeError err;
  if (!raw_body(src_.substr(body, close - body), q, value, err)) {
    size_t at_err = body + err.pos;
    return error(at_err, at_err + 1, err.message);
  }
  push_literal(lo, close + 1 + hashes, kind);
  return ok_status();
}

// After `'`: a lifetime (`'a`, `'r#a`) or a char literal (`'a'`, `'\n'`).
// The two differ in whether a quote closes the identifier-like run.
Status Lexer::quote() {
  const size_t lo = i_;
  const size_t k = lo + 1;
  const size_t first_len = has(k) ? utf8_len(static_cast<unsigned char>(src_[k])) : 1;
  const bool can_be_lifetime = at(k + first_len) != '\'' && (ident_start(k) || is_digit(at(k)));
  if (can_be_lifetime) {
    size_t name = k;
    bool raw = false;
    if (at(k) == 'r' && at(k + 1) == '#' && ident_start(k + 2)) {
      name = k + 2;
      raw = true;
    }
    const size_t end = ident_end(name);
    if (!raw && at(end) == '\'') {
      // 'ab': a char literal that holds too much; the decoder says so.
      i_ = lo;
      return quoted(lo, lo, Quoted::Char, LitKind::Char);
    }
    Str text = src_.substr(name, end - name);
    if (is_digit(src_[k])) return error(lo, end, "lifetimes cannot start with a number");
    if (raw && is_reserved_raw_name(text))
      return error(lo, end, "`" + String(text) + "` cannot be a raw lifetime");
    out_.push_back(make_punct('\'', Spacing::Joint, add_span(lo, lo + 1)));
    out_.push_back(make_ident(text, add_span(k, end), raw));
    i_ = end;
    return ok_status();
  }
  // A char literal: one character and its closing quote, or else a run up
  // to the closing quote that must stay on its line and stops at `/`.
  size_t end = k;
  if (has(k) && src_[k] != '\\' && at(k + first_len) == '\'') {
    end = k + first_len;
  } else {
    for (;;) {
      if (!has(end) || src_[end] == '/' || (src_[end] == '\n' && at(end + 1) != '\'')) {
        return error(lo, lo + 1, "unterminated character literal");
      }
      if (src_[end] == '\'') break;
      end += src_[end] == '\\' ? 1 + utf8_len(static_cast<unsigned char>(at(end + 1))) : utf8_len(static_cast<unsigned char>(src_[end]));
    }
  }
  String value;
  EscapeError err;
  if (!unescape(src_.substr(k, end - k), Quoted::Char, value, err)) {
    size_t at_err = k + err.pos;
    return error(at_err, at_err + 1, err.message);
  }
  push_literal(lo, end + 1, LitKind::Char);
  return ok_status();
}

}  // namespace

Result<TokenStream> lex(Str src, SpanTable& spans, bool before_2021) { return Lexer(src, spans, before_2021).run(); }

}  // namespace fb::tokens
