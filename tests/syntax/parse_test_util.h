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
#include "../../fuzz/fragments.h"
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

namespace fb::syntax {
using namespace fb::core;
using namespace fb::tokens;
using namespace fb::parse;
using namespace fb::emit;
using fb::core::Result;
}  // namespace fb::syntax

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

inline std::string rest(const Cursor& c) { return std::string(print({c.pos(), c.end()})); }

// A derive input that must fail to parse with `message` at `at` ("line:col"
// or "call site"); `$(...)` in it is a macro fragment (see fragments).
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
    Result<DeriveInput> d = parse_derive_input(fuzz::fragments(s.tokens()));
    ASSERT_FALSE(d.ok()) << "parsed";
    EXPECT_EQ(d.error().message, k.message);
    EXPECT_EQ(s.at(d.error()), k.at);
  }
}

// `contents` wrapped in an invisible group, as macro substitution leaves a
// `$t:ty` fragment.
inline TokenStream invisible(const Token* begin, const Token* end) {
  TokenStream out;
  push_group(out, Delim::None, {begin, end}, kCallSite);
  return out;
}

// `$(...)` as an invisible group (fuzz/fragments.h).
using fuzz::fragments;

}  // namespace fb::syntax::testing
