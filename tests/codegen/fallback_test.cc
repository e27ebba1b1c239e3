#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codegen/codegen.h"
#include "core/context.h"
#include "driver/expand.h"
#include "emit/printer.h"
#include "parse/parse.h"
#include "tokens/lexer.h"

using fb::codegen::fallback;
using fb::driver::derive;
using fb::driver::derive_error;

namespace fb {
namespace {

using tokens::Token;
using tokens::TokenStream;
using codegen::fallback;

constexpr const char* kImplAttrs = "#[allow(unused_qualifications)] #[automatically_derived] ";

// Source text as tokens; printing them gives the canonical spacing.
TokenStream parse_tokens(const std::string& src) {
  tokens::SpanTable spans;
  core::Result<TokenStream> toks = tokens::lex(src, spans);
  EXPECT_TRUE(toks.ok()) << src;
  return toks.ok() ? *toks : TokenStream{};
}

// The tree points into the tokens, and the expansion writes into `ctx`: the
// whole stays in place.
struct Parsed {
  tokens::SpanTable spans;
  TokenStream tokens;
  parse::DeriveInput node;
  core::Ctx ctx;
};

std::unique_ptr<Parsed> parse(std::string_view src) {
  auto p = std::make_unique<Parsed>();
  core::Result<TokenStream> toks = tokens::lex(src, p->spans);
  EXPECT_TRUE(toks.ok()) << src;
  if (toks.ok()) p->tokens = std::move(*toks);
  core::Result<parse::DeriveInput> node = parse::parse_derive_input(p->tokens);
  EXPECT_TRUE(node.ok()) << src << ": " << (node.ok() ? std::string() : std::string(node.error().message));
  if (node.ok()) p->node = std::move(*node);
  return p;
}

size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST(Fallback, ErrorThenBothPlaceholders) {
  struct Case {
    const char* src;
    const char* error_impl;
    const char* display_header;
  } cases[] = {
      {"struct E;", "impl std::error::Error for E where for<'workaround> E: ::core::fmt::Debug, {}",
       "impl ::core::fmt::Display for E {"},
      {"struct E<T: Clone> where T: Copy;",
       "impl<T: Clone> std::error::Error for E<T> where T: Copy, for<'workaround> E<T> : ::core::fmt::Debug, {}",
       "impl<T: Clone> ::core::fmt::Display for E<T> where T: Copy {"},
      // Several predicates, a trailing comma, lifetimes and consts; defaults
      // stay out of the impl header.
      {"enum E<'a, T: 'a = u8, const N: usize = 3> where T: Clone, [T; N]: Sized, { A(&'a T) }",
       "impl<'a, T: 'a, const N: usize> std::error::Error for E<'a, T, N> where T: Clone, [T; N]: Sized, "
       "for<'workaround> E<'a, T, N> : ::core::fmt::Debug, {}",
       "impl<'a, T: 'a, const N: usize> ::core::fmt::Display for E<'a, T, N> where T: Clone, [T; N]: Sized, {"},
      // A raw name stays raw; lifetimes and consts alone still make generics;
      // a trailing comma is not doubled before the added predicate.
      {"struct r#E<'a, const N: usize>(&'a [u8; N]) where [u8; N]: Sized,;",
       "impl<'a, const N: usize> std::error::Error for r#E<'a, N> where [u8; N]: Sized, "
       "for<'workaround> r#E<'a, N> : ::core::fmt::Debug, {}",
       "impl<'a, const N: usize> ::core::fmt::Display for r#E<'a, N> where [u8; N]: Sized, {"},
      // An empty where clause is no where clause.
      {"union U where { a: u8 }", "impl std::error::Error for U where for<'workaround> U: ::core::fmt::Debug, {}",
       "impl ::core::fmt::Display for U {"},
  };
  // Written `E<T> :` because the generated `>` stands alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    auto p = parse(c.src);
    TokenStream out = fallback(p->ctx, p->node, core::Error{"boom", p->node.ident->span, p->node.ident->span});
    const std::string expected = std::string("::core::compile_error! {\"boom\"} ") + kImplAttrs + c.error_impl +
                                 " " + kImplAttrs + c.display_header +
                                 "fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> "
                                 "::core::fmt::Result { ::core::unreachable!() } }";
    EXPECT_EQ(std::string(emit::print(out)), std::string(emit::print(parse_tokens(expected))));
  }
}

// With the core-error option the placeholder names the core error trait,
// as every impl of an accepted item does: a `#![no_std]` crate has no
// `std` to name.
TEST(Fallback, CoreErrorOptionNamesTheCoreTrait) {
  auto p = parse("struct E<T> where T: Copy;");
  core::Options options;
  options.core_error = true;
  core::Ctx ctx(options);
  const std::string text(emit::print(fallback(ctx, p->node, core::Error{"boom", 0, 0})));
  const std::string error_impl(emit::print(parse_tokens(
      "impl<T> ::core::error::Error for E<T> where T: Copy, for<'workaround> E<T> : ::core::fmt::Debug, {}")));
  EXPECT_NE(text.find(error_impl), std::string::npos) << text;
  EXPECT_EQ(text.find("std"), std::string::npos) << text;
}

TEST(Fallback, SpansComeFromTheErrorAndTheItem) {
  auto p = parse("struct E<T> where T: Copy;");
  const Token* ident = p->node.ident;
  TokenStream out = fallback(p->ctx, p->node, core::Error{"boom", 11, 12});
  // The error carries its own spans; the type name keeps its span each
  // time it is written, and everything written literally has the call site.
  EXPECT_EQ(out[0].span, 11u);
  EXPECT_EQ(out[7].span, 12u);
  size_t names = 0;
  for (size_t i = 9; i < out.size(); ++i) {
    const Token& t = out[i];
    if (t.is_ident("E")) {
      EXPECT_EQ(t.span, ident->span);
      ++names;
    } else if (t.is_ident("impl") || t.is_ident("std") || t.is_ident("Display") || t.is_ident("workaround") ||
               t.is_ident("fmt") || t.is_group()) {
      EXPECT_EQ(t.span, core::kCallSite) << std::string(t.text);
    }
  }
  EXPECT_EQ(names, 3u);
}

// Failures after parsing end in the fallback; exactly one error reaches
// the output, and no From impl even when a field asks for one.
TEST(Derive, FailureGivesOneErrorAndPlaceholders) {
  struct Case {
    const char* src;
    const char* message;
  } cases[] = {
      {"union U { a: u8 }", "union as errors are not supported"},
      {"struct E { #[from] a: std::io::Error, #[from] b: std::io::Error }", "duplicate #[from] attribute"},
      // The malformed attribute on the second field wins over the rule
      // broken on the first: attributes are all read before validation.
      {"struct E { #[error(transparent)] a: u8, #[source] #[source] b: u8 }", "duplicate #[source] attribute"},
      {"enum E { #[from] A, B { #[source] #[source] s: u8 } }", "duplicate #[source] attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    auto p = parse(c.src);
    const std::string text(emit::print(derive(p->ctx, p->node)));
    EXPECT_EQ(text.rfind("::core::compile_error!", 0), 0u) << text;
    EXPECT_EQ(count(text, "compile_error"), 1u) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(count(text, "std::error::Error for"), 1u) << text;
    EXPECT_EQ(count(text, "::core::fmt::Display for"), 1u) << text;
    EXPECT_EQ(count(text, "From"), 0u) << text;
  }
}

TEST(Derive, UnionErrorCoversTheWholeItem) {
  auto p = parse("pub union U { a: u8, b: u16 }");
  TokenStream out = derive(p->ctx, p->node);
  ASSERT_GT(out.size(), 8u);
  EXPECT_EQ(out[0].span, p->tokens.front().span);  // `pub`
  EXPECT_EQ(out[7].span, p->tokens[3].span);      // the braces, the item's last tree
}

TEST(DeriveError, ParseFailureIsTheErrorAlone) {
  tokens::SpanTable spans;
  core::Result<TokenStream> toks = tokens::lex("struct E { a: u8 } extra", spans);
  ASSERT_TRUE(toks.ok());
  core::Ctx ctx;
  const std::string text(emit::print(derive_error(ctx, *toks)));
  EXPECT_EQ(text.rfind("::core::compile_error!", 0), 0u) << text;
  EXPECT_EQ(text.find("impl"), std::string::npos) << text;
}

}  // namespace
}  // namespace fb
