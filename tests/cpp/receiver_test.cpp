/*
 * Checks that replace_receiver rewrites `Self` in an item to the item's own name with its generic
 * arguments, changing the parsed item in place. Most tests parse source text, run the rewrite,
 * print one part of the item back to tokens and compare it with the expected text. Tables cover
 * which positions are rewritten and which are left alone. The later tests look at the spans of
 * inserted tokens and at `Self` inside invisible groups, which plain text comparison cannot show.
 */
#include "src/internals/receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "platform/vec.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::lex_call_site;
using gen_testing::SameTokens;
using internals::receiver::replace_receiver;

// Collects the fields in source order, going through an enum variant by variant. The pointers lead
// into the item itself, so they see the rewrite and hold only while the item lives and its field
// lists are not resized.
Vec<FieldSyntax*> all_fields(ItemSyntax& item) {
  Vec<FieldSyntax*> out;
  if (auto* s = get_if<ItemSyntax::Struct>(&item.data)) {
    for (FieldSyntax& f : s->fields.fields.elements) out.push_back(&f);
  } else if (auto* e = get_if<ItemSyntax::Enum>(&item.data)) {
    for (VariantSyntax& v : e->variants.elements) {
      for (FieldSyntax& f : v.fields.fields.elements) out.push_back(&f);
    }
  } else {
    for (FieldSyntax& f : get<ItemSyntax::Union>(item.data).fields.fields.elements) {
      out.push_back(&f);
    }
  }
  return out;
}

// The type of the only field, after the rewrite.
TokenStream rewritten_field(std::string_view source) {
  auto p = gen_testing::parse(source);
  // An item that fails to parse gives an empty stream, which then fails the caller's comparison
  // instead of ending the whole table.
  if (!p) return {};
  replace_receiver(p->item);
  auto fields = all_fields(p->item);
  EXPECT_EQ(fields.size(), 1u) << source;
  // The count check above does not stop the function, so the empty case needs its own guard before
  // the first field is read.
  return fields.empty() ? TokenStream{} : tokens_of(fields[0]->ty);
}

// A lone `Self` in a type becomes `S<T>`. One that starts a longer path is wrapped, so
// `Self::Assoc` becomes `<S<T>>::Assoc`, since Rust wants the qualified form to look up an
// associated item on a type with arguments. The wrapping is done even without generics, as in
// `<S>::LEN`. Arguments further along the path are rewritten as well: `Self::A::B<Self>` gives
// `<S<T>>::A::B<S<T>>`.
TEST(ReplaceReceiver, FieldTypes) {
  struct Case {
    const char* item;
    const char* field_type;
  } cases[] = {
      {"struct S<T> { a: Box<Self> }", "Box<S<T>>"},
      {"struct S<'a, T> { a: Option<&'a Self> }", "Option<&'a S<'a, T>>"},
      {"struct S<T> { a: T::Assoc }", "T::Assoc"},
      {"struct S<T> { b: Self::Assoc }", "<S<T>>::Assoc"},
      {"struct S<T> { b: Self::A::B<Self> }", "<S<T>>::A::B<S<T>>"},
      {"struct S<T> { a: Self }", "S<T>"},
      {"struct S { a: Self }", "S"},
      // The type arguments list lifetimes first, const parameters by name.
      {"struct S<T, 'a, const N: usize> { a: Box<Self> }", "Box<S<'a, T, N>>"},
      // Array lengths: casts, binary operators, calls and field access are
      // walked; blocks and method calls are not.
      {"struct S { a: [u8; Self::LEN] }", "[u8; <S>::LEN]"},
      {"struct S { a: [u8; Self::LEN as usize + 1] }", "[u8; <S>::LEN as usize + 1]"},
      {"struct S { a: [u8; { Self::LEN }] }", "[u8; { Self::LEN }]"},
      {"struct S<T> { a: [u8; core::mem::size_of::<Self>()] }",
       "[u8; core::mem::size_of::<S<T>>()]"},
      {"struct S<T> { a: [u8; (-Self::A[Self::B]).0] }", "[u8; (-<S<T>>::A[<S<T>>::B]).0]"},
      {"struct S { a: [u8; Self::A.count() as usize] }", "[u8; Self::A.count() as usize]"},
      {"struct S { a: [u8; N as Self] }", "[u8; N as S]"},
      // A lone `Self` in expression position takes a turbofish.
      {"struct S<'a, T> { a: [u8; Self(1).0] }", "[u8; S::<'a, T>(1).0]"},
      {"struct S { a: [u8; Self(1).0] }", "[u8; S(1).0]"},
      // Qualified paths, function pointers, trait objects and bindings.
      {"struct S<T> { a: <Self as Tr<Self>>::X }", "<S<T> as Tr<S<T>>>::X"},
      {"struct S<T> { a: fn(Self, u8) -> Self }", "fn(S<T>, u8) -> S<T>"},
      {"struct S<T> { a: Box<dyn Fn(Self) -> Self + Send> }", "Box<dyn Fn(S<T>) -> S<T> + Send>"},
      {"struct S<T> { a: Box<dyn Iterator<Item = Self>> }", "Box<dyn Iterator<Item = S<T>>>"},
      {"struct S<T> { a: impl Into<Self> }", "impl Into<S<T>>"},
      {"struct S<T> { a: (*const Self, [Self], (Self)) }", "(*const S<T>, [S<T>], (S<T>))"},
      // Left alone: macros, constraints, const arguments.
      {"struct S { a: m!(Self) }", "m!(Self)"},
      {"struct S<T> { a: Box<dyn Tr<X: Into<Self>>> }", "Box<dyn Tr<X: Into<Self>>>"},
      {"struct S<T> { a: A<{ Self::N }> }", "A<{ Self::N }>"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameTokens(rewritten_field(c.item), c.field_type)) << c.item;
  }
}

