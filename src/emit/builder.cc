#include "emit/builder.h"

#include "tokens/lexical.h"

namespace fb::syntax {

namespace {

FB_INLINE bool delimiter(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }
FB_INLINE bool space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

Delim delim_of(char c) {
  switch (c) {
    case '(': case ')': return Delim::Paren;
    case '[': case ']': return Delim::Bracket;
    default: return Delim::Brace;
  }
}

}  // namespace

Builder& Builder::code(Str s) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (space(c)) {
      ++i;
    } else if (is_ident_start_ascii(c)) {
      size_t j = i;
      while (j < s.size() && is_ident_continue_ascii(s[j])) ++j;
      Str word = s.substr(i, j - i);
      // `self` in a template is always the receiver of a method the template
      // writes: it must resolve as the call site's, wherever it points.
      out_.push_back(make_ident(word, word == "self" ? ctx_.resolved_at_call_site(span_) : span_));
      i = j;
    } else if (is_digit(c)) {
      size_t j = i;
      while (j < s.size() && is_ident_continue_ascii(s[j])) ++j;
      out_.push_back(make_literal(s.substr(i, j - i), LitKind::Int, span_));
      i = j;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
      out_.push_back(make_literal(s.substr(i, j + 1 - i), LitKind::Str, span_));
      i = j + 1;
    } else if (c == '\'') {
      out_.push_back(make_punct('\'', Spacing::Joint, span_));
      ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      open(delim_of(c));
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      close();
      ++i;
    } else {
      bool joint = i + 1 < s.size() && !space(s[i + 1]) && !is_ident_continue_ascii(s[i + 1]) &&
                   !delimiter(s[i + 1]) && s[i + 1] != '\'' && s[i + 1] != '"';
      out_.push_back(make_punct(c, joint ? Spacing::Joint : Spacing::Alone, span_));
      ++i;
    }
  }
  return *this;
}

Builder& Builder::ident(Str text, Span span, bool raw) {
  out_.push_back(make_ident(ctx_.intern(text), span, raw));
  return *this;
}

Builder& Builder::open(Delim d) {
  Token g;
  g.kind = Kind::Group;
  g.delim = d;
  g.span = g.open = g.close = span_;
  open_.push_back(out_.size());
  out_.push_back(g);
  return *this;
}

Builder& Builder::close() {
  FB_ASSERT(!open_.empty());
  if (open_.empty()) return *this;
  size_t at = open_.back();
  open_.pop_back();
  out_[at].len = group_len(out_.size() - at - 1);
  return *this;
}

TokenStream Builder::take() {
  FB_ASSERT(open_.empty());
  while (!open_.empty()) close();
  return fb::move(out_);
}

}  // namespace fb::syntax
