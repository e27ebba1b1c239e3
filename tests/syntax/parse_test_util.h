// Test helpers for the parsers: lexed sources that own their text, error
// positions as "line:col", and hand-made invisible groups.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "base/str.h"
#include "base/string.h"
#include "emit/printer.h"
#include "parse/parse.h"
#include "tokens/lexer.h"

namespace fb {

// The engine's text in test messages and failure output.
inline std::ostream& operator<<(std::ostream& os, Str s) {
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}
inline std::ostream& operator<<(std::ostream& os, const String& s) { return os << s.view(); }

}  // namespace fb

namespace fb::syntax::testing {

// Source text with its tokens and spans; not movable, since the tokens
// point into the text.
class Source {
 public:
  explicit Source(std::string_view text) : text_(text) {
    Result<TokenStream> r = lex(text_, spans_);
    if (r.ok()) {
      tokens_ = std::move(*r);
    } else {
      ADD_FAILURE() << "lex failed: " << r.error().message << " in " << text;
    }
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  const TokenStream& tokens() const { return tokens_; }
  TokenStream& tokens() { return tokens_; }
  Cursor cursor() const { return Cursor::over(tokens_); }
  // "line:col" of a span's start, "call site" for span 0.
  std::string at(Span s) const {
    if (s == kCallSite) return "call site";
    const SpanTable::Entry& e = spans_[s];
    return std::to_string(e.start.line) + ":" + std::to_string(e.start.col);
  }
  std::string at(const Error& e) const { return at(e.start); }

 private:
  std::string text_;
  SpanTable spans_;
  TokenStream tokens_;
};

inline std::string rest(const Cursor& c) { return std::string(print(c.pos(), c.end())); }

// A derive input that must fail to parse with `message` at `at` ("line:col"
// or "call site").
struct ErrorCase {
  const char* src;
  const char* message;
  const char* at;
};

template <size_t N>
void expect_derive_input_errors(const ErrorCase (&cases)[N]) {
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Result<DeriveInput> d = parse_derive_input(s.tokens());
    ASSERT_FALSE(d.ok()) << "parsed";
    EXPECT_EQ(d.error().message, k.message);
    EXPECT_EQ(s.at(d.error()), k.at);
  }
}

// `contents` wrapped in an invisible group, as macro substitution leaves a
// `$t:ty` fragment.
inline TokenStream invisible(const Token* begin, const Token* end) {
  TokenStream out;
  push_group(out, Delim::None, begin, end, kCallSite);
  return out;
}

// `tokens` with each `$(...)` made an invisible group of the parentheses'
// contents, at any depth: `W<$(5)>` is `W<$n>` after `$n:literal` took 5.
inline TokenStream fragments(const Token* begin, const Token* end) {
  TokenStream out;
  for (const Token* t = begin; t < end; t = next_tree(t)) {
    const bool fragment = t->is_punct('$') && t + 1 < end && t[1].is_group(Delim::Paren);
    if (fragment) ++t;
    if (t->is_group()) {
      TokenStream inner = fragments(t + 1, t + 1 + t->len);
      push_group(out, fragment ? Delim::None : t->delim, inner, t->span);
      if (!fragment) {
        out[out.size() - inner.size() - 1].open = t->open;
        out[out.size() - inner.size() - 1].close = t->close;
      }
    } else {
      out.push_back(*t);
    }
  }
  return out;
}
inline TokenStream fragments(const TokenStream& s) { return fragments(s.data(), s.data() + s.size()); }

}  // namespace fb::syntax::testing