// A long run of operators is walked to its end, not cut off as too deep.
TEST(ReplaceReceiver, LongOperatorChains) {
  // Each round adds three binary operators of different precedence, a unary minus and two `Self`
  // paths, so 10000 rounds make 30000 binary operators and 20000 replacements. A walk with a small
  // depth limit would leave some `Self` in place and fail the comparison.
  for (size_t n : {300, 10000}) {
    std::string item = "struct S<T> { a: [u8; 1", want = "[u8; 1";
    for (size_t i = 0; i < n; ++i) {
      item += " + Self::X * 2 | -Self::X";
      want += " + <S<T>>::X * 2 | -<S<T>>::X";
    }
    // Both strings are still open after the loop; the item needs its bracket and brace closed, the
    // expected type only its bracket.
    EXPECT_TRUE(SameTokens(rewritten_field(item + "] }"), want + "]")) << n;
  }
}

TEST(ReplaceReceiver, EnumVariantsAreRewrittenUnionsAreNot) {
  auto e = gen_testing::parse("enum E<T> { A(Self), B { x: Vec<Self> }, C }");
  ASSERT_TRUE(e);
  replace_receiver(e->item);
  auto fields = all_fields(e->item);
  // One field from A and one from B; the unit variant C adds none.
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(SameTokens(tokens_of(fields[0]->ty), "E<T>"));
  EXPECT_TRUE(SameTokens(tokens_of(fields[1]->ty), "Vec<E<T>>"));

  auto u = gen_testing::parse("union U<T> { a: Box<Self>, }");
  ASSERT_TRUE(u);
  replace_receiver(u->item);
  // The union comes back untouched, so its field still reads `Box<Self>`.
  EXPECT_TRUE(SameTokens(tokens_of(all_fields(u->item)[0]->ty), "Box<Self>"));
}

