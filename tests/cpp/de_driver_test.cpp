#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/internal_error.h"
#include "platform/lexer.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/lib.h"
#include "tests/cpp/gen_test_util.h"
#include "tests/cpp/model_test_util.h"

namespace korvo {
namespace {

using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::with_de_params;
using gen_testing::wrapped;
using internals::Container;
using internals::model_testing::expect_messages;
using internals::model_testing::Want;

// Gives the signature up to, but not including, the body's opening brace. The lifetime is a
// parameter because a 'static borrow changes it: "'de" yields `Deserializer<'de>,` and "'static"
// yields `Deserializer<'static>,`. The result type is fixed to Self, so the remote test, which
// returns another type, has to spell out its own signature.
std::string sig(const std::string& lifetime) {
  return "fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, "
         "__D::Error> where __D: _korvo::Deserializer<" +
         lifetime + ">,";
}

// The body for `from = "u8"`: read a u8, then map it through From::from. It holds no braces, so
// the same text fits inside an impl, where the tests add them, and matches the bare body tokens in
// BodyDispatchOrder.
const char* const kFromU8 =
    "_korvo::__private229::Result::map(<u8 as _korvo::Deserialize>::deserialize(__deserializer), "
    "_korvo::__private229::From::from)";

// Enters below derive_deserialize(): it takes an item that is already parsed and returns failures
// in the Result, so a test can look at the error.
Result<TokenStream> expand(Parsed& p) {
  return de::expand_derive_deserialize(p.item);
}

// ---------------------------------------------------------------------------
// The impl block

TEST(DeDriver, NormalImplThroughTheEntry) {
  Result<TokenStream> tokens = lex("#[korvo(from = \"u8\")] struct S;", Span{});
  ASSERT_TRUE(tokens);
  EXPECT_TRUE(SameTokens(derive_deserialize(*tokens),
                         wrapped("#[automatically_derived] impl<'de> _korvo::Deserialize<'de> for "
                                 "S { " +
                                 sig("'de") + " { " + kFromU8 + " } }")));
}

// Without a conversion attribute the struct's own shape picks the body. The type's name has to
// turn up both as a type or value and as text: in `type Value`, in the constructed value, in the
// struct name given to the deserializer and in the expecting message.
TEST(DeDriver, UnitStructDispatchesToTheUnitBody) {
  Result<TokenStream> tokens = lex("struct Unit;", Span{});
  ASSERT_TRUE(tokens);
  EXPECT_TRUE(SameTokens(
      derive_deserialize(*tokens),
      wrapped("#[automatically_derived] impl<'de> _korvo::Deserialize<'de> for Unit { " +
              sig("'de") +
              " { #[doc(hidden)] struct __Visitor<'de> { marker: "
              "_korvo::__private229::PhantomData<Unit>, lifetime: "
              "_korvo::__private229::PhantomData<&'de ()>, } #[automatically_derived] impl<'de> "
              "_korvo::de::Visitor<'de> for __Visitor<'de> { type Value = Unit; fn "
              "expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
              "_korvo::__private229::fmt::Result { "
              "_korvo::__private229::Formatter::write_str(__formatter, \"unit struct Unit\") } "
              "#[inline] fn visit_unit<__E>(self) -> _korvo::__private229::Result<Self::Value, "
              "__E> where __E: _korvo::de::Error, { _korvo::__private229::Ok(Unit) } } "
              "_korvo::Deserializer::deserialize_unit_struct(__deserializer, \"Unit\", "
              "__Visitor { marker: _korvo::__private229::PhantomData::<Unit>, lifetime: "
              "_korvo::__private229::PhantomData, }, ) } }")));
}

// `S<T: Clone = u8>` turns into `impl<'de, T: Clone>` for `S<T>`. The bound stays, but the default
// has to go, since Rust rejects parameter defaults on an impl. T still gains a Deserialize bound
// although the body reads nothing but a u8.
TEST(DeDriver, GenericTryFromWithBoundsAndWhereClause) {
  auto p = gen_testing::parse("#[korvo(try_from = \"u8\")] struct S<T: Clone = u8>(T);");
  ASSERT_TRUE(p);
  Result<TokenStream> out = expand(*p);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_TRUE(SameTokens(
      *out, wrapped("#[automatically_derived] impl<'de, T: Clone> _korvo::Deserialize<'de> for "
                    "S<T> where T: _korvo::Deserialize<'de> { " +
                    sig("'de") +
                    " { _korvo::__private229::Result::and_then(<u8 as "
                    "_korvo::Deserialize>::deserialize(__deserializer), |v| "
                    "_korvo::__private229::TryFrom::try_from(v).map_err(_korvo::de::Error::custom)"
                    ") } }")));
}

// A remote derive implements no trait: the function sits in an inherent impl of ThingDef, takes
// over the struct's `pub(crate)` and returns `other::Thing` with ThingDef's own arguments. The
// body opens with a match on None that names the field of ThingDef; its `Some` arm cannot run, so
// the match has no effect on the value that is read.
TEST(DeDriver, RemoteGetsAnInherentFunctionWithDeFirst) {
  auto p = gen_testing::parse(
      "#[korvo(remote = \"other::Thing\", transparent)] pub(crate) struct ThingDef<'a, T> { a: "
      "&'a T }");
  ASSERT_TRUE(p);
  Result<TokenStream> out = expand(*p);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_TRUE(SameTokens(
      *out,
      wrapped("#[automatically_derived] impl<'de, 'a, T> ThingDef<'a, T> where T: "
              "_korvo::Deserialize<'de> { pub(crate) fn deserialize<__D>(__deserializer: __D) -> "
              "_korvo::__private229::Result<other::Thing<'a, T>, __D::Error> where __D: "
              "_korvo::Deserializer<'de>, { "
              "match _korvo::__private229::None::<&ThingDef<'a, T> > { "
              "_korvo::__private229::Some(ThingDef { a: __v0 }) => {} _ => {} } "
              "_korvo::__private229::Result::map(_korvo::Deserialize::deserialize(__deserializer), "
              "|__transparent| other::Thing { a: __transparent }) } }")));
}

// The `'de` in `impl<'de>` here is the struct's own parameter, not an added one. Because x borrows
// for 'static, the trait is implemented for that lifetime and no input parameter is declared,
// which leaves the name free. With any other borrow the two would clash, and
// PreconditionMessagesAndSpans expects an error.
TEST(DeDriver, StaticBorrowDropsTheDeParameterAndAcceptsALifetimeNamedDe) {
  auto p = gen_testing::parse(
      "#[korvo(transparent)] struct S<'de> { x: &'static str, #[korvo(skip)] p: "
      "PhantomData<&'de ()> }");
  ASSERT_TRUE(p);
  Result<TokenStream> out = expand(*p);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_TRUE(SameTokens(
      *out,
      wrapped("#[automatically_derived] impl<'de> _korvo::Deserialize<'static> for S<'de> { " +
              sig("'static") +
              " { _korvo::__private229::Result::map(_korvo::Deserialize::deserialize("
              "__deserializer), |__transparent| S { x: __transparent, p: "
              "_korvo::__private229::Default::default() }) } }")));
}

TEST(DeDriver, DeprecationAllowanceAndCustomCrate) {
  auto p = gen_testing::parse("#[deprecated] #[korvo(crate = \"my::k\", from = \"u8\")] struct D;");
  ASSERT_TRUE(p);
  Result<TokenStream> out = expand(*p);
  ASSERT_TRUE(out) << out.error().text();
  // The surrounding const block is written out instead of using wrapped(), because a custom crate
  // path changes its import to `use my::k as _korvo`. Paths further in keep the `_korvo` alias and
  // need no change. `#[allow(deprecated)]` stands on the impl because the struct itself is marked
  // deprecated.
  EXPECT_TRUE(
      SameTokens(*out,
                 "#[doc(hidden)] #[allow(non_upper_case_globals, unused_attributes, "
                 "unused_qualifications, clippy::absolute_paths,)] const _: () = { use my::k as "
                 "_korvo; _korvo::__require_korvo_not_korvo_core!(); #[automatically_derived] "
                 "#[allow(deprecated)] impl<'de> "
                 "_korvo::Deserialize<'de> for D { " +
                     sig("'de") + " { " + kFromU8 + " } } };"));
}

// ---------------------------------------------------------------------------
// Body dispatch

TEST(DeDriver, BodyDispatchOrder) {
  struct Case {
    const char* source;
    std::string body;
  };
  const Vec<Case> cases = {
      // from wins over an identifier enum's own body.
      {"#[korvo(field_identifier, from = \"u8\")] enum F { A, B }", kFromU8},
      {"#[korvo(variant_identifier, try_from = \"u8\")] enum F { A, B }",
       "_korvo::__private229::Result::and_then(<u8 as _korvo::Deserialize>::deserialize("
       "__deserializer), |v| "
       "_korvo::__private229::TryFrom::try_from(v).map_err(_korvo::de::Error::custom))"},
      {"#[korvo(from = \"u8\")] struct S { a: String }", kFromU8},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
      Fragment body = de::deserialize_body(cont, params);
      EXPECT_TRUE(body.is_block()) << c.source;
      EXPECT_TRUE(SameTokens(body.tokens, c.body)) << c.source;
    });
  }
}

