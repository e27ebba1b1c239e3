// Spans of generated code: compiler errors about it must point into the
// user's attributes and fields. The output is rendered with a `[text]`
// marker wherever the span changes, `text` being the source the span
// covers and `[]` the call site; each case names a piece of the output that
// must appear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/expand.h"
#include "model_fixture.h"

using fb::driver::derive_error;

namespace fb {
namespace {

using tokens::Token;
using tokens::TokenStream;

std::string render(const testing::Parsed& p, const TokenStream& out) {
  std::string s;
  std::string current;  // source text of the last marker
  auto piece = [&](core::Span span, std::string_view text) {
    std::string src = span == core::kCallSite ? "" : p.text(span, span);
    if (src != current || s.empty()) {
      s += "[" + src + "] ";
      current = src;
    }
    s += std::string(text) + " ";
  };
  struct Open {
    size_t end;
    const Token* group;
  };
  std::vector<Open> stack;
  for (size_t i = 0; i <= out.size(); ++i) {
    while (!stack.empty() && stack.back().end == i) {
      const Token* g = stack.back().group;
      piece(g->close, g->delim == tokens::Delim::Paren ? ")" : g->delim == tokens::Delim::Brace ? "}" : "]");
      stack.pop_back();
    }
    if (i == out.size()) break;
    const Token& t = out[i];
    if (t.is_group()) {
      piece(t.open, t.delim == tokens::Delim::Paren ? "(" : t.delim == tokens::Delim::Brace ? "{" : "[");
      stack.push_back(Open{i + 1 + t.len, &t});
    } else {
      piece(t.span, t.raw ? "r#" + std::string(t.text) : std::string(t.text));
    }
  }
  return s;
}

struct SpanCase {
  const char* item;
  std::vector<const char*> pieces;
};

TEST(ExpansionSpans, PointIntoTheUsersAttributesAndFields) {
  const SpanCase cases[] = {
      // The struct name keeps its span; forwarding points at `transparent`,
      // the member at the field.
      {"#[error(transparent)] struct S { inner: E }",
       {"for [S] S [] {",
        "[transparent] std : : error : : Error : : source ( self . [inner] inner [transparent] . as_dyn_error ( ) "
        ")",
        "fmt ( & self . [inner] inner [] , __formatter )"}},
      // An optional source: `self.` and `.as_dyn_error()` point at the
      // `source` attribute, `.as_ref()?` at the field; the `provide` parts
      // for the source point at the field, `request` stays at the call site.
      {"#[error(\"x\")] struct S { #[source] cause: Option<E>, trace: Backtrace }",
       {"Some ( [source] self . [cause] cause . as_ref ( ) ? [source] . as_dyn_error ( ) [] )",
        "[cause] if let : : core : : option : : Option : : Some ( source ) = & self . cause { source . "
        "flubbox_provide ( [] request [cause] ) ; } [] request . provide_ref",
        "write_str ( [\"x\"] \"x\" [] )"}},
      // Without the attribute the source span is the field's name.
      {"#[error(\"x\")] struct S { source: E }", {"Some ( [source] self . source . as_dyn_error ( ) [] )"}},
      // A `#[from]` source points at the `from` attribute; the From impl is
      // at the call site apart from the user's names and types.
      {"#[error(\"x\")] struct S { #[from] cause: E }",
       {"Some ( [from] self . [cause] cause [from] . as_dyn_error ( ) [] )",
        "From < [E] E [] > for [S] S [] { # [ allow ( deprecated ) ] fn from ( source : [E] E [] ) - > Self { [S] S "
        "[] { [cause] cause [] : source , } } }"}},
      // A backtrace is offered, and captured for `From`, at its type (the
      // one held by an Option), where a type that cannot be one fails.
      {"#[error(\"x\")] struct S { #[from] cause: E, #[backtrace] trace: Option<Backtrace> }",
       {"[Backtrace] & self . [trace] trace [] { request . provide_ref : : < std : : backtrace : : Backtrace > ( [Backtrace] "
        "backtrace [] ) ; }",
        "[trace] trace [] : [Backtrace] : : core : : option : : Option : : Some ( std : : backtrace : : Backtrace : : "
        "capture ( ) ) [] , }"}},
      {"#[error(\"x\")] struct S { #[backtrace] trace: my::Trace }",
       {"provide_ref : : < std : : backtrace : : Backtrace > ( [my] & self . [trace] trace [] ) ;"}},
  };
  for (const SpanCase& tc : cases) {
    auto p = testing::parse_item(tc.item);
    std::string got = render(*p, derive_error(p->ctx, p->tokens));
    for (const char* piece : tc.pieces) EXPECT_NE(got.find(piece), std::string::npos) << piece << "\nin\n" << got;
  }
}

TEST(ExpansionSpans, EnumArmsPointIntoTheUsersVariants) {
  const char* src =
      "enum E {"
      " #[error(transparent)] Fwd { inner: X },"
      " #[error(transparent)] Other(X),"
      " #[error(\"src\")] Src { #[source] cause: Y, trace: Backtrace },"
      " #[error(\"opt\")] Opt { #[source] cause: Option<Y>, trace: Backtrace },"
      " #[error(\"bt\")] Bt { #[backtrace] trace: Backtrace },"
      "}";
  const char* pieces[] = {
      // Transparent: the binding is the call site's, the forwarding call
      // points at `transparent`.
      "[E] E [] : : [Fwd] Fwd [] { [inner] inner [] : transparent } = > [transparent] std : : error : : Error : : "
      "source ( transparent . as_dyn_error ( ) ) [] ,",
      // Source arm: `.as_dyn_error()` at the attribute, `.as_ref()?` at the
      // field, the bound `source` at the call site.
      "Some ( source [source] . as_dyn_error ( ) [] ) ,",
      "Some ( source [cause] . as_ref ( ) ? [source] . as_dyn_error ( ) [] ) ,",
      // Provide arms: the source is asked at the source field.
      "[trace] trace [] : backtrace , [cause] cause [] : source , . . } = > { use flubbox : : __private : : "
      "FlubboxProvide as _ ; source [cause] . flubbox_provide ( [] request [cause] ) ; [] request . provide_ref",
      "[cause] if let : : core : : option : : Option : : Some ( source ) = [] source [cause] { source . "
      "flubbox_provide ( [] request [cause] ) ; } [] request",
      // The variant's backtrace is bound at the call site and offered at
      // its type.
      "[trace] trace [] : backtrace , . . } = > { request . provide_ref : : < std : : backtrace : : Backtrace > ( "
      "[Backtrace] backtrace [] ) ; }",
      // Display arms bind and forward under the members' spans.
      "[Fwd] Fwd [] { [inner] inner [] } = > : : core : : fmt : : Display : : fmt ( [inner] inner [] , __formatter "
      ") ,",
      "[Other] Other [] ( [transparent] _0 [] ) = > : : core : : fmt : : Display : : fmt ( [transparent] _0 [] , "
      "__formatter ) ,",
  };
  auto p = testing::parse_item(src);
  std::string got = render(*p, derive_error(p->ctx, p->tokens));
  for (const char* piece : pieces) EXPECT_NE(got.find(piece), std::string::npos) << piece << "\nin\n" << got;
}

}  // namespace
}  // namespace fb
