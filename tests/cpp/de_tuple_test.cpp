/*
 * Checks the code generated for reading unit structs, tuple structs and tuple variants. A typical
 * test parses a small item, runs the unit or tuple generator on its container and compares the
 * result with expected Rust, token by token or by searching the printed text. The full expected
 * text runs from visitor_head through the reading methods to the entry call that ends with
 * visitor_value. There are no key items to split off, so the body is compared as a whole. The last
 * tests look at the source spans of single tokens and at the error for a flattened field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/tuple.h"
#include "src/de/unit.h"
#include "src/fragment.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::struct_fields;
using gen_testing::visitor_head;
using gen_testing::visitor_value;
using gen_testing::with_de_params;
using internals::Container;
using internals::Field;

// Expects an enum with at least one variant, as front() on an empty list is undefined. The
// reference points into cont and lasts no longer than it.
const internals::Variant& only_variant(const Container& cont) {
  return cont.data.as_enum()->variants.front();
}

const char* const kSeqHead =
    "#[inline] fn visit_seq<__A>(self, mut __seq: __A) -> "
    "_korvo::__private229::Result<Self::Value, __A::Error> where __A: "
    "_korvo::de::SeqAccess<'de>, { ";
// The form for a body that reads no element, so the access object is left unnamed.
const char* const kSeqHeadNoElements =
    "#[inline] fn visit_seq<__A>(self, _: __A) -> "
    "_korvo::__private229::Result<Self::Value, __A::Error> where __A: "
    "_korvo::de::SeqAccess<'de>, { ";

// If the sequence ends early, the generated method returns invalid_length with index, the number
// of elements read before. After a skipped field the two numbers differ: in Tup below, the u32 is
// var 2 but index 1.
std::string seq_element(int var, const std::string& ty, int index, const std::string& expecting) {
  return "let __field" + std::to_string(var) + " = match _korvo::de::SeqAccess::next_element::<" +
         ty +
         ">(&mut __seq)? { _korvo::__private229::Some(__value) => __value, "
         "_korvo::__private229::None => return "
         "_korvo::__private229::Err(_korvo::de::Error::invalid_length(" +
         std::to_string(index) + "usize, &\"" + expecting + "\")), }; ";
}

constexpr Fragment::Kind kBlock = Fragment::Kind::Block;

// ---------------------------------------------------------------------------
// Unit structs

TEST(DeUnit, VisitorAcceptsOnlyUnit) {
  struct Case {
    const char* source;
    // The three texts can differ for one struct: type is the Rust name used in the code, expecting
    // the visitor's message, and name what deserialize_unit_struct is told. rename changes just
    // the last.
    std::string type, expecting, name;
  };
  for (const Case& c : Vec<Case>{
           {"struct Unit;", "Unit", "unit struct Unit", "Unit"},
           // `expecting` replaces the text; the runtime hears the renamed name.
           {"#[korvo(rename = \"Other\", expecting = \"a marker\")] struct Unit;", "Unit",
            "a marker", "Other"},
       }) {
    with_de_params(c.source, [&](const Parsed&, const Container& cont,
                                 const de::Parameters& params) {
      Fragment body = de::unit::deserialize(params, cont.attrs);
      EXPECT_EQ(body.kind, kBlock);
      // visit_unit takes no data and returns the unit value itself. The comma before the last
      // closing parenthesis is part of the expected tokens.
      EXPECT_TRUE(SameTokens(
          body.tokens,
          visitor_head(c.type, c.expecting) +
              "#[inline] fn visit_unit<__E>(self) -> _korvo::__private229::Result<Self::Value, "
              "__E> where __E: _korvo::de::Error, { _korvo::__private229::Ok(" +
              c.type + ") } } _korvo::Deserializer::deserialize_unit_struct(__deserializer, \"" +
              c.name + "\", " + visitor_value(c.type) + ", )"))
          << c.source;
    });
  }
}

TEST(DeUnit, RemoteBuildsThroughThisValue) {
  // Without a getter the remote value is built directly, with no conversion from MarkerDef. The
  // message uses the last part of the remote path, Marker, not the local name.
  with_de_params(
      "#[korvo(remote = \"other::Marker\")] struct MarkerDef;",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::unit::deserialize(params, cont.attrs);
        std::string text = body.tokens.to_compact_string();
        EXPECT_NE(text.find("typeValue=other::Marker;"), std::string::npos) << text;
        EXPECT_NE(text.find("_korvo::__private229::Ok(other::Marker)"), std::string::npos) << text;
        EXPECT_NE(text.find("write_str(__formatter,\"unit struct Marker\")"), std::string::npos)
            << text;
      });
}

// ---------------------------------------------------------------------------
// Newtype and tuple structs

TEST(DeTuple, NewtypeStructReadsThroughBothMethods) {
  // A struct with one field can arrive in two forms: bare, with visit_newtype_struct given a
  // deserializer for the value, or as a sequence of one element. The sequence form can turn out
  // too short, so the text with the element count belongs there.
  with_de_params("struct N(u8);", [](const Parsed&, const Container& cont,
                                     const de::Parameters& params) {
    Fragment body =
        de::tuple::deserialize(params, struct_fields(cont), cont.attrs, de::TupleContext::tuple());
    EXPECT_EQ(body.kind, kBlock);
    EXPECT_TRUE(SameTokens(
        body.tokens,
        visitor_head("N", "tuple struct N") +
            "#[inline] fn visit_newtype_struct<__E>(self, __e: __E) -> "
            "_korvo::__private229::Result<Self::Value, __E::Error> where __E: "
            "_korvo::Deserializer<'de>, { let __field0: u8 = <u8 as "
            "_korvo::Deserialize>::deserialize(__e)?; _korvo::__private229::Ok(N(__field0)) } " +
            kSeqHead + seq_element(0, "u8", 0, "tuple struct N with 1 element") +
            "_korvo::__private229::Ok(N(__field0)) } } "
            "_korvo::Deserializer::deserialize_newtype_struct(__deserializer, \"N\", " +
            visitor_value("N") + ")"));
  });
}

TEST(DeTuple, SkippedNewtypeFieldStillReadsTheNewtypeForm) {
  // skip_deserializing affects the sequence form alone: there __field0 gets a default, while
  // visit_newtype_struct still reads a u8. The entry call stays the newtype one too, since it goes
  // by the number of declared fields.
  with_de_params("struct N(#[korvo(skip_deserializing)] u8);", [](const Parsed&,
                                                                  const Container& cont,
                                                                  const de::Parameters& params) {
    Fragment body =
        de::tuple::deserialize(params, struct_fields(cont), cont.attrs, de::TupleContext::tuple());
    EXPECT_TRUE(SameTokens(
        body.tokens,
        visitor_head("N", "tuple struct N") +
            "#[inline] fn visit_newtype_struct<__E>(self, __e: __E) -> "
            "_korvo::__private229::Result<Self::Value, __E::Error> where __E: "
            "_korvo::Deserializer<'de>, { let __field0: u8 = <u8 as "
            "_korvo::Deserialize>::deserialize(__e)?; _korvo::__private229::Ok(N(__field0)) } " +
            kSeqHeadNoElements +
            "let __field0 = _korvo::__private229::Default::default(); "
            "_korvo::__private229::Ok(N(__field0)) } } "
            "_korvo::Deserializer::deserialize_newtype_struct(__deserializer, \"N\", " +
            visitor_value("N") + ")"));
  });
}

TEST(DeTuple, SkippedFieldKeepsItsPositionButNotItsCount) {
  // The skipped u16 keeps the name __field1 and its place in the constructor, but it is left out
  // of the count in the message and in the entry call, which both say 2.
  with_de_params(
      "struct Tup<X>(X, #[korvo(skip_deserializing)] u16, u32);",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::tuple::deserialize(params, struct_fields(cont), cont.attrs,
                                               de::TupleContext::tuple());
        const std::string text = "tuple struct Tup with 2 elements";
        // Written out instead of built with visitor_head, because the parameter X and its
        // Deserialize<'de> bound appear on both the visitor and its impl.
        EXPECT_TRUE(SameTokens(
            body.tokens,
            "#[doc(hidden)] struct __Visitor<'de, X> where X: _korvo::Deserialize<'de> { marker: "
            "_korvo::__private229::PhantomData<Tup<X>>, lifetime: "
            "_korvo::__private229::PhantomData<&'de ()>, } "
            "#[automatically_derived] impl<'de, X> _korvo::de::Visitor<'de> for __Visitor<'de, "
            "X> where X: _korvo::Deserialize<'de> { type Value = Tup<X>; "
            "fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
            "_korvo::__private229::fmt::Result { "
            "_korvo::__private229::Formatter::write_str(__formatter, \"tuple struct Tup\") } " +
                std::string(kSeqHead) + seq_element(0, "X", 0, text) +
                "let __field1 = _korvo::__private229::Default::default(); " +
                seq_element(2, "u32", 1, text) +
                "_korvo::__private229::Ok(Tup(__field0, __field1, __field2)) } } "
                "_korvo::Deserializer::deserialize_tuple_struct(__deserializer, \"Tup\", 2usize, "
                "__Visitor { marker: _korvo::__private229::PhantomData::<Tup<X>>, lifetime: "
                "_korvo::__private229::PhantomData, })"));
      });
}

TEST(DeTuple, EntryCallsByShape) {
  struct Case {
    const char* source;
    std::string seq_param, entry;
  };
  // The number of declared fields decides which call is made, and the number of fields read is
  // what it passes. Two skipped fields therefore still make a tuple struct, but with 0usize.
  for (const Case& c : Vec<Case>{
           {"struct T();", "_",
            "_korvo::Deserializer::deserialize_tuple_struct(__deserializer, \"T\", 0usize, "},
           {"struct T(#[korvo(skip_deserializing)] u8, #[korvo(skip_deserializing)] u8);", "_",
            "_korvo::Deserializer::deserialize_tuple_struct(__deserializer, \"T\", 0usize, "},
           {"#[korvo(rename = \"Tee\")] struct T(u8, u8, u8);", "mut __seq",
            "_korvo::Deserializer::deserialize_tuple_struct(__deserializer, \"Tee\", 3usize, "},
       }) {
    with_de_params(
        c.source, [&](const Parsed&, const Container& cont, const de::Parameters& params) {
          Fragment body = de::tuple::deserialize(params, struct_fields(cont), cont.attrs,
                                                 de::TupleContext::tuple());
          std::string text = body.tokens.to_string();
          EXPECT_EQ(text.find("visit_newtype_struct"), std::string::npos) << c.source;
          TokenStream want = gen_testing::lex_call_site(c.entry + visitor_value("T") + ")");
          // Guards the subtraction below: sizes are unsigned, so a body shorter than want would
          // give a huge start index.
          ASSERT_GE(body.tokens.size(), want.size());
          TokenStream tail;
          for (size_t i = body.tokens.size() - want.size(); i < body.tokens.size(); ++i)
            tail.push(body.tokens[i]);
          EXPECT_TRUE(gen_testing::same_trees(tail, want)) << c.source << "\n" << text;
          // to_string puts spaces between tokens, so the searched signature is spelled with them.
          EXPECT_NE(text.find("fn visit_seq < __A > (self , " + c.seq_param + " : __A)"),
                    std::string::npos)
              << c.source << "\n"
              << text;
        });
  }
}

TEST(DeTuple, VariantsReadTheirContentWithoutTheNewtypeMethod) {
  struct Case {
    const char* source;
    // true picks the externally tagged context, read through __variant, and false the untagged
    // one, read through __deserializer.
    bool external;
    std::string expecting, entry;
  };
  for (const Case& c : Vec<Case>{
           {"enum E { V(u8, u16) }", true, "tuple variant E::V",
            "_korvo::de::VariantAccess::tuple_variant(__variant, 2usize, "},
           {"enum E { V(u8, u16) }", false, "tuple variant E::V",
            "_korvo::Deserializer::deserialize_tuple(__deserializer, 2usize, "},
           // One field, yet no visit_newtype_struct in a variant.
           {"enum E { V(u8) }", true, "tuple variant E::V",
            "_korvo::de::VariantAccess::tuple_variant(__variant, 1usize, "},
           {"#[korvo(expecting = \"an E\")] enum E { V(u8, u16) }", false, "an E",
            "_korvo::Deserializer::deserialize_tuple(__deserializer, 2usize, "},
       }) {
    with_de_params(c.source, [&](const Parsed&, const Container& cont,
                                 const de::Parameters& params) {
      const internals::Variant& v = only_variant(cont);
      de::TupleContext context = c.external ? de::TupleContext::externally_tagged_variant(v.ident)
                                            : de::TupleContext::untagged_variant(v.ident);
      Fragment body = de::tuple::deserialize(params, v.fields, cont.attrs, context);
      // Custom text is used as it stands, without a count. The standard text gets one, singular
      // for one field and plural for two.
      std::string seq_text =
          c.expecting == "an E"
              ? "an E"
              : c.expecting + (v.fields.size() == 1 ? " with 1 element" : " with 2 elements");
      std::string seq = std::string(kSeqHead) + seq_element(0, "u8", 0, seq_text);
      std::string fields = "__field0";
      if (v.fields.size() == 2) {
        seq += seq_element(1, "u16", 1, seq_text);
        fields += ", __field1";
      }
      // The sequence method follows the visitor head directly, which leaves no place for
      // visit_newtype_struct, even in the row with one field.
      EXPECT_TRUE(SameTokens(body.tokens, visitor_head("E", c.expecting) + seq +
                                              "_korvo::__private229::Ok(E::V(" + fields +
                                              ")) } } " + c.entry + visitor_value("E") + ")"))
          << c.source;
    });
  }
}

TEST(DeTuple, RemoteGetterBuildsTheLocalItemAndConverts) {
  // Because of the getter, the local PDef is built first and then converted with Into, unlike
  // MarkerDef above, where the remote type is built directly.
  with_de_params(
      "#[korvo(remote = \"other::P\")] struct PDef(#[korvo(getter = \"other::P::get\")] u8);",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::tuple::deserialize(params, struct_fields(cont), cont.attrs,
                                               de::TupleContext::tuple());
        std::string text = body.tokens.to_compact_string();
        const std::string converted =
            "_korvo::__private229::Ok(_korvo::__private229::Into::<other::P>::into(PDef(__field0)"
            "))";
        // Once in visit_newtype_struct, once in visit_seq.
        size_t first = text.find(converted);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find(converted, first + 1), std::string::npos) << text;
        EXPECT_NE(text.find("typeValue=other::P;"), std::string::npos) << text;
        EXPECT_NE(text.find("write_str(__formatter,\"tuple struct P\")"), std::string::npos)
            << text;
      });
}

TEST(DeTuple, StaticBorrowWritesStaticEverywhere) {
  // A &'static str field needs input that lives for 'static. The visitor then has no lifetime
  // parameter of its own, so both __Visitor and its impl lose their angle brackets.
  with_de_params("struct S(&'static str, u8);", [](const Parsed&, const Container& cont,
                                                   const de::Parameters& params) {
    Fragment body =
        de::tuple::deserialize(params, struct_fields(cont), cont.attrs, de::TupleContext::tuple());
    std::string text = body.tokens.to_compact_string();
    EXPECT_NE(text.find("struct__Visitor{marker:_korvo::__private229::PhantomData<S>,lifetime:"
                        "_korvo::__private229::PhantomData<&'static()>,}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("impl_korvo::de::Visitor<'static>for__Visitor{"), std::string::npos)
        << text;
    EXPECT_NE(text.find("__A:_korvo::de::SeqAccess<'static>,"), std::string::npos) << text;
    // Holds for the whole body, since a tuple has no key enum that could bring 'de in.
    EXPECT_EQ(text.find("'de"), std::string::npos) << text;
  });
}

// ---------------------------------------------------------------------------
// Spans

TEST(DeTuple, NewtypeReadIsSpannedAtTheField) {
  // The doc attribute makes `#` the field's first token, which tells a span on the field from one
  // on its type.
  with_de_params("struct N(#[doc = \"d\"] u8);", [](const Parsed& p, const Container& cont,
                                                    const de::Parameters& params) {
    const Field& field = struct_fields(cont)[0];
    TokenStream method = de::tuple::deserialize_newtype_struct(quote<"N">(), params, field);
    // Flattening lists a group and then its contents, so tokens inside the method's braces can be
    // reached by index.
    Vec<TokenTree> all = gen_testing::flatten(method);
    // `<u8 as _korvo::Deserialize>::deserialize(__e)?`
    size_t lt = 0;
    while (lt < all.size() && !all[lt].is_punct('<')) ++lt;
    // The first `<` can open the method's own <__E> list, so the search goes on to a `<` followed
    // by u8 and as. Each look ahead is bounds-checked first.
    while (lt < all.size() &&
           !(all[lt].is_punct('<') && lt + 1 < all.size() && all[lt + 1].is_ident("u8") &&
             lt + 2 < all.size() && all[lt + 2].is_ident("as")))
      ++lt;
    // Offsets from `<`: u8 is 1, as 2, _korvo 3, Deserialize 6, `>` 7, deserialize 10 and its
    // arguments 11. Each `::` takes two places.
    ASSERT_LT(lt + 11, all.size());
    EXPECT_EQ(p.text_at(all[lt].span()), "#");
    EXPECT_EQ(p.text_at(all[lt + 1].span()), "u8");
    EXPECT_EQ(p.text_at(all[lt + 2].span()), "#");  // `as`
    EXPECT_EQ(p.text_at(all[lt + 7].span()), "#");  // `>`
    EXPECT_TRUE(all[lt + 10].is_ident("deserialize"));
    EXPECT_EQ(p.text_at(all[lt + 10].span()), "#");
    EXPECT_TRUE(all[lt + 11].is_group(Delimiter::Parenthesis));
    EXPECT_TRUE(all[lt + 11].span().is_call_site());
  });
}

TEST(DeTuple, NewtypeWithFunctionIsSpannedAtThePath) {
  // With deserialize_with the value is read by a direct call. No wrapper type is needed, as __e is
  // itself the deserializer that the function takes.
  with_de_params("struct W(#[korvo(deserialize_with = \"read_w\")] u8);",
                 [](const Parsed& p, const Container& cont, const de::Parameters& params) {
                   const Field& field = struct_fields(cont)[0];
                   TokenStream method =
                       de::tuple::deserialize_newtype_struct(quote<"W">(), params, field);
                   Vec<TokenTree> all = gen_testing::flatten(method);
                   size_t i = 0;
                   while (i < all.size() && !all[i].is_ident("read_w")) ++i;
                   // The group at i + 1 is followed by its content __e at i + 2 and by `?` at i +
                   // 3. A closing parenthesis has no entry of its own.
                   ASSERT_LT(i + 3, all.size());
                   // The span is that of the attribute's string, quotes included, so a compile
                   // error about the function points at the path the user wrote.
                   EXPECT_EQ(p.text_at(all[i].span()), "\"read_w\"");
                   ASSERT_TRUE(all[i + 1].is_group(Delimiter::Parenthesis));
                   EXPECT_EQ(p.text_at(all[i + 1].span()), "\"read_w\"");
                   EXPECT_TRUE(all[i + 2].is_ident("__e"));
                   EXPECT_TRUE(all[i + 2].span().is_call_site());
                   ASSERT_TRUE(all[i + 3].is_punct('?'));
                   // The `?` carries the path's span as well, so an error type that cannot be
                   // converted is reported there too.
                   EXPECT_EQ(p.text_at(all[i + 3].span()), "\"read_w\"");
                   EXPECT_NE(method.to_compact_string().find("let__field0:u8=read_w(__e)?;"),
                             std::string::npos)
                       << method.to_compact_string();
                 });
}

TEST(DeTuple, FlattenedFieldIsAnInternalError) {
  // The checks reject this item; the generator guards it anyway.
  auto p = gen_testing::parse("struct T(#[korvo(flatten)] u8, u16);");
  ASSERT_TRUE(p);
  internals::with_ctxt([&](internals::Ctxt& cx) {
    Optional<Container> cont =
        Container::from_ast(cx, p->item, internals::Derive::Deserialize, private_::ident());
    // check() consumes the context, so cx must not be used afterwards. It is expected to succeed:
    // building the container alone records no error about the flattened field, and the generator
    // is reached.
    EXPECT_TRUE(std::move(cx).check());
    ASSERT_TRUE(cont);
    const de::Parameters params(*cont);
    try {
      // The result is dropped, as the call should not return; if it does, ADD_FAILURE reports it.
      // An exception of an unrelated type would pass the handler below.
      de::tuple::deserialize(params, struct_fields(*cont), cont->attrs, de::TupleContext::tuple());
      ADD_FAILURE() << "no error";
    } catch (const InternalError& e) {
      // STREQ compares the characters, while EXPECT_EQ on two char pointers would compare
      // addresses.
      EXPECT_STREQ(e.what(), "tuples and tuple variants cannot have flatten fields");
    }
  });
}

}  // namespace
}  // namespace korvo
