/*
 * Checks how an item's generics are split into the pieces an impl needs: the parameters with
 * bounds but no defaults or attributes, the bare argument names, and the where clause. Each source
 * is parsed, then the three writers fill separate streams from the same generics. One test
 * compares the printed text, the other where the token spans come from.
 */
#include "emit/split_generics.h"

#include <string>

#include "parse_test_util.h"

namespace fb::syntax {

namespace {

using testing::Source;

// The expected strings must equal the printer's output exactly, so spacing counts: `T: Clone` in
// the source is expected as `T : Clone`.
struct Case {
  const char* src;
  const char* impl_generics;
  const char* ty_generics;
  const char* where_clause;
};

TEST(SplitGenerics, ImplTyAndWhere) {
  const Case cases[] = {
      {"struct E<'a, T: Clone = u8, const N: usize = 1> where T: Copy, {}",
       "< 'a, T : Clone, const N : usize >", "< 'a, T, N >", "where T : Copy,"},
      {"struct S;", "", "", ""},
      {"struct S<>;", "", "", ""},
      {"struct S<T> where;", "< T >", "< T >", ""},
      {"struct S<'a: 'b + 'c, 'b, T: ?Sized + Tr<'a>, #[cfg(x)] U = u8>(T);",
       "< 'a : 'b + 'c, 'b, T : ? Sized + Tr < 'a >, U >", "< 'a, 'b, T, U >", ""},
      // Lifetimes go first, as an impl header needs.
      {"struct S<T, 'a, const N: u8, U>;", "< 'a, T, const N : u8, U >", "< 'a, T, N, U >", ""},
      {"struct S<T:, 'a:>;", "< 'a :, T : >", "< 'a, T >", ""},
      {"enum E<T> where T: A, Vec<T>: B + 'static {}", "< T >", "< T >", "where T : A, Vec < T > : B + 'static"},
      {"struct S<T>(T) where for<'x> &'x T: Tr;", "< T >", "< T >", "where for < 'x > & 'x T : Tr"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.src);
    Source s(k.src);
    Result<DeriveInput> d = parse_derive_input(s.tokens());
    // A failed parse ends the whole test here, so the cases after it do not run.
    ASSERT_TRUE(d.ok()) << d.error().message;
    TokenStream impl, ty, where;
    write_impl_generics(impl, d->generics);
    write_ty_generics(ty, d->generics);
    write_where_clause(where, d->generics);
    EXPECT_EQ(print(impl), k.impl_generics);
    EXPECT_EQ(print(ty), k.ty_generics);
    EXPECT_EQ(print(where), k.where_clause);
  }
}

// Copied tokens keep their spans; the inserted `<`, `,` and `>` take the
// call site.
TEST(SplitGenerics, Spans) {
  Source s("struct S<'a, T: Clone = u8> where T: Copy {}");
  Result<DeriveInput> d = parse_derive_input(s.tokens());
  ASSERT_TRUE(d.ok());
  TokenStream impl, ty, where;
  write_impl_generics(impl, d->generics);
  write_ty_generics(ty, d->generics);
  write_where_clause(where, d->generics);
  // Gives one letter per token, `i` for a call-site span and `c` for any other.
  auto inserted = [](const TokenStream& out) {
    std::string marks;
    for (const Token& t : out) marks += t.span == kCallSite ? 'i' : 'c';
    return marks;
  };
  EXPECT_EQ(inserted(impl), "icciccci");  // < ' a , T : Clone >
  EXPECT_EQ(inserted(ty), "iccici");      // < ' a , T >
  EXPECT_EQ(inserted(where), "cccc");     // where T : Copy
  // Index 4 is `T`, after `<`, `'`, `a` and the inserted comma; it stands at column 14, counted
  // from 1.
  EXPECT_EQ(s.at(impl[4].span), "1:14");
  EXPECT_EQ(s.at(where[0].span), "1:29");
}

}  // namespace
}  // namespace fb::syntax
