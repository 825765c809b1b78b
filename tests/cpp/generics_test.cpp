// The impl-parameter, type-argument and where-clause views of generics, and
// the wrapper-type printing of GenericsSyntax.
#include "platform/generics.h"

#include <gtest/gtest.h>

#include "platform/lexer.h"
#include "tests/cpp/syntax_roundtrip_util.h"

namespace korvo {
namespace {

using roundtrip_test::Source;

// Expected strings are lexed and printed like the actual tokens, so the blanks in the table need
// not match those the printer puts out. Text that does not lex is recorded as a failure and gives
// "", and the test goes on.
std::string text_of(std::string_view src) {
  auto r = lex(src, Span{});
  EXPECT_TRUE(r.ok()) << src;
  return r.ok() ? r->to_string() : "";
}

TEST(SplitGenerics, Table) {
  // Traced on `U = u8`: `impl_params` and `type_args` both hold just `U`, while `wrapper`, the
  // generics node printed whole, keeps the default. Lifetimes move to the front in all three,
  // attributes are dropped, and the where clause shows up in its own column alone.
  struct Case {
    const char* generics;
    const char* impl_params;
    const char* type_args;
    const char* where_clause;
    const char* wrapper;
  } cases[] = {
      {"", "", "", "", ""},
      {"<>", "", "", "", ""},
      {"<T>", "<T>", "<T>", "", "<T>"},
      {"<T: Clone, 'a, U = u8, const N: usize = 3, 'b: 'a> where T: 'a",
       "<'a, 'b: 'a, T: Clone, U, const N: usize>", "<'a, 'b, T, U, N>", "where T: 'a",
       "<'a, 'b: 'a, T: Clone, U = u8, const N: usize = 3>"},
      {"<#[attr] T: Tr<u8>, #[a] 'a>", "<'a, T: Tr<u8>>", "<'a, T>", "", "<'a, T: Tr<u8>>"},
      {"<T: ?Sized + for<'x> Fn(&'x u8)>", "<T: ?Sized + for<'x> Fn(&'x u8)>", "<T>", "",
       "<T: ?Sized + for<'x> Fn(&'x u8)>"},
      {"<T: Default = Vec<u8>>", "<T: Default>", "<T>", "", "<T: Default = Vec<u8>>"},
      {"<T> where", "<T>", "<T>", "", "<T>"},
      {"<T,> where T: A, U: B,", "<T>", "<T>", "where T: A, U: B,", "<T>"},
      {"where T: A", "", "", "where T: A", ""},
  };
  for (const Case& k : cases) {
    Source src(k.generics);
    auto g = parse_generics(src.tokens);
    ASSERT_TRUE(g.ok()) << k.generics << ": " << g.error().text();
    SplitGenerics split = split_generics(*g);
    EXPECT_EQ(tokens_of(split.impl_params).to_string(), text_of(k.impl_params)) << k.generics;
    EXPECT_EQ(tokens_of(split.type_args).to_string(), text_of(k.type_args)) << k.generics;
    // An empty `type_args` must give no `::` either, hence the test of its first character. The
    // blank after `::` makes the lexer read the second `:` as alone instead of joined to the `<`.
    std::string turbofish = *k.type_args ? std::string(":: ") + text_of(k.type_args) : "";
    EXPECT_EQ(tokens_of(split.expr_args).to_string(), text_of(turbofish)) << k.generics;
    EXPECT_EQ(tokens_of(as_turbofish(split.type_args)).to_string(), text_of(turbofish))
        << k.generics;
    EXPECT_EQ(tokens_of(split.where_clause).to_string(), text_of(k.where_clause)) << k.generics;
    EXPECT_EQ(tokens_of(*g).to_string(), text_of(k.wrapper)) << k.generics;
  }
}

TEST(SplitGenerics, KeepsSpans) {
  Source src("<T: Clone, 'a> where T: 'a");
  auto g = parse_generics(src.tokens);
  ASSERT_TRUE(g.ok());
  SplitGenerics split = split_generics(*g);

  // The trees are `<`, `'`, `a`, `,`, `T`, `:`, `Clone`, `>`, a lifetime being two of them. `'a`
  // is written last with no comma after it, so moving it to the front takes a comma that has no
  // place in the source.
  TokenStream impl = tokens_of(split.impl_params);
  ASSERT_EQ(impl.to_string(), text_of("<'a, T: Clone>"));
  EXPECT_EQ(src.at(impl[0].span()), "<");
  EXPECT_EQ(src.at(impl[1].span()), "'");
  EXPECT_EQ(src.at(impl[2].span()), "a");
  EXPECT_TRUE(impl[3].span().is_call_site());  // the view's own comma
  EXPECT_EQ(src.at(impl[4].span()), "T");
  EXPECT_EQ(src.at(impl[6].span()), "Clone");
  EXPECT_EQ(src.at(impl.back().span()), ">");

  TokenStream where = tokens_of(split.where_clause);
  EXPECT_EQ(src.at(where[0].span()), "where");
  EXPECT_EQ(src.at(where.back().span()), "a");

  // The view's own `>` is alone even when the written one was joint.
  Source joint("<T>;");
  // The lexer marks `>` as joint because `;` follows it directly. Dropping the `;` afterwards
  // keeps that mark, which lexing `<T>` alone would not give.
  TokenStream params;
  for (size_t i = 0; i + 1 < joint.tokens.size(); ++i) params.push(joint.tokens[i]);
  auto gj = parse_generics(params);
  ASSERT_TRUE(gj.ok());
  // Guards the setup: if the written `>` were already alone, the next check would prove nothing.
  ASSERT_EQ(gj->gt->tree.spacing(), Spacing::Joint);
  EXPECT_EQ(tokens_of(split_generics(*gj).type_args).back().spacing(), Spacing::Alone);
}

TEST(SplitGenerics, BuiltInCode) {
  // The nodes are made by hand, with no source text behind them. `T` goes in before `'de`, so the
  // order in the expected text has to come from the views and not from the list.
  GenericsSyntax g;
  ParamSyntax de;
  LifetimeParam lp;
  lp.lifetime = LifetimeSyntax::make("de");
  lp.bounds.push(LifetimeSyntax::make("a"), SyntaxToken::punct('+'));
  lp.bounds.push(LifetimeSyntax::make("b"), SyntaxToken::punct('+'));
  de.kind = lp;
  ParamSyntax t;
  TypeParam tp;
  tp.ident = SyntaxToken::ident("T");
  t.kind = tp;
  g.params.push(t, SyntaxToken::punct(','));
  g.params.push(de, SyntaxToken::punct(','));
  EXPECT_EQ(tokens_of(split_generics(g).impl_params).to_string(), text_of("<'de: 'a + 'b, T>"));
  EXPECT_EQ(tokens_of(split_generics(g).type_args).to_string(), text_of("<'de, T>"));
  // No where clause at all, and one made empty, both print nothing.
  EXPECT_TRUE(tokens_of(split_generics(g).where_clause).empty());
  g.where_clause.emplace();
  EXPECT_TRUE(tokens_of(split_generics(g).where_clause).empty());
}

}  // namespace
}  // namespace korvo