TEST(DeDriver, TransparentFieldValues) {
  auto p = gen_testing::parse(
      "#[korvo(transparent, default)] struct S { #[korvo(skip)] a: u8, #[korvo(deserialize_with "
      "= \"f\")] b: u8, #[korvo(skip, default)] c: u8, #[korvo(skip, default = \"g\")] d: u8 }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
    Fragment body = de::deserialize_transparent(cont, params);
    EXPECT_TRUE(body.is_block());
    EXPECT_TRUE(SameTokens(body.tokens,
                           "_korvo::__private229::Result::map(f(__deserializer), |__transparent| "
                           "S { a: _korvo::__private229::PhantomData, b: __transparent, c: "
                           "_korvo::__private229::Default::default(), d: g() })"));
    // The default path's call stands at the path; the deserialize path as
    // written keeps its own span.
    Vec<TokenTree> all = gen_testing::flatten(body.tokens);
    size_t f_at = 0;
    size_t g_at = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].is_ident("f")) f_at = i;
      if (all[i].is_ident("g")) g_at = i;
    }
    ASSERT_GT(f_at, 0u);
    ASSERT_GT(g_at, 0u);
    EXPECT_EQ(p->text_at(all[f_at].span()), "\"f\"");
    EXPECT_EQ(p->text_at(all[g_at + 1].span()), "\"g\"");
    EXPECT_TRUE(all[f_at + 1].span().is_call_site());
  });
}

