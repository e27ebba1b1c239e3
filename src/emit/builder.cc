#include "emit/builder.h"

#include "tokens/lexical.h"

namespace fb::emit {

using core::kCallSite;
using core::Span;
using tokens::Delim;
using tokens::group_len;
using tokens::is_digit;
using tokens::is_ident_continue_ascii;
using tokens::is_ident_start_ascii;
using tokens::Kind;
using tokens::LitKind;
using tokens::make_ident;
using tokens::make_literal;
using tokens::make_punct;
using tokens::Spacing;
using tokens::Token;
using tokens::TokenStream;

namespace {

bool delimiter(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }
bool space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

Delim delim_of(char c) {
  switch (c) {
    case '(': case ')': return Delim::Paren;
    case '[': case ']': return Delim::Bracket;
    default: return Delim::Brace;
  }
}

// What one token of a template does. Positions and lengths are offsets
// into the template's text.
enum TemplateStepKind : uint8_t { kStepIdent, kStepSelf, kStepInt, kStepStr, kStepPunct, kStepOpen, kStepClose };

struct TemplateStep {
  uint32_t start;
  uint32_t len;
  uint8_t kind;
  uint8_t arg;  // kStepPunct: the Spacing; kStepOpen: the Delim
};

// The template's next step from `i` on, past any space; false at its end.
bool next_template_step(Str s, size_t& i, TemplateStep& st) {
  while (i < s.size() && space(s[i])) ++i;
  if (i >= s.size()) return false;
  const char c = s[i];
  size_t j = i + 1;
  st.arg = 0;
  if (is_ident_start_ascii(c)) {
    while (j < s.size() && is_ident_continue_ascii(s[j])) ++j;
    // `self` in a template is always the receiver of a method the template
    // writes: it must resolve as the call site's, wherever it points.
    st.kind = s.substr(i, j - i) == "self" ? kStepSelf : kStepIdent;
  } else if (is_digit(c)) {
    while (j < s.size() && is_ident_continue_ascii(s[j])) ++j;
    st.kind = kStepInt;
  } else if (c == '"') {
    while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
    j = j + 1 < s.size() ? j + 1 : s.size();
    st.kind = kStepStr;
  } else if (c == '\'') {
    st.kind = kStepPunct;
    st.arg = static_cast<uint8_t>(Spacing::Joint);
  } else if (c == '(' || c == '[' || c == '{') {
    st.kind = kStepOpen;
    st.arg = static_cast<uint8_t>(delim_of(c));
  } else if (c == ')' || c == ']' || c == '}') {
    st.kind = kStepClose;
  } else {
    bool joint = j < s.size() && !space(s[j]) && !is_ident_continue_ascii(s[j]) && !delimiter(s[j]) &&
                 s[j] != '\'' && s[j] != '"';
    st.kind = kStepPunct;
    st.arg = static_cast<uint8_t>(joint ? Spacing::Joint : Spacing::Alone);
  }
  st.start = static_cast<uint32_t>(i);
  st.len = static_cast<uint32_t>(j - i);
  i = j;
  return true;
}

// The token of a step that is a token of its own (not a delimiter), with
// the call site's span for now.
Token template_token(Str s, const TemplateStep& st) {
  Str text = s.substr(st.start, st.len);
  switch (st.kind) {
    case kStepInt: return make_literal(text, LitKind::Int, kCallSite);
    case kStepStr: return make_literal(text, LitKind::Str, kCallSite);
    case kStepPunct: return make_punct(text[0], static_cast<Spacing>(st.arg), kCallSite);
    default: return make_ident(text, kCallSite);
  }
}

// The tokens of every template met, lexed once per thread: templates are
// static text, so the address and size of one name it for good. A cached
// template is its tokens in order, each with a mark: a plain token takes
// the builder's span as it is copied out, `self` the span resolving at the
// call site, and the delimiters open and close groups through the builder.
// The table lives in thread-local storage (no lock, nothing to free: it
// goes with its thread); a template that no longer fits is lexed on every
// call.
enum TemplateMark : uint8_t { kMarkPlain, kMarkSelf, kMarkOpen, kMarkClose };

struct TemplateSlot {
  const char* text;  // null: free
  uint32_t size;
  uint32_t first;
  uint32_t count;
};

constexpr size_t kTemplateSlots = 512;    // a power of two, filled to half at most
constexpr size_t kTemplateTokens = 3072;  // about three times the tokens of every template

#ifdef FB_ENABLE_ASSERTS
// With asserts, a copy of each template's bytes as first lexed, to check
// on every use that the address still holds them.
constexpr size_t kTemplateBytes = 1 << 15;  // about eight times the text of every template
constexpr uint32_t kNoCopy = 0xFFFF'FFFFu;  // the copies were full
#endif

struct TemplateCache {
  TemplateSlot slots[kTemplateSlots];
  alignas(Token) unsigned char tokens[kTemplateTokens * sizeof(Token)];
  Delim delims[kTemplateTokens];  // of kMarkOpen
  TemplateMark marks[kTemplateTokens];
  uint32_t used_tokens;
  uint32_t used_slots;
#ifdef FB_ENABLE_ASSERTS
  char bytes[kTemplateBytes];
  uint32_t copy_at[kTemplateSlots];  // of each slot: where its copy is, or kNoCopy
  uint32_t used_bytes;
#endif
};

thread_local TemplateCache t_templates;

Token* template_tokens() { return reinterpret_cast<Token*>(t_templates.tokens); }

#ifdef FB_ENABLE_ASSERTS
// Whether the template at `slot` still holds the bytes that were lexed.
bool cached_bytes_unchanged(const TemplateCache& c, size_t slot, Str s) {
  const uint32_t at = c.copy_at[slot];
  return at == kNoCopy || FB_MEMCMP(c.bytes + at, s.data(), s.size()) == 0;
}

void keep_bytes(TemplateCache& c, size_t slot, Str s) {
  if (s.size() > kTemplateBytes - c.used_bytes) {
    c.copy_at[slot] = kNoCopy;
    return;
  }
  FB_MEMCPY(c.bytes + c.used_bytes, s.data(), s.size());
  c.copy_at[slot] = c.used_bytes;
  c.used_bytes += static_cast<uint32_t>(s.size());
}
#endif

// The cached tokens of `s`, lexed now when it is new; null when they do
// not fit.
const TemplateSlot* cached_template(Str s) {
  TemplateCache& c = t_templates;
  if (s.size() > 0xFFFF'FFFFu) return nullptr;
  // The address's bits, without a cast to an integer type that may be
  // narrower than a pointer.
  uint64_t at = 0;
  const char* text = s.data();
  FB_MEMCPY(&at, &text, sizeof text < sizeof at ? sizeof text : sizeof at);
  size_t i = static_cast<size_t>((at ^ (at >> 17) ^ s.size()) * 0x9E37'79B9u) & (kTemplateSlots - 1);
  for (;; i = (i + 1) & (kTemplateSlots - 1)) {
    TemplateSlot& slot = c.slots[i];
    if (slot.text == s.data() && slot.size == s.size()) {
#ifdef FB_ENABLE_ASSERTS
      FB_ASSERT(cached_bytes_unchanged(c, i, s));
#endif
      return &slot;
    }
    if (slot.text == nullptr) break;
  }
  if (c.used_slots >= kTemplateSlots / 2) return nullptr;
  size_t pos = 0;
  uint32_t n = c.used_tokens;
  TemplateStep st;
  while (next_template_step(s, pos, st)) {
    if (n == kTemplateTokens) return nullptr;
    Token t;
    TemplateMark m = kMarkPlain;
    if (st.kind == kStepOpen) {
      set(m, kMarkOpen);
      set(c.delims[n], static_cast<Delim>(st.arg));
    } else if (st.kind == kStepClose) {
      set(m, kMarkClose);
    } else {
      t = template_token(s, st);
      if (st.kind == kStepSelf) set(m, kMarkSelf);
    }
    new (fb::place, template_tokens() + n) Token(t);
    set(c.marks[n++], m);
  }
  TemplateSlot& slot = c.slots[i];
  slot.text = s.data();
  slot.size = static_cast<uint32_t>(s.size());
  slot.first = c.used_tokens;
  slot.count = n - c.used_tokens;
  c.used_tokens = n;
  ++c.used_slots;
#ifdef FB_ENABLE_ASSERTS
  keep_bytes(c, i, s);
#endif
  return &slot;
}

}  // namespace

Builder& Builder::code(Template t) {
  const Str s = t.text();
  if (s.empty()) return *this;
  // Most builders that write a template go on to write a few dozen tokens:
  // room for them at once spares the first doublings.
  if (out_.empty()) out_.reserve(64);
  if (const TemplateSlot* slot = cached_template(s)) {
    const Token* tokens = template_tokens() + slot->first;
    const TemplateMark* marks = t_templates.marks + slot->first;
    const Delim* delims = t_templates.delims + slot->first;
    for (size_t k = 0, n = slot->count; k < n;) {
      if (marks[k] == kMarkPlain) {
        // A run of plain tokens is copied at once, then takes the span.
        size_t end = k + 1;
        while (end < n && marks[end] == kMarkPlain) ++end;
        size_t at = out_.size();
        out_.append(tokens + k, tokens + end);
        for (size_t j = at; j < out_.size(); ++j) out_[j].span = span_;
        k = end;
        continue;
      }
      if (marks[k] == kMarkSelf) {
        Token t = tokens[k];
        t.span = ctx_.resolved_at_call_site(span_);
        out_.push_back(t);
      } else if (marks[k] == kMarkOpen) {
        open(delims[k]);
      } else {
        close();
      }
      ++k;
    }
    return *this;
  }
  // Too many templates for the table: lexed as it goes.
  size_t pos = 0;
  TemplateStep st;
  while (next_template_step(s, pos, st)) {
    if (st.kind == kStepOpen) {
      open(static_cast<Delim>(st.arg));
    } else if (st.kind == kStepClose) {
      close();
    } else {
      Token t = template_token(s, st);
      t.span = st.kind == kStepSelf ? ctx_.resolved_at_call_site(span_) : span_;
      out_.push_back(t);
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
  set(g.kind, Kind::Group);
  set(g.delim, d);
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
  while (!open_.empty()) close();
  return fb::move(out_);
}

}  // namespace fb::emit
