#include "format/fmt.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/shared.h"
#include "core/context.h"
#include "emit/printer.h"
#include "format/trait.h"
#include "model/ast.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"

using fb::format::explicit_named_args;
using fb::format::fallback_explicit_named_args;
using fb::format::FmtArguments;
using fb::format::rewrite_field_shorthand;
using fb::format::take_ident;
using fb::format::take_int;
using fb::format::Trait;
using fb::format::trait_name;
using fb::format::try_explicit_named_args;
using fb::model::Display;
using fb::model::Field;
using fb::codegen::display_tokens;

namespace fb {
namespace {

using tokens::Token;
using tokens::TokenStream;
using parse::Cursor;
using codegen::display_tokens;

constexpr core::Span kLitSpan = 77;  // the format string's span in these tests

TokenStream lex(std::string_view src) {
  static std::vector<std::unique_ptr<std::string>> sources;  // tokens point into them
  sources.push_back(std::make_unique<std::string>(src));
  tokens::SpanTable spans;
  auto r = tokens::lex(*sources.back(), spans);
  if (!r.ok()) {
    ADD_FAILURE() << "lex: " << std::string(r.error().message) << " in " << src;
    return {};
  }
  return std::move(*r);
}

// The same text the way the printer writes it, for comparing streams.
std::string printed(std::string_view src) { return std::string(emit::print(lex(src))); }

// `a r#type x` -> named fields; `0 1 2` -> positional fields.
Vec<Field> fields_of(std::string_view names) {
  Vec<Field> fields;
  for (const Token& t : lex(names)) {
    Field& f = fields.emplace_back();
    if (t.is_ident()) {
      f.member.named = true;
      f.member.ident = t;
    } else {
      f.member.index = static_cast<uint32_t>(std::stoul(std::string(t.text)));
    }
  }
  return fields;
}

// A display attribute as attribute parsing leaves it.
Display display_of(std::string_view literal, std::string_view args) {
  Display d;
  TokenStream lit = lex(literal);
  if (lit.size() == 1) d.format_string = lit[0];
  // Replaces the lexer's span, so that tokens added on behalf of the format string can be
  // recognised afterwards.
  d.format_string.span = kLitSpan;
  d.arg_tokens = lex(args);
  d.needs_formatting = !d.arg_tokens.empty();
  return d;
}

// The arguments after the format string in the formatting call that code
// generation writes for `d`: the user's, then the implicit ones.
TokenStream written_args(core::Ctx& ctx, const Display& d) {
  TokenStream call = display_tokens(ctx, d);
  for (size_t i = 0; i < call.size(); ++i) {
    // `::core::write!(__formatter, "..." args)`
    if (call[i].is_group(tokens::Delim::Paren) && call[i].len >= 3)
      return TokenStream(call.data() + i + 4, call.data() + i + 1 + call[i].len);
  }
  return {};
}

// Pairs come in the container's iteration order, which the tables expect to go by field position
// and not by appearance: `{b}: {a:?}` over `a b` reads `0:Debug 1:Display`.
std::string bounds_text(const Display& d) {
  std::string out;
  for (const auto& [pos, t] : d.implied_trait_bounds) {
    if (!out.empty()) out += ' ';
    out += std::to_string(pos) + ":" + std::string(trait_name(t));
  }
  return out;
}

// want_args is the whole argument list after expansion, the user's part included. bounds has the
// form bounds_text produces, and the two booleans are the expected needs_formatting and
// needs_as_display.
struct Case {
  std::string_view fields;
  std::string_view literal;  // source text of the format string
  std::string_view args;     // source text of the argument tokens
  std::string_view value;    // the rewritten format string's value
  std::string_view want_args;
  std::string_view bounds;
  bool formatting;
  bool as_display;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.literal << " " << c.args << " over [" << c.fields << "]"; }

class ExpandShorthand : public testing::TestWithParam<Case> {};

TEST_P(ExpandShorthand, RewritesReferences) {
  const Case& c = GetParam();
  Display d = display_of(c.literal, c.args);
  size_t before = d.arg_tokens.size();
  const Vec<Field> fields = fields_of(c.fields);
  core::Ctx ctx;
  d.expand_shorthand(ctx, fields);

  auto value = tokens::str_value(d.format_string);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, c.value);
  EXPECT_EQ(d.format_string.lit, tokens::LitKind::Str);
  EXPECT_EQ(d.format_string.span, kLitSpan);
  const TokenStream args = written_args(ctx, d);
  EXPECT_EQ(emit::print(args), printed(c.want_args));
  EXPECT_EQ(bounds_text(d), c.bounds);
  EXPECT_EQ(d.needs_formatting, c.formatting);
  EXPECT_EQ(!d.as_display.empty(), c.as_display);
  // The user's tokens keep their spans; every added one points at the
  // format string, group delimiters included. A named field's local name
  // resolves like the field's identifier, any other name but `self` as the
  // macro's own code.
  for (size_t i = before; i < args.size(); ++i) {
    const Token& t = args[i];
    EXPECT_EQ(ctx.location_of(t.span), kLitSpan) << i;
    // The value of an argument the rewrite added: a field's binding, or a
    // name that is no field.
    if (i > before && args[i - 1].is_punct('=') && t.kind == tokens::Kind::Ident) {
      bool field = false;
      for (const Field& f : fields) {
        std::string binding = f.member.named ? std::string(f.member.ident.text) : "_" + std::to_string(f.member.index);
        field = field || binding == t.text;
      }
      bool mixed = (t.span & core::kDerivedSpan) != 0 &&
                   ctx.derived_spans()[t.span & ~core::kDerivedSpan].resolve == core::kMixedSite;
      EXPECT_EQ(mixed, !field && t.text != "self") << i << " " << std::string(t.text);
    }
    if (t.span != kLitSpan) {
      ASSERT_NE(t.span & core::kDerivedSpan, 0u) << i;
      core::Span resolve = ctx.derived_spans()[t.span & ~core::kDerivedSpan].resolve;
      bool a_field = false;
      for (const Field& f : fields) a_field = a_field || (f.member.named && f.member.ident.span == resolve &&
                                                          f.member.ident.text == t.text);
      EXPECT_TRUE(a_field || resolve == core::kMixedSite) << i << " " << std::string(t.text);
    }
    if (t.is_group()) {
      EXPECT_TRUE(t.open == kLitSpan && t.close == kLitSpan) << i;
    }
  }
  for (size_t i = 0; i < before; ++i) EXPECT_NE(args[i].span, kLitSpan) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandShorthand,
    testing::Values(
        // Nothing to rewrite.
        Case{"a", R"("{}")", "", "{}", "", "", true, false},
        Case{"a", R"("{:?}")", "", "{:?}", "", "", true, false},
        Case{"x", R"("{{x}}")", "", "{{x}}", "", "", true, false},
        Case{"x", R"("no braces")", "", "no braces", "", "", false, false},
        Case{"x", R"("no braces")", ", 1", "no braces", ", 1", "", true, false},
        Case{"x", R"("a } b")", "", "a } b", "", "", true, false},
        // Named and positional fields.
        Case{"a x", R"("{x}")", "", "{x}", ", x = x.as_display()", "1:Display", true, true},
        Case{"a x", R"("{x:?}")", "", "{x:?}", ", x = x", "1:Debug", true, false},
        Case{"0", R"("{0}")", "", "{_0}", ", _0 = _0.as_display()", "0:Display", true, true},
        Case{"0", R"("{0:?}")", "", "{_0:?}", ", _0 = _0", "0:Debug", true, false},
        Case{"0 1", R"("{2} {1}")", "", "{2} {_1}", ", _1 = _1.as_display()", "1:Display", true, true},
        Case{"0 1 2 3 4 5 6 7", R"("{007}")", "", "{_7}", ", _7 = _7.as_display()", "7:Display", true, true},
        Case{"r#type", R"("{r#type}")", "", "{r_type}", ", r_type = r#type.as_display()", "0:Display", true, true},
        Case{"x", R"("{x} and {x:?}")", "", "{x} and {x:?}", ", x = x.as_display()", "0:Debug 0:Display", true,
             true},
        // Shown with `{}` by a later reference: the same argument.
        Case{"x", R"("{x:?} and {x}")", "", "{x:?} and {x}", ", x = x.as_display()", "0:Debug 0:Display", true,
             true},
        Case{"a b", R"("{b}: {a:?}")", "", "{b}: {a:?}", ", b = b.as_display(), a = a", "0:Debug 1:Display", true,
             true},
        // A name that is no field refers to whatever it names where the
        // generated code stands: no bound, no as_display.
        Case{"x", R"("{limit}")", "", "{limit}", ", limit = limit", "", true, false},
        Case{"x", R"("{_0}")", "", "{_0}", ", _0 = _0", "", true, false},
        // `_N` of a tuple's field names its binding; `_00` and `_1` do not.
        Case{"0", R"("{_0} {_00:?} {_1}")", "", "{_0} {_00:?} {_1}", ", _0 = _0, _00 = _00, _1 = _1", "", true,
             false},
        Case{"x", R"("{self:?}")", "", "{self:?}", ", self = self", "", true, false},
        // Explicit arguments and the pending comma.
        Case{"x", R"("{x}")", ", x = 1", "{x}", ", x = 1", "0:Display", true, false},
        Case{"x", R"("{x} {}")", ", y,", "{x} {}", ", y, x = x.as_display()", "0:Display", true, true},
        Case{"x y", R"("{x} {y:?}")", ", z,", "{x} {y:?}", ", z, x = x.as_display(), y = y", "0:Display 1:Debug",
             true, true},
        Case{"x", R"("{} {x}")", ", f(x = 1)", "{} {x}", ", f(x = 1), x = x.as_display()", "0:Display", true, true},
        Case{"B", R"("{B}")", ", f::<A, B = C>()", "{B}", ", f::<A, B = C>(), B = B.as_display()", "0:Display",
             true, true},
        Case{"x", R"("{x}")", ", c = |a, x| a", "{x}", ", c = |a, x| a, x = x.as_display()", "0:Display", true,
             true},
        // The trait comes from the last character of the format spec.
        Case{"x", R"("{x:#010x}")", "", "{x:#010x}", ", x = x", "0:LowerHex", true, false},
        Case{"x", R"("{x:x?}")", "", "{x:x?}", ", x = x", "0:Debug", true, false},
        Case{"x", R"("{x:>8}")", "", "{x:>8}", ", x = x", "0:Display", true, false},
        Case{"a b c d e f g", R"("{a:o}{b:X}{c:p}{d:b}{e:e}{f:E}{g:}")", "", "{a:o}{b:X}{c:p}{d:b}{e:e}{f:E}{g:}",
             ", a = a, b = b, c = c, d = d, e = e, f = f, g = g",
             "0:Octal 1:UpperHex 2:Pointer 3:Binary 4:LowerExp 5:UpperExp 6:Display", true, false},
        // Raw strings come out plain with the same value; escapes survive.
        Case{"x", R"(r"{x}")", "", "{x}", ", x = x.as_display()", "0:Display", true, true},
        Case{"x", R"(r#"say "{x}"\n"#)", "", "say \"{x}\"\\n", ", x = x.as_display()", "0:Display", true, true},
        Case{"x", R"("tab\t{x}\u{e9}")", "", "tab\t{x}\xc3\xa9", ", x = x.as_display()", "0:Display", true, true},
        // Names are read as the lexer reads identifiers, non-ASCII ones
        // included; a character that cannot go on with one ends the name
        // (the compiler then reports the format string).
        Case{"n größe", R"("too large: {größe} bytes")", "", "too large: {größe} bytes",
             ", größe = größe.as_display()", "1:Display", true, true},
        Case{"ñ", R"("{ñ:?} {λ}")", "", "{ñ:?} {λ}", ", ñ = ñ, λ = λ", "0:Debug", true, false},
        Case{"x", R"("{x→} {→x} {x\u{a0}}")", "", "{x→} {→x} {x\xc2\xa0}", ", x = x", "0:Display", true, false},
        Case{"x", R"("{r#·} {·x} {r#é}")", "", "{r#·} {·x} {r_é}", ", r_é = r#é", "", true, false},
        // References that cannot be identifiers are passed through for the
        // compiler to report on the format string.
        Case{"x", R"("{r#} {r#1} {r#self} {r#_} {x}")", "", "{r#} {r#1} {r#self} {r#_} {x}",
             ", x = x.as_display()", "0:Display", true, true}));

// A malformed string keeps the attribute as written, except that
// needs_formatting is set, so that the compiler checks the string itself.
TEST(ExpandShorthand, AbandonsMalformedStringsUntouched) {
  for (std::string_view literal : {R"("{x")", R"("{x:?")", R"("{4294967296}")", R"("ok {x} {")", R"(r"{x")"}) {
    Display d = display_of(literal, ", y");
    d.needs_formatting = false;
    d.implied_trait_bounds.insert(5, Trait::Octal);  // whatever was there survives
    Token before = d.format_string;
    core::Ctx ctx;
    d.expand_shorthand(ctx, fields_of("x"));
    EXPECT_EQ(d.format_string.text, before.text) << literal;
    EXPECT_EQ(d.format_string.lit, before.lit) << literal;
    EXPECT_EQ(emit::print(d.arg_tokens), ", y") << literal;
    EXPECT_TRUE(d.implicit_args.empty()) << literal;
    EXPECT_TRUE(d.needs_formatting) << literal;
    EXPECT_EQ(bounds_text(d), "5:Octal") << literal;
  }
}

TEST(ExpandShorthand, LargestIndexStillFits) {
  Display d = display_of(R"("{4294967295}")", "");
  core::Ctx ctx;
  d.expand_shorthand(ctx, fields_of("0"));
  EXPECT_EQ(*tokens::str_value(d.format_string), "{4294967295}");
  EXPECT_TRUE(d.arg_tokens.empty());
  EXPECT_TRUE(d.implicit_args.empty());
}

// Every reference looks for the `}` that ends its format spec; one far away must
// not be searched for again per reference.
TEST(ExpandShorthand, ManyReferencesBeforeOneCloseBrace) {
  std::string text = "\"";
  for (int i = 0; i < 200000; ++i) text += "{a";
  text += "}\"";
  Display d = display_of(text, "");
  core::Ctx ctx;
  d.expand_shorthand(ctx, fields_of("a"));
  EXPECT_EQ(emit::print(written_args(ctx, d)), printed(", a = a.as_display()"));
  EXPECT_EQ(bounds_text(d), "0:Display");
}

// Each token as `text@col` (groups as their delimiters at the open and close
// columns), which shows the rewritten tokens and the spans they carry.
std::string render(const tokens::TokenStream& s, const tokens::SpanTable& spans, const core::Ctx& ctx) {
  std::string out;
  std::vector<std::pair<size_t, std::string>> closes;  // (end index, text)
  auto col = [&](core::Span sp) { return std::to_string(spans[ctx.location_of(sp)].start.col); };
  auto sep = [&] {
    if (!out.empty()) out += ' ';
  };
  for (size_t i = 0; i <= s.size(); ++i) {
    while (!closes.empty() && closes.back().first == i) {
      sep();
      out += closes.back().second;
      closes.pop_back();
    }
    if (i == s.size()) break;
    const tokens::Token& t = s[i];
    sep();
    if (t.is_group()) {
      const char* d = t.delim == tokens::Delim::Paren     ? "()"
                      : t.delim == tokens::Delim::Bracket ? "[]"
                      : t.delim == tokens::Delim::Brace   ? "{}"
                                                          : "<>";
      out += std::string(1, d[0]) + "@" + col(t.open);
      closes.emplace_back(i + 1 + t.len, std::string(1, d[1]) + "@" + col(t.close));
    } else {
      out += std::string(t.raw ? "r#" : "") + std::string(t.text) + "@" + col(t.span);
    }
  }
  return out;
}

struct ExprCase {
  const char* input;
  bool at_expr_start;
  const char* expected;
};

// Field shorthand is rewritten where an expression may begin and nowhere
// else; rewritten tokens carry the span of the token they came from.
TEST(RewriteFieldShorthand, RewritesShorthandWhereAnExpressionBegins) {
  const ExprCase cases[] = {
      {", .a, .0", false, ",@1 a@4 ,@5 _0@8"},
      {", .0.1", false, ",@1 _0@4 .@4 1@4"},
      {", .0.1.2", false, ",@1 _0@4 .@4 1@4 .@7 2@8"},
      {", .0x1", false, ",@1 _1@4"},
      {".a", false, ".@1 a@2"},
      {".a", true, "a@2"},
      // After an expression the dot is a field access.
      {", self.0, x.len()", false, ",@1 self@3 .@7 0@8 ,@9 x@11 .@12 len@13 (@16 )@17"},
      {", (a).b", false, ",@1 (@3 a@4 )@5 .@6 b@7"},
      // Also after a group that ends where an expression could begin inside it.
      {", f().len(), [x,][0].a", false,
       ",@1 f@3 (@4 )@5 .@6 len@7 (@10 )@11 ,@12 [@14 x@15 ,@16 ]@17 [@18 0@19 ]@20 .@21 a@22"},
      // Inside groups and after operators and keywords.
      {", (.a), [.b], {.c}", false, ",@1 (@3 a@5 )@6 ,@7 [@9 b@11 ]@12 ,@13 {@15 c@17 }@18"},
      {", -.a, !.b, &&.c, *.d", false, ",@1 -@3 a@5 ,@6 !@8 b@10 ,@11 &@13 &@14 c@16 ,@17 *@19 d@21"},
      {", a + .b == .0", false, ",@1 a@3 +@5 b@8 =@10 =@11 _0@14"},
      {", if .a { .b } else { .c }", false, ",@1 if@3 a@7 {@9 b@12 }@14 else@16 {@21 c@24 }@26"},
      {", match .a {}", false, ",@1 match@3 a@10 {@12 }@13"},
      {", return .a", false, ",@1 return@3 a@11"},
      // Not a member name: keywords (unless raw) and `_`.
      {", .type", false, ",@1 .@3 type@4"},
      {", ._", false, ",@1 .@3 _@4"},
      {", .r#type", false, ",@1 r#type@4"},
      // Floats that are not two plain indices keep their dot.
      {", .1e5", false, ",@1 .@3 1e5@4"},
      {", .0.1f32", false, ",@1 .@3 0.1f32@4"},
      {", ..a", false, ",@1 .@3 .@4 a@5"},
  };
  for (const ExprCase& tc : cases) {
    tokens::SpanTable spans;
    core::Ctx ctx;
    auto tokens = tokens::lex(tc.input, spans);
    ASSERT_TRUE(tokens.ok()) << tc.input;
    parse::Cursor c = parse::Cursor::over(*tokens);
    auto out = rewrite_field_shorthand(ctx, c, tc.at_expr_start);
    ASSERT_TRUE(out.ok()) << tc.input << ": " << std::string(out.error().message);
    EXPECT_TRUE(c.eof()) << tc.input;
    EXPECT_EQ(render(*out, spans, ctx), tc.expected) << tc.input;
  }
}

TEST(RewriteFieldShorthand, InvisibleGroupIsCopiedAndEndsAnExpressionStart) {
  tokens::SpanTable spans;
  core::Ctx ctx;
  std::string_view src = ", .a .b";
  auto lexed = tokens::lex(src, spans);
  ASSERT_TRUE(lexed.ok());
  // `,` then an invisible group holding `.a`, then `.b`.
  tokens::TokenStream in;
  in.push_back((*lexed)[0]);
  tokens::push_group(in, tokens::Delim::None, {lexed->data() + 1, lexed->data() + 3}, core::kCallSite);
  append(in, {lexed->data() + 3, lexed->data() + 5});
  parse::Cursor c = parse::Cursor::over(in);
  auto out = rewrite_field_shorthand(ctx, c, false);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(render(*out, spans, ctx), ",@1 <@0 .@3 a@4 >@0 .@6 b@7");
}

TEST(RewriteFieldShorthand, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 100000;
  std::string src = ", " + std::string(kDepth, '(') + ".a" + std::string(kDepth, ')');
  tokens::SpanTable spans;
  core::Ctx ctx;
  auto tokens = tokens::lex(src, spans);
  ASSERT_TRUE(tokens.ok());
  parse::Cursor c = parse::Cursor::over(*tokens);
  auto out = rewrite_field_shorthand(ctx, c, false);
  ASSERT_TRUE(out.ok());
  ASSERT_EQ(out->size(), tokens->size() - 1);  // only the `.` is gone
  EXPECT_EQ((*out)[1].len, static_cast<uint32_t>(kDepth));
  EXPECT_EQ(out->back().text, "a");
}

TEST(TakeText, IntAndIdentAdvanceTheRest) {
  Str rest = "007:?}";
  EXPECT_EQ(take_int(rest), "007");
  EXPECT_EQ(rest, ":?}");
  EXPECT_EQ(take_int(rest), "");
  rest = "r#type_1:x}";
  EXPECT_EQ(take_ident(rest), "r#type_1");
  EXPECT_EQ(rest, ":x}");
  rest = "r#}";
  EXPECT_EQ(take_ident(rest), "r#");
  EXPECT_EQ(rest, "}");
  rest = "na\xc3\xafve_\xe2\x85\xa0\xe2\x86\x92}";  // naïve_Ⅰ, then →
  EXPECT_EQ(take_ident(rest), "naïve_Ⅰ");
  EXPECT_EQ(rest, "→}");
  rest = "a\xcc\x81\xd9\xa1 b";  // a, a combining accent, an Arabic-Indic digit one
  EXPECT_EQ(take_ident(rest), "a\xcc\x81\xd9\xa1");
}

// One argument list seen three ways: chosen equals precise, unless that is `fails`, and then it
// equals fallback.
struct ArgsCase {
  std::string_view args;
  std::string_view precise;   // names, or "fails"
  std::string_view fallback;  // names
  std::string_view chosen;    // what explicit_named_args returns
};

// Whether `a` holds exactly the names in `want`, which are separated by
// spaces.
bool holds_exactly(const FmtArguments& a, std::string_view want) {
  size_t count = 0;
  while (!want.empty()) {
    size_t end = want.find(' ');
    std::string_view name = want.substr(0, end);
    if (!a.contains(Str(name.data(), name.size()))) return false;
    ++count;
    want = end == std::string_view::npos ? std::string_view() : want.substr(end + 1);
  }
  return a.size() == count;
}

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << "args: " << c.args; }

class NamedArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(NamedArgs, PreciseThenTokenLevel) {
  const ArgsCase& c = GetParam();
  TokenStream tokens = lex(c.args);

  Cursor p = Cursor::over(tokens);
  auto precise = try_explicit_named_args(p);
  ASSERT_EQ(precise.ok(), c.precise != "fails");
  if (precise.ok()) {
    EXPECT_TRUE(holds_exactly(*precise, c.precise));
  }

  Cursor f = Cursor::over(tokens);
  auto fallback = fallback_explicit_named_args(f);
  ASSERT_TRUE(fallback.ok());
  EXPECT_TRUE(holds_exactly(*fallback, c.fallback));
  EXPECT_TRUE(f.eof());

  Cursor e = Cursor::over(tokens);
  EXPECT_TRUE(holds_exactly(explicit_named_args(e), c.chosen));
  EXPECT_TRUE(e.eof());
}

// The token-level pass takes a name where `name =` follows a comma outside a group. Angle brackets
// and closure bars do not form groups, so `f::<A, B = C>()` yields a false `B`, while the
// parentheses of `f(b = 1)` hide theirs; hence the precise result wins when there is one. In `, a
// = 1 b = 2` the missing comma defeats the precise parse, and the fallback finds `a` but not `b`.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedArgs,
    testing::Values(ArgsCase{"", "", "", ""},                                              //
                    ArgsCase{",", "", "", ""},                                             //
                    ArgsCase{", a = 1, b, c = x + y,", "a c", "a c", "a c"},               //
                    ArgsCase{", x == y", "", "", ""},                                      //
                    ArgsCase{", r#type = 1", "r#type", "r#type", "r#type"},                //
                    ArgsCase{", f(b = 1)", "", "", ""},                                    //
                    ArgsCase{", f::<A, B = C>()", "", "B", ""},                            //
                    ArgsCase{", c = |a, b = 1| a, d = 2", "c d", "b c d", "c d"},          //
                    ArgsCase{", a = if x { 1 } else { 2 }, b = 3", "a b", "a b", "a b"},   //
                    ArgsCase{", match = 1", "match", "match", "match"},                    //
                    ArgsCase{"y, z = 2", "fails", "z", "z"},                               //
                    ArgsCase{", a b", "fails", "", ""},                                    //
                    ArgsCase{", a = 1 b = 2", "fails", "a", "a"},                          //
                    ArgsCase{", a = 1; , b = 2", "fails", "a b", "a b"}));

}  // namespace
}  // namespace fb