TEST(DeDriver, TransparentPathStandsAtTheField) {
  auto p = gen_testing::parse("#[korvo(transparent)] struct W(#[korvo(rename = \"x\")] u8);");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
    Fragment body = de::deserialize_transparent(cont, params);
    EXPECT_TRUE(SameTokens(body.tokens,
                           "_korvo::__private229::Result::map(_korvo::Deserialize::deserialize("
                           "__deserializer), |__transparent| W { 0: __transparent })"));
    // `_korvo::__private229::Result::map` is ten tokens, as each `::` counts as two, so index 10
    // is the argument group. Its first seven tokens are `_korvo::Deserialize::deserialize`. They
    // read "#" because the field begins with its attribute.
    const TokenStream& args = body.tokens[10].stream();
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(p->text_at(args[i].span()), "#") << i;
    EXPECT_TRUE(body.tokens[0].span().is_call_site());
  });
}

// ---------------------------------------------------------------------------
// Preconditions

struct MessageCase {
  const char* source;
  Vec<Want> messages;
};

void expect_expansion_messages(const Vec<MessageCase>& cases) {
  for (const MessageCase& c : cases) {
    auto parsed = internals::attr_testing::parse_source(c.source);
    ASSERT_TRUE(parsed);
    Result<TokenStream> out = de::expand_derive_deserialize(parsed->item);
    if (c.messages.empty()) {
      EXPECT_TRUE(out) << c.source << ": " << out.error().text();
      continue;
    }
    ASSERT_FALSE(out) << c.source;
    expect_messages(*parsed, out.error(), c.messages);
  }
}