// Bounds are rewritten both in the parameter list and in the where clause, while defaults beside
// them are not. The two parts are printed and compared separately, so a change in the wrong one is
// noticed.
TEST(ReplaceReceiver, Generics) {
  struct Case {
    const char* item;
    const char* params;
    const char* where;
  } cases[] = {
      {"struct S<T> where T: Into<Self> { a: T }", "<T>", "where T: Into<S<T>>"},
      {"struct S<T> where Self: Clone { a: T }", "<T>", "where S<T>: Clone"},
      {"struct S<T: Into<Self>> { a: T }", "<T: Into<S<T>>>", ""},
      // A bound's own path is not made qualified; only its arguments change.
      {"struct S<T> where T: Self::Tr<Self> { a: T }", "<T>", "where T: Self::Tr<S<T>>"},
      // Defaults, const parameters and lifetime predicates stay.
      {"struct S<T = Self, const N: usize = { Self::N }> { a: T }",
       "<T = Self, const N: usize = { Self::N }>", ""},
      {"struct S<'a, T> where 'a: 'a, for<'b> &'b Self: Tr { a: &'a T }", "<'a, T>",
       "where 'a: 'a, for<'b> &'b S<'a, T>: Tr"},
      {"struct S<T>(Self) where T: Tr<Self>;", "<T>", "where T: Tr<S<T>>"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    replace_receiver(p->item);
    TokenStream params;
    emit_via_printer(params, p->item.generics);
    EXPECT_TRUE(SameTokens(params, c.params)) << c.item;
    TokenStream where;
    // Without a where clause the stream stays empty and matches the empty text in the table.
    if (p->item.generics.where_clause) emit_via_printer(where, *p->item.generics.where_clause);
    EXPECT_TRUE(SameTokens(where, c.where)) << c.item;
  }
}

// Compares the whole item with its source. The only field type is `u8`, so each `Self` here sits
// in an attribute or a discriminant and must survive as written.
TEST(ReplaceReceiver, AttributesAndDiscriminantsAreLeftAlone) {
  const char* src = "#[x(Self)] enum E { #[y(Self)] A = Self::X, B(#[z(Self)] u8) }";
  auto p = gen_testing::parse(src);
  ASSERT_TRUE(p);
  replace_receiver(p->item);
  EXPECT_TRUE(SameTokens(tokens_of(p->item), src));
}

// Every token of an inserted self type carries the span of the `Self` it
// replaces, so errors about it point there.
TEST(ReplaceReceiver, InsertedTokensCarryTheSpanOfSelf) {
  auto p = gen_testing::parse("struct S<'a, T> { a: Box<Self> }");
  ASSERT_TRUE(p);
  replace_receiver(p->item);
  TokenStream ty = tokens_of(all_fields(p->item)[0]->ty);
  ASSERT_TRUE(SameTokens(ty, "Box<S<'a, T>>"));
  auto all = flatten(ty);
  EXPECT_EQ(p->text_at(all[0].span()), "Box");
  EXPECT_EQ(p->text_at(all[1].span()), "<");
  // Runs over everything between the outer angle brackets, including the commas and brackets of
  // the inserted argument list. The bound leaves out the last token, the `>` that closes Box and
  // has its own place in the source.
  for (size_t i = 2; i + 1 < all.size(); ++i) {
    EXPECT_EQ(p->text_at(all[i].span()), "Self") << i << ": " << all[i].to_string();
  }
  EXPECT_EQ(p->text_at(all.back().span()), ">");
}

TEST(ReplaceReceiver, QualifiedSelfSpans) {
  auto p = gen_testing::parse("struct S<T> { a: Self::Assoc }");
  ASSERT_TRUE(p);
  replace_receiver(p->item);
  TokenStream ty = tokens_of(all_fields(p->item)[0]->ty);
  ASSERT_TRUE(SameTokens(ty, "<S<T>>::Assoc"));
  // `< S < T > >` at Self; the `::` that followed Self and `Assoc` keep theirs.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(p->text_at(ty[i].span()), "Self") << i;
  // A `::` is two punctuation tokens, so it fills positions 6 and 7 and `Assoc` comes at 8.
  EXPECT_EQ(p->text_at(ty[6].span()), ":");
  EXPECT_EQ(p->text_at(ty[7].span()), ":");
  EXPECT_EQ(p->text_at(ty[8].span()), "Assoc");
}

// In an expression `S<T>(0)` would read `<` as a comparison, so the rewrite adds a `::` before the
// arguments. That `::` stands for nothing the user wrote and gets the call-site span, while the
// name and `<T>` keep the span of `Self`.
TEST(ReplaceReceiver, ExpressionSelfTurbofishIsAtCallSite) {
  auto p = gen_testing::parse("struct S<T> { a: [u8; Self(0).0] }");
  ASSERT_TRUE(p);
  replace_receiver(p->item);
  auto len = get<TypeArray>(all_fields(p->item)[0]->ty.node).len;
  TokenStream t = tokens_of(*len);
  ASSERT_TRUE(SameTokens(t, "S::<T>(0).0"));
  EXPECT_EQ(p->text_at(t[0].span()), "Self");
  EXPECT_TRUE(t[1].span().is_call_site());
  EXPECT_TRUE(t[2].span().is_call_site());
  // Joint spacing ties the two colons into one `::`; apart they would not parse as a path
  // separator.
  EXPECT_EQ(t[1].spacing(), Spacing::Joint);
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(p->text_at(t[i].span()), "Self") << i;
}

// `X` replaced by an invisible group holding `Self`, as `$t:ty` would give.
TokenStream with_group_for(const TokenStream& s, std::string_view name) {
  TokenStream out;
  for (const TokenTree& t : s) {
    if (t.is_ident(name)) {
      TokenStream inner;
      // The inner `Self` and the group around it both take the span of the name they replace.
      inner.push(TokenTree::ident("Self", t.span()));
      out.push(TokenTree::group(Delimiter::None, std::move(inner), t.span()));
    } else if (t.is_group()) {
      // Groups are rebuilt with the same delimiter and span around their rewritten content.
      // Without this step the `X` in `Box<X>` would be missed, because the braces of the struct
      // body form a group.
      out.push(TokenTree::group(t.delimiter(), with_group_for(t.stream(), name), t.span()));
    } else {
      out.push(t);
    }
  }
  return out;
}

TEST(ReplaceReceiver, SelfInsideInvisibleGroupKeepsTheGroup) {
  // Source text cannot spell an invisible group, so `X` serves as a placeholder, once in the where
  // clause and once in the field type. The altered tokens then go straight to parse_item.
  TokenStream tokens = with_group_for(lex_call_site("struct S<T> where X: Tr { a: Box<X> }"), "X");
  Result<ItemSyntax> item = parse_item(tokens);
  ASSERT_TRUE(item.ok()) << item.error().text();
  replace_receiver(*item);
  TokenStream ty = tokens_of(all_fields(*item)[0]->ty);
  // The printed marks « and » stand for the invisible group. It must stay around the inserted
  // type, so that `S<T>` still acts as a single unit where `Self` was.
  EXPECT_EQ(gen_testing::show(ty), "Box < «S < T >» >");
  TokenStream where;
  emit_via_printer(where, *item->generics.where_clause);
  EXPECT_EQ(gen_testing::show(where), "where «S < T >» : Tr");
}

}  // namespace
}  // namespace korvo