TEST(DeDriver, PreconditionMessagesAndSpans) {
  const std::string dst = "cannot deserialize a dynamically sized struct";
  const std::string de = "cannot deserialize when there is a lifetime parameter called 'de";
  // These sources are named because the size message covers the whole item: the same string is
  // both the input and the text expected under the span.
  const char* tuple_dst = "#[korvo(from = \"u8\")] struct S(u8, [u8]);";
  const char* named_dst = "struct S { a: u8, b: [u8] }";
  const char* bogus = "#[korvo(bogus)] struct S { a: [u8] }";
  expect_expansion_messages({
      {tuple_dst, {{dst, {tuple_dst}}}},
      {named_dst, {{dst, {named_dst}}}},
      // Only the last field counts, and never an enum's.
      {"#[korvo(from = \"u8\")] struct S([u8], u8);", {}},
      {"#[korvo(from = \"u8\")] enum E { A { x: [u8] } }", {}},
      {"struct S<'a, 'de> { x: &'de str, y: &'a str }", {{de, {"'de"}}}},
      // One message at most, at the first.
      {"#[korvo(from = \"u8\")] struct S<'de, 'de>;", {{de, {"'de"}}}},
      // A skipped 'static borrow does not lift the rule.
      {"#[korvo(from = \"u8\")] struct S<'de> { #[korvo(skip)] x: &'static str }", {{de, {"'de"}}}},
      // Attribute problems come first, then both preconditions in turn.
      {"#[korvo(bogus)] struct S<'de>(&'de [u8], [u8]);",
       {{"unknown korvo container attribute `bogus`", {"bogus"}},
        {dst, {"#[korvo(bogus)] struct S<'de>(&'de [u8], [u8]);"}},
        {de, {"'de"}}}},
      {bogus, {{"unknown korvo container attribute `bogus`", {"bogus"}}, {dst, {bogus}}}},
      {"union U { a: u8 }", {{"Korvo does not support derive for unions", {"union U { a: u8 }"}}}},
  });
}

TEST(DeDriver, SliceInsideAnInvisibleGroupIsStillUnsized) {
  // The item is assembled from tokens because a group with no delimiter cannot be written in
  // source text. Here it wraps the `[u8]` of the last field, as macro expansion can do, and the
  // size check has to see through it.
  TokenStream fields = gen_testing::lex_call_site("u8,");
  fields.push(TokenTree::group(Delimiter::None, gen_testing::lex_call_site("[u8]")));
  TokenStream item = gen_testing::lex_call_site("#[korvo(from = \"u8\")] struct S");
  item.push(TokenTree::group(Delimiter::Parenthesis, fields));
  item.append(gen_testing::lex_call_site(";"));
  Result<ItemSyntax> parsed = parse_item(item);
  ASSERT_TRUE(parsed) << parsed.error().text();
  Result<TokenStream> out = de::expand_derive_deserialize(*parsed);
  ASSERT_FALSE(out);
  ASSERT_EQ(out.error().messages().size(), 1u);
  EXPECT_EQ(out.error().text(), "cannot deserialize a dynamically sized struct");
}

TEST(DeDriver, ConstGenericsWithBareDefaultPanic) {
  auto p =
      gen_testing::parse("#[korvo(default, from = \"u8\")] struct S<const N: usize> { a: u8 }");
  ASSERT_TRUE(p);
  // The panic arrives as a C++ exception and not as an error in the Result, hence the try block.
  // ADD_FAILURE records a failure without throwing, so it reports an expansion that returns
  // normally.
  try {
    (void)expand(*p);
    ADD_FAILURE() << "no panic";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Korvo does not support const generics yet");
  }
  // A container bound skips the self bound, and so the panic.
  auto q = gen_testing::parse(
      "#[korvo(default, from = \"u8\", bound(deserialize = \"\"))] struct S<const N: usize> { a: "
      "u8 "
      "}");
  ASSERT_TRUE(q);
  Result<TokenStream> out = expand(*q);
  EXPECT_TRUE(out) << out.error().text();
}

}  // namespace
}  // namespace korvo
