/*
 * These tests check, token for token, the Rust code that the serialize derive generates. A source
 * string is parsed, lowered to a `Container`, paired with `ser::Parameters` built from it, and
 * handed to one layer of the generator: the `derive_serialize` entry, `expand_derive_serialize`,
 * `serialize_body`, or a single helper. Most expectations are written as Rust text and compared
 * with `SameTokens`; the span tests instead ask which piece of the source each generated token
 * points back to. The tests share no mutable state, so each can run alone, but the containers and
 * parameters exist only inside the callbacks that receive them. Many tests index directly into
 * token streams, so a change to the generated shape moves those indices even where the meaning
 * stays the same.
 */
#include "src/ser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/internal_error.h"
#include "platform/lexer.h"
#include "platform/optional.h"
#include "platform/template.h"
#include "platform/vec.h"
#include "src/fragment.h"
#include "src/lib.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::with_container;
using gen_testing::wrapped;
using internals::Container;

// The method header expected in an ordinary trait impl, where the receiver is `&self`. The remote
// test spells out its own header, because there the value arrives as an explicit `__self`
// parameter. The comma after the last where predicate is part of the expected tokens.
const char* const kSig =
    "fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, "
    "__S::Error> where __S: _korvo::Serializer,";

// The model of `source` with its parameters, for `body`.
void with_params(const Parsed& p,
                 const std::function<void(const Container&, const ser::Parameters&)>& body) {
  // The container is lent to the callback and `params` is a local of it, so a body must not keep
  // references to either after it returns. An `ASSERT_` that fails inside a body leaves only that
  // lambda, not the test around it.
  with_container(p, [&](const Container& cont) {
    const ser::Parameters params(cont);
    body(cont, params);
  });
}

// One source and the body expected for it. `body` is a `std::string` rather than a literal pointer
// because the `SerWith` cases assemble theirs at run time from `wrapper`.
struct BodyCase {
  const char* source;
  Fragment::Kind kind;
  std::string body;
};

// Checks the kind as well as the tokens, since a body can have the right tokens and still be
// labelled as the wrong sort of fragment. A source that fails to parse ends this helper early: the
// remaining cases are not run, though the calling test goes on. The source is streamed into each
// failure because all cases report the same line.
void expect_bodies(const Vec<BodyCase>& cases) {
  for (const BodyCase& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_params(*p, [&](const Container& cont, const ser::Parameters& params) {
      Fragment body = ser::serialize_body(cont, params);
      EXPECT_EQ(body.kind, c.kind) << c.source;
      EXPECT_TRUE(SameTokens(body.tokens, c.body)) << c.source;
    });
  }
}

// In the tables below, unit and newtype struct bodies are `Expr`. Tuple and named structs, which
// need `let` statements, are `Block`, and so are the transparent and `into` bodies even though
// they hold a single call.
constexpr Fragment::Kind kExpr = Fragment::Kind::Expr;
constexpr Fragment::Kind kBlock = Fragment::Kind::Block;

// ---------------------------------------------------------------------------
// The driver

TEST(SerDriver, UnitStructInTheNormalImpl) {
  // This goes through the public entry, from raw tokens to raw tokens, so it covers parsing and
  // the outer wrapping together with the impl.
  Result<TokenStream> tokens = lex("struct Unit;", Span{});
  ASSERT_TRUE(tokens);
  TokenStream out = derive_serialize(*tokens);
  EXPECT_TRUE(SameTokens(
      out,
      wrapped(std::string("#[automatically_derived] impl _korvo::Serialize for Unit { ") + kSig +
              " { _korvo::Serializer::serialize_unit_struct(__serializer, \"Unit\") } }")));
}

TEST(SerDriver, GenericRemoteGetsAnInherentFunction) {
  // The remote path is written without arguments, yet the expected parameter type is
  // `other::Thing<T>`: the definition's own generics are carried over to it. The function also
  // takes the definition's `pub(crate)` visibility, as an inherent function has no trait to make
  // it reachable. The match on `None` can never enter its `Some` arm at run time; its pattern only
  // names the fields. The serialized name stays `ThingDef`, not the remote type's name.
  auto p = gen_testing::parse(
      "#[korvo(remote = \"other::Thing\")] pub(crate) struct ThingDef<T> { a: T }");
  ASSERT_TRUE(p);
  Result<TokenStream> out = ser::expand_derive_serialize(p->item);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_TRUE(SameTokens(
      *out,
      wrapped("#[automatically_derived] impl<T> ThingDef<T> where T: _korvo::Serialize { "
              "pub(crate) fn serialize<__S>(__self: &other::Thing<T>, __serializer: __S) -> "
              "_korvo::__private229::Result<__S::Ok, __S::Error> where __S: _korvo::Serializer, { "
              "match _korvo::__private229::None::<&ThingDef<T> > { "
              "_korvo::__private229::Some(ThingDef { a: __v0 }) => {} _ => {} } "
              "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, "
              "\"ThingDef\", false as usize + 1)?; "
              "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"a\", "
              "_korvo::__private229::ser::constrain::<T>(&__self.a))?; "
              "_korvo::ser::SerializeStruct::end(__korvo_state) } }")));
}

TEST(SerDriver, DeprecationAllowanceFollowsAutomaticallyDerived) {
  // The attribute may sit on the container or on a variant inside it; both must bring the
  // allowance, since the generated impl names the type and its variants.
  for (const char* source : {"#[deprecated] struct D;", "enum D { #[deprecated] A }"}) {
    auto p = gen_testing::parse(source);
    ASSERT_TRUE(p);
    Result<TokenStream> out = ser::expand_derive_serialize(p->item);
    ASSERT_TRUE(out) << out.error().text();
    // The output has the form `const _: () = { ... };`, so the last token is the semicolon and the
    // one before it is the brace group holding the impl.
    const TokenStream& block = (*out)[out->size() - 2].stream();
    // This test compares printed text, not tokens, so the expected string depends on the printer's
    // spacing, such as the gap in `# [`. Searching for a substring leaves the rest of the block to
    // the other tests.
    std::string text = block.to_string();
    EXPECT_NE(text.find("# [automatically_derived] # [allow (deprecated)] impl"), std::string::npos)
        << text;
  }
}

TEST(SerDriver, CustomCratePathAndDefaultsRemoved) {
  // Two changes are checked in one output. The custom path replaces the usual import with `use
  // my::k as _korvo`, so everything after it can keep saying `_korvo`. The default `= u8` has to
  // go because Rust does not accept parameter defaults on an impl, while the inferred `T:
  // _korvo::Serialize` bound is still added.
  auto p = gen_testing::parse("#[korvo(crate = \"my::k\")] struct S<T = u8>(T);");
  ASSERT_TRUE(p);
  Result<TokenStream> out = ser::expand_derive_serialize(p->item);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_TRUE(SameTokens(
      *out, std::string("#[doc(hidden)] #[allow(non_upper_case_globals, unused_attributes, "
                        "unused_qualifications, clippy::absolute_paths,)] const _: () = { "
                        "use my::k as _korvo; _korvo::__require_korvo_not_korvo_core!(); "
                        "#[automatically_derived] impl<T> _korvo::Serialize for S<T> where T: "
                        "_korvo::Serialize { ") +
                kSig +
                " { _korvo::Serializer::serialize_newtype_struct(__serializer, \"S\", &self.0) } "
                "} };"));
}

TEST(SerDriver, IdentifierEnumsAreRejectedAfterEveryOtherError) {
  // `messages` lists every error in the order it must be reported. The third case mixes all
  // sources of error: the container attribute first, then the variant attribute, then the
  // identifier rejection, which shows that earlier errors neither hide it nor stop the collection.
  struct Case {
    const char* source;
    Vec<std::string> messages;
  } cases[] = {
      {"#[korvo(field_identifier)] enum F { A, B }", {"field identifiers cannot be serialized"}},
      {"#[korvo(variant_identifier)] enum F { A, B }",
       {"variant identifiers cannot be serialized"}},
      {"#[korvo(field_identifier, bogus)] enum F { #[korvo(nope)] A, B }",
       {"unknown korvo container attribute `bogus`", "unknown korvo variant attribute `nope`",
        "field identifiers cannot be serialized"}},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    Result<TokenStream> out = ser::expand_derive_serialize(p->item);
    ASSERT_FALSE(out) << c.source;
    const auto& messages = out.error().messages();
    // The count must be asserted before the loop, because the loop indexes both lists by the
    // actual number of messages.
    ASSERT_EQ(messages.size(), c.messages.size()) << c.source;
    for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].text, c.messages[i]);
    // The precondition spans the whole item, attributes included.
    const ErrorMessage& last = messages.back();
    // The sources start directly with `#` and end with the closing brace, with no blanks around
    // them, so covering the whole item means a range from offset 0 to the full length of the
    // source.
    EXPECT_EQ(p->map.range(last.start).first, 0u) << c.source;
    EXPECT_EQ(p->map.range(last.end).second, p->source.size()) << c.source;
  }
}

TEST(SerDriver, EntryGivesOnlyCompileErrorsOnFailure) {
  // The entry returns plain tokens with no error channel, so a failure has to travel as a
  // `compile_error!` invocation. Comparing the complete output also proves that no partial impl is
  // emitted beside it.
  Result<TokenStream> tokens = lex("#[korvo(variant_identifier)] enum F { A } ", Span{});
  ASSERT_TRUE(tokens);
  TokenStream out = derive_serialize(*tokens);
  EXPECT_TRUE(
      SameTokens(out, "::core::compile_error!{\"variant identifiers cannot be serialized\"}"));
  Result<TokenStream> not_item = lex("fn f() {}", Span{});
  ASSERT_TRUE(not_item);
  TokenStream parse_error = derive_serialize(*not_item);
  ASSERT_FALSE(parse_error.empty());
  // The path `::core::compile_error` is counted token by token, each colon being one: `:` `:`
  // `core` `:` `:` takes indices 0 to 4, so the macro name is at 5. With `!` and the brace group
  // the total is 8, which means exactly one invocation. The message itself is left unchecked here.
  EXPECT_TRUE(parse_error[5].is_ident("compile_error"));
  EXPECT_EQ(parse_error.size(), 8u);
}

// ---------------------------------------------------------------------------
// Parameters and bounds

TEST(SerParameters, SelfIdentTypeNameAndPaths) {
  // `type_name` is the bare last segment, while `this_value` is the full path in expression form.
  // For `a::b::Remote<T>` these are `Remote` and `a::b::Remote::<T>`; the extra `::` is what Rust
  // needs to read generic arguments inside an expression. A raw identifier keeps its `r#` in both.
  struct Case {
    const char* source;
    const char* self_ident;
    const char* type_name;
    const char* this_value;
  } cases[] = {
      {"struct S { a: u8 }", "self", "S", "S"},
      {"#[korvo(remote = \"a::b::Remote<T>\")] struct L { a: u8 }", "__self", "Remote",
       "a::b::Remote::<T>"},
      {"#[korvo(remote = \"r#type\")] struct L;", "__self", "r#type", "r#type"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_params(*p, [&](const Container&, const ser::Parameters& params) {
      EXPECT_EQ(params.self_ident.to_string(), c.self_ident);
      // The generated function's parameter and its uses in the body must be the same name to the
      // compiler, so the identifier is expected at the call site and not at some place in the
      // source.
      EXPECT_TRUE(params.self_ident.span().is_call_site());
      EXPECT_EQ(params.type_name(), c.type_name);
      EXPECT_TRUE(SameTokens(tokens_of(params.this_value), c.this_value));
      // The receiver name and the flag have to agree: `__self` appears exactly when the impl is
      // for a remote type.
      EXPECT_EQ(params.remote_impl, std::string(c.self_ident) == "__self");
    });
  }
}

TEST(SerParameters, InferredAndExplicitBounds) {
  // The cases walk down the levels of control: a container bound replaces all inference, a field
  // or variant bound replaces only its own share, and otherwise each serialized field contributes.
  // In the last three, a skipped field of a one-field tuple struct still counts, one of a
  // two-field struct does not, and with `into` it does not either, because the body then
  // serializes the converted value instead of the field.
  struct Case {
    const char* source;
    const char* where;  // the printed where clause, "" for none
  } cases[] = {
      {"struct G<T> { a: T }", "where T: _korvo::Serialize"},
      {"#[korvo(bound = \"\")] struct G<T> { a: T }", ""},
      {"#[korvo(bound = \"T: Tr\")] struct G<T> { a: T }", "where T: Tr"},
      // Skipped and serialize_with fields ask for nothing.
      {"struct G<T, U, V> { a: T, #[korvo(skip_serializing)] b: U, "
       "#[korvo(serialize_with = \"f\")] c: V }",
       "where T: _korvo::Serialize"},
      // A field's own bound stands instead of its inferred one.
      {"struct G<T, U> { #[korvo(bound = \"T: Tr\")] a: T, b: U }",
       "where T: Tr, U: _korvo::Serialize"},
      {"struct G<T> { #[korvo(bound(serialize = \"\"))] a: T }", ""},
      {"enum E<T, U> { A(T), #[korvo(skip_serializing)] B(U) }", "where T: _korvo::Serialize"},
      {"enum E<T, U> { #[korvo(bound = \"T: Tr\")] A(T), B(U) }",
       "where T: Tr, U: _korvo::Serialize"},
      // The newtype body serializes its one field even when skipped, so it
      // keeps the field's bound.
      {"struct N<T>(#[korvo(skip_serializing)] T);", "where T: _korvo::Serialize"},
      {"struct T2<T>(u8, #[korvo(skip_serializing)] T);", ""},
      {"#[korvo(into = \"u8\")] struct N<T>(#[korvo(skip_serializing)] T);", ""},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_params(*p, [&](const Container&, const ser::Parameters& params) {
      const Optional<WhereSyntax>& w = params.bounded_generics.where_clause;
      TokenStream printed;
      // A missing clause and a clause without predicates mean the same thing here. Both leave
      // `printed` empty, which is what the `""` cases compare against.
      if (w && !w->predicates.empty()) printed = tokens_of(*w);
      EXPECT_TRUE(SameTokens(printed, c.where)) << c.source;
    });
  }
}

TEST(SerParameters, NeedsSerializeBound) {
  // Variant `A` puts each exempting attribute on a field, next to one plain field. `B`, `C` and
  // `D` put the same three attributes on the variant and leave the field plain, so the two levels
  // can be told apart.
  auto p = gen_testing::parse(
      "enum E { A(u8, #[korvo(skip_serializing)] u8, #[korvo(serialize_with = \"f\")] u8, "
      "#[korvo(bound = \"\")] u8), #[korvo(skip_serializing)] B(u8), "
      "#[korvo(serialize_with = \"f\")] C(u8), #[korvo(bound = \"\")] D(u8) }");
  ASSERT_TRUE(p);
  with_container(*p, [&](const Container& cont) {
    const auto& v = cont.data.as_enum()->variants;
    const auto& a = v[0].fields;
    // Null stands for a field that has no variant around it. A plain field needs the bound with or
    // without a variant, as long as the variant has none of the exempting attributes.
    EXPECT_TRUE(ser::needs_serialize_bound(a[0].attrs, nullptr));
    EXPECT_TRUE(ser::needs_serialize_bound(a[0].attrs, &v[0].attrs));
    EXPECT_FALSE(ser::needs_serialize_bound(a[1].attrs, &v[0].attrs));
    EXPECT_FALSE(ser::needs_serialize_bound(a[2].attrs, &v[0].attrs));
    EXPECT_FALSE(ser::needs_serialize_bound(a[3].attrs, &v[0].attrs));
    // The same field gives opposite answers depending on whether its variant's attributes are
    // passed, so the exemption must come from the variant. A caller that forgot to pass them would
    // ask for bounds the body does not use.
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_FALSE(ser::needs_serialize_bound(v[i].fields[0].attrs, &v[i].attrs)) << i;
      EXPECT_TRUE(ser::needs_serialize_bound(v[i].fields[0].attrs, nullptr)) << i;
    }
  });
}

// ---------------------------------------------------------------------------
// Bodies

TEST(SerStruct, UnitNewtypeAndTupleShapes) {
  // A tuple length starts at 0 and adds one term per field that may be written: `0 + 1 + if
  // p(&self.1) { 0 } else { 1 }` is 1 when `p` holds and 2 when it does not. Fields skipped
  // outright add no term, and the others keep their original index, so `&self.0` is followed by
  // `&self.2`. With nothing to write, the state is bound without `mut`. Packed fields are copied
  // out through `{...}` before being borrowed, and remote reads go through `constrain` with the
  // declared type.
  expect_bodies({
      {"struct S;", kExpr, "_korvo::Serializer::serialize_unit_struct(__serializer, \"S\")"},
      {"#[korvo(rename = \"x\")] struct S;", kExpr,
       "_korvo::Serializer::serialize_unit_struct(__serializer, \"x\")"},
      {"struct N(u8);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"N\", &self.0)"},
      {"#[repr(packed)] struct N(u8);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"N\", &{self.0})"},
      {"#[korvo(remote = \"R\")] struct N(u8);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"N\", "
       "_korvo::__private229::ser::constrain::<u8>(&__self.0))"},
      {"#[korvo(remote = \"R\")] #[repr(C, packed(2))] struct N(u8);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"N\", "
       "_korvo::__private229::ser::constrain::<u8>(&{__self.0}))"},
      {"#[korvo(remote = \"R\")] struct N(#[korvo(getter = \"R::get\")] u8);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"N\", "
       "_korvo::__private229::ser::constrain::<u8>(&R::get(__self)))"},
      {"struct N<T>(#[korvo(skip_serializing)] T);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"N\", &self.0)"},
      {"struct T(#[korvo(skip_serializing)] u8, #[korvo(skip_serializing)] u8);", kBlock,
       "let __korvo_state = _korvo::Serializer::serialize_tuple_struct(__serializer, \"T\", 0)?; "
       "_korvo::ser::SerializeTupleStruct::end(__korvo_state)"},
      {"struct T();", kBlock,
       "let __korvo_state = _korvo::Serializer::serialize_tuple_struct(__serializer, \"T\", 0)?; "
       "_korvo::ser::SerializeTupleStruct::end(__korvo_state)"},
      {"struct T(u8, #[korvo(skip_serializing)] u16, u32);", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_tuple_struct(__serializer, \"T\", "
       "0 + 1 + 1)?; "
       "_korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, &self.0)?; "
       "_korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, &self.2)?; "
       "_korvo::ser::SerializeTupleStruct::end(__korvo_state)"},
      {"struct T(u8, #[korvo(skip_serializing_if = \"p\")] u16);", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_tuple_struct(__serializer, \"T\", "
       "0 + 1 + if p(&self.1) { 0 } else { 1 })?; "
       "_korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, &self.0)?; "
       "if !p(&self.1) { "
       "_korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, &self.1)?; } "
       "_korvo::ser::SerializeTupleStruct::end(__korvo_state)"},
      {"#[korvo(remote = \"R\")] struct T(u8, #[korvo(skip_serializing_if = \"p\")] u16);", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_tuple_struct(__serializer, \"T\", "
       "0 + 1 + if p(_korvo::__private229::ser::constrain::<u16>(&__self.1)) { 0 } else { 1 })?; "
       "_korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, "
       "_korvo::__private229::ser::constrain::<u8>(&__self.0))?; "
       "if !p(_korvo::__private229::ser::constrain::<u16>(&__self.1)) { "
       "_korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, "
       "_korvo::__private229::ser::constrain::<u16>(&__self.1))?; } "
       "_korvo::ser::SerializeTupleStruct::end(__korvo_state)"},
  });
}

TEST(SerStruct, NamedFieldsLengthsSkipsAndTags) {
  // A struct length starts with a flag for the tag, so two plain fields give `false as usize + 1 +
  // 1`, which is 2, and one field with a tag gives `true as usize + 1`, also 2. A conditional
  // field has an `else` that calls `skip_field`, unlike in the tuple form; a field skipped
  // outright gets neither a length term nor that call. `rename` changes the key only, never the
  // member that is read.
  expect_bodies({
      {"struct E {}", kBlock,
       "let __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"E\", false as "
       "usize)?; _korvo::ser::SerializeStruct::end(__korvo_state)"},
      {"struct S { a: u8, #[korvo(rename = \"B\")] b: u8 }", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize + 1 + 1)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"a\", &self.a)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"B\", &self.b)?; "
       "_korvo::ser::SerializeStruct::end(__korvo_state)"},
      {"#[repr(packed)] struct S { a: u8 }", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize + 1)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"a\", &{self.a})?; "
       "_korvo::ser::SerializeStruct::end(__korvo_state)"},
      {"struct S { #[korvo(skip_serializing_if = \"Option::is_none\")] x: Option<u8>, "
       "#[korvo(skip)] y: u8 }",
       kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize + if Option::is_none(&self.x) { 0 } else { 1 })?; "
       "if !Option::is_none(&self.x) { "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"x\", &self.x)?; "
       "} else { _korvo::ser::SerializeStruct::skip_field(&mut __korvo_state, \"x\")?; } "
       "_korvo::ser::SerializeStruct::end(__korvo_state)"},
      // The tag entry comes first, counts in the length and needs `mut` even
      // with every field skipped.
      {"#[korvo(tag = \"type\")] struct S { #[korvo(skip_serializing)] a: u8 }", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", true as "
       "usize)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"type\", \"S\")?; "
       "_korvo::ser::SerializeStruct::end(__korvo_state)"},
      {"#[korvo(tag = \"type\")] struct S { a: u8 }", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", true as "
       "usize + 1)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"type\", \"S\")?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"a\", &self.a)?; "
       "_korvo::ser::SerializeStruct::end(__korvo_state)"},
      {"#[korvo(remote = \"Thing\")] struct S { #[korvo(getter = \"Thing::id\")] id: T }", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize + 1)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"id\", "
       "_korvo::__private229::ser::constrain::<T>(&Thing::id(__self)))?; "
       "_korvo::ser::SerializeStruct::end(__korvo_state)"},
  });
}

TEST(SerStruct, FlattenChoosesTheMapForm) {
  // A flattened value adds a number of entries that is not known when the call begins, so the map
  // is opened with `None` for its length and no count is generated. The flattened field receives
  // the same `__korvo_state` through `FlatMapSerializer`, which keeps its entries in field order
  // among the others. Conditional fields have no `else` here, and the tag becomes an ordinary
  // first entry.
  expect_bodies({
      {"struct S { a: u8, #[korvo(flatten)] m: M, #[korvo(skip_serializing_if = \"f\")] b: u8 }",
       kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_map(__serializer, "
       "_korvo::__private229::None)?; "
       "_korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, \"a\", &self.a)?; "
       "_korvo::Serialize::serialize(&&self.m, "
       "_korvo::__private229::ser::FlatMapSerializer(&mut __korvo_state))?; "
       "if !f(&self.b) { "
       "_korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, \"b\", &self.b)?; } "
       "_korvo::ser::SerializeMap::end(__korvo_state)"},
      {"#[korvo(tag = \"t\")] struct S { #[korvo(flatten, skip_serializing_if = \"f\")] m: M }",
       kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_map(__serializer, "
       "_korvo::__private229::None)?; "
       "_korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, \"t\", \"S\")?; "
       "if !f(&self.m) { _korvo::Serialize::serialize(&&self.m, "
       "_korvo::__private229::ser::FlatMapSerializer(&mut __korvo_state))?; } "
       "_korvo::ser::SerializeMap::end(__korvo_state)"},
      // A flattened field that is never serialized leaves the struct form.
      {"struct S { #[korvo(flatten, skip_serializing)] m: M }", kBlock,
       "let __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize)?; _korvo::ser::SerializeStruct::end(__korvo_state)"},
  });
}

// `&{ ... }` around a wrapper of one or more values.
std::string wrapper(const std::string& params, const std::string& where, const std::string& types,
                    const std::string& phantom, const std::string& call,
                    const std::string& values) {
  // `types` and `values` must be empty or end in a comma: `(&'__a T, )` is a one-element tuple,
  // while without the comma it would be a parenthesised type with no `.0`. The impl's type
  // arguments are derived from `params` only as none or `<'__a>`, so this helper does not fit a
  // container with generics of its own; that test writes its text out in full.
  return "&{ #[doc(hidden)] struct __SerializeWith" + params + " " + where + " { values: (" +
         types + "), phantom: _korvo::__private229::PhantomData<" + phantom +
         ">, } #[automatically_derived] impl" + params + " _korvo::Serialize for __SerializeWith" +
         (params.empty() ? "" : "<'__a>") + " " + where + " { " +
         "fn serialize<__S>(&self, __s: __S) -> _korvo::__private229::Result<__S::Ok, "
         "__S::Error> where __S: _korvo::Serializer, { " +
         call + " } } __SerializeWith { values: (" + values +
         "), phantom: _korvo::__private229::PhantomData::<" + phantom + ">, } }";
}

TEST(SerWith, FieldsWithSerializeWith) {
  // The user's function needs a serializer, but `serialize_field` takes a value. The wrapper
  // bridges this: it holds a reference to the field and implements `Serialize` by calling the
  // function with `self.values.0` and `__s`.
  const std::string x_wrapper =
      wrapper("<'__a>", "", "&'__a T, ", "S", "ser_fn(self.values.0, __s)", "&self.x, ");
  // `with = "m"` is expected to become a call to `m::serialize`. In the remote case the phantom
  // type is `r::R`, the type being serialized, and not the local definition `S`; the stored value
  // is the constrained read of the remote field.
  expect_bodies({
      {"struct S { #[korvo(serialize_with = \"ser_fn\")] x: T }", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize + 1)?; _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"x\", " +
           x_wrapper + ")?; _korvo::ser::SerializeStruct::end(__korvo_state)"},
      // The skip test reads the plain field; only the value is wrapped.
      {"struct S { #[korvo(serialize_with = \"ser_fn\", skip_serializing_if = \"p\")] x: T }",
       kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"S\", false as "
       "usize + if p(&self.x) { 0 } else { 1 })?; if !p(&self.x) { "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"x\", " +
           x_wrapper +
           ")?; } else { _korvo::ser::SerializeStruct::skip_field(&mut __korvo_state, \"x\")?; } "
           "_korvo::ser::SerializeStruct::end(__korvo_state)"},
      {"struct S(#[korvo(with = \"m\")] u8);", kExpr,
       "_korvo::Serializer::serialize_newtype_struct(__serializer, \"S\", " +
           wrapper("<'__a>", "", "&'__a u8, ", "S", "m::serialize(self.values.0, __s)",
                   "&self.0, ") +
           ")"},
      {"#[korvo(remote = \"r::R\")] struct S(#[korvo(serialize_with = \"f\")] u8, u16);", kBlock,
       "let mut __korvo_state = _korvo::Serializer::serialize_tuple_struct(__serializer, \"S\", "
       "0 + 1 + 1)?; _korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, " +
           wrapper("<'__a>", "", "&'__a u8, ", "r::R", "f(self.values.0, __s)",
                   "_korvo::__private229::ser::constrain::<u8>(&__self.0), ") +
           ")?; _korvo::ser::SerializeTupleStruct::serialize_field(&mut __korvo_state, "
           "_korvo::__private229::ser::constrain::<u16>(&__self.1))?; "
           "_korvo::ser::SerializeTupleStruct::end(__korvo_state)"},
  });
}

TEST(SerWith, WrapperCarriesTheContainerGenerics) {
  // The source combines a lifetime, a bounded type parameter and a where clause, so each has to
  // reach the wrapper. The wrapper stores `&'__a &'a T`, so both must outlive the borrow: `'a`
  // becomes `'a: '__a` and `T: Tr` becomes `T: Tr + '__a`. The type arguments repeat the names
  // without bounds, and the phantom `G<'a, T>` leaves out `'__a` because the user's type does not
  // have it.
  auto p = gen_testing::parse(
      "struct G<'a, T: Tr> where T: Other { #[korvo(serialize_with = \"f\")] x: &'a T }");
  ASSERT_TRUE(p);
  with_params(*p, [&](const Container& cont, const ser::Parameters& params) {
    const internals::Field& field = cont.data.as_struct()->fields[0];
    // The value expression is supplied by the caller and appears unchanged in `values`, so any
    // borrow it needs must already be in it, as in `&self.x`.
    TokenStream out = ser::wrap_serialize_field_with(
        params, field.ty, *field.attrs.serialize_with(), gen_testing::lex_call_site("&self.x"));
    EXPECT_TRUE(SameTokens(
        out,
        "&{ #[doc(hidden)] struct __SerializeWith<'__a, 'a: '__a, T: Tr + '__a> where T: Other { "
        "values: (&'__a &'a T, ), phantom: _korvo::__private229::PhantomData<G<'a, T> >, } "
        "#[automatically_derived] impl<'__a, 'a: '__a, T: Tr + '__a> _korvo::Serialize for "
        "__SerializeWith<'__a, 'a, T> where T: Other { fn serialize<__S>(&self, __s: __S) -> "
        "_korvo::__private229::Result<__S::Ok, __S::Error> where __S: _korvo::Serializer, { "
        "f(self.values.0, __s) } } __SerializeWith { values: (&self.x, ), phantom: "
        "_korvo::__private229::PhantomData::<G<'a, T> >, } }"));
  });
}

TEST(SerWith, VariantWrappersBindEveryField) {
  auto p = gen_testing::parse(
      "enum E { #[korvo(serialize_with = \"f\")] V(u8, u16), "
      "#[korvo(serialize_with = \"g\")] W { a: u8 }, #[korvo(serialize_with = \"h\")] U }");
  ASSERT_TRUE(p);
  with_params(*p, [&](const Container& cont, const ser::Parameters& params) {
    const auto& v = cont.data.as_enum()->variants;
    // Each variant in this source has `serialize_with`, which the dereference relies on.
    auto wrap = [&](size_t i) {
      return ser::wrap_serialize_variant_with(params, *v[i].attrs.serialize_with(), v[i]);
    };
    // Tuple fields are bound by position as `__field0` and `__field1`, while a named field uses
    // its own name. They are stored without a `&` although the tuple's types are references, so
    // the surrounding match has to bind them by reference.
    EXPECT_TRUE(SameTokens(
        wrap(0), wrapper("<'__a>", "", "&'__a u8, &'__a u16, ", "E",
                         "f(self.values.0, self.values.1, __s)", "__field0, __field1, ")));
    EXPECT_TRUE(SameTokens(
        wrap(1), wrapper("<'__a>", "", "&'__a u8, ", "E", "g(self.values.0, __s)", "a, ")));
    // No values: no `'__a`, empty tuples.
    EXPECT_TRUE(SameTokens(wrap(2), wrapper("", "", "", "E", "h(__s)", "")));
  });
}

TEST(SerDriver, TransparentAndInto) {
  // A transparent body passes the caller's serializer straight on, so `serialize_with` is called
  // directly with `__serializer` and needs no wrapper struct. The field used is the one that is
  // not skipped, `b` in the third case. With `into` the fields are not read at all: the value is
  // cloned, since only a reference is at hand and `Into` consumes its input, and the result is
  // serialized.
  expect_bodies({
      {"#[korvo(transparent)] struct W { f: u8 }", kBlock,
       "_korvo::Serialize::serialize(&self.f, __serializer)"},
      {"#[korvo(transparent)] struct W(#[korvo(serialize_with = \"f\")] u8);", kBlock,
       "f(&self.0, __serializer)"},
      {"#[korvo(transparent)] struct W { #[korvo(skip)] a: u8, b: u16 }", kBlock,
       "_korvo::Serialize::serialize(&self.b, __serializer)"},
      {"#[korvo(transparent, remote = \"R\")] struct W { field: u8 }", kBlock,
       "_korvo::Serialize::serialize(&__self.field, __serializer)"},
      // A packed field cannot be borrowed in place: it is copied out.
      {"#[korvo(transparent)] #[repr(packed)] struct W { f: u32 }", kBlock,
       "_korvo::Serialize::serialize(&{self.f}, __serializer)"},
      {"#[korvo(transparent, remote = \"R\")] #[repr(packed)] struct W(u32);", kBlock,
       "_korvo::Serialize::serialize(&{__self.0}, __serializer)"},
      // The remote field may be private: its getter reads it.
      {"#[korvo(transparent, remote = \"R\")] struct W { #[korvo(getter = \"R::f\")] f: u8 }",
       kBlock,
       "_korvo::Serialize::serialize(_korvo::__private229::ser::constrain::<u8>(&R::f(__self)), "
       "__serializer)"},
      {"#[korvo(into = \"String\")] enum E { A }", kBlock,
       "_korvo::Serialize::serialize(&_korvo::__private229::Into::<String>::into("
       "_korvo::__private229::Clone::clone(self)), __serializer)"},
      {"#[korvo(into = \"u8\", remote = \"R\")] struct S { a: u8 }", kBlock,
       "_korvo::Serialize::serialize(&_korvo::__private229::Into::<u8>::into("
       "_korvo::__private229::Clone::clone(__self)), __serializer)"},
  });
}

// ---------------------------------------------------------------------------
// Spans

// The source text at each span `tokens` holds, in order, flattened.
Vec<std::string> texts(const Parsed& p, const TokenStream& tokens) {
  // A token at the call site has no source text and gives an empty string, so an index in the
  // result still matches the token's place in the flattened list. Up to the first group, flattened
  // and nested indices are the same.
  Vec<std::string> out;
  for (const TokenTree& t : flatten(tokens)) out.push_back(p.text_at(t.span()));
  return out;
}

TEST(SerSpans, PerFieldCallsStandAtTheFieldsFirstToken) {
  // Each field starts differently or takes another route: an attribute with a rename, a
  // visibility, a skip condition, and a flatten. Errors about a field's type should point at that
  // field, which is why the start of each call carries the field's position.
  auto p = gen_testing::parse(
      "struct S { #[korvo(rename = \"A\")] a: u8, pub b: u8, "
      "#[korvo(skip_serializing_if = \"p\")] c: u8, #[korvo(flatten)] d: M }");
  ASSERT_TRUE(p);
  with_params(*p, [&](const Container& cont, const ser::Parameters& params) {
    const auto& fields = cont.data.as_struct()->fields;
    // With `false` the members are read through `self`; the tuple test below passes `true` and
    // gets match bindings instead. Asking for `SerializeMap` directly lets plain and flattened
    // fields be checked in one call. There is one statement per field, in order.
    Vec<TokenStream> stmts =
        ser::serialize_struct_visitor(fields, params, false, ser::StructTrait::SerializeMap);
    ASSERT_EQ(stmts.size(), 4u);
    // `_korvo::ser::SerializeMap::serialize_entry` at the `#`; the rest of
    // the call at the call site except the key, at its rename literal.
    Vec<std::string> a = texts(*p, stmts[0]);
    // The ten tokens are `_korvo`, `ser`, `SerializeMap` and `serialize_entry` with three pairs of
    // colons between them, so index 10 is the argument group.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(a[i], "#") << i;
    EXPECT_EQ(a[10], "");  // the parenthesis
    // The arguments begin `&mut __korvo_state,`, four tokens, so the key is at index 4 and the
    // member that is read is at index 9.
    const TokenStream& args = stmts[0][10].stream();
    EXPECT_EQ(p->text_at(args[4].span()), "\"A\"");
    EXPECT_EQ(p->text_at(args[9].span()), "a");  // the member keeps its span
    EXPECT_EQ(p->text_at(args[8].span()), "");   // `self`
    Vec<std::string> b = texts(*p, stmts[1]);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(b[i], "pub") << i;
    // Without a rename the key points at the field's name, while the call itself points at `pub`,
    // the field's first token.
    EXPECT_EQ(p->text_at(stmts[1][10].stream()[4].span()), "b");
    // Inside the skip guard; the guard's own `if` is at the call site.
    EXPECT_EQ(p->text_at(stmts[2][0].span()), "");
    // The guard is `if !p(&self.c) { ... }`, so index 2 is the predicate path and index 4 the
    // braces. The path points at the string in the attribute, so that an error about the predicate
    // is shown where the user wrote it.
    EXPECT_EQ(p->text_at(stmts[2][2].span()), "\"p\"");
    const TokenStream& guarded = stmts[2][4].stream();
    EXPECT_EQ(p->text_at(guarded[0].span()), "#");
    // Flatten: `_korvo::Serialize::serialize` at the field, the
    // `__private229` segment at the call site.
    Vec<std::string> d = texts(*p, stmts[3]);
    // `_korvo::Serialize::serialize` is three names and two pairs of colons, seven tokens in all.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(d[i], "#") << i;
    for (const TokenTree& t : flatten(stmts[3])) {
      if (t.is_ident("__private229")) {
        EXPECT_TRUE(t.span().is_call_site());
      }
    }
  });
}

TEST(SerSpans, StructAndTupleMethodPaths) {
  auto p = gen_testing::parse(
      "#[korvo(tag = \"t\")] struct S { #[korvo(skip_serializing_if = \"p\")] x: u8 }");
  ASSERT_TRUE(p);
  with_params(*p, [&](const Container& cont, const ser::Parameters&) {
    Fragment body = ser::serialize_body(cont, ser::Parameters(cont));
    // The checks below sit inside conditions, so these flags make the test fail if the tokens it
    // looks for are never generated.
    bool seen_skip = false;
    bool seen_tag = false;
    const Vec<TokenTree> all = flatten(body.tokens);
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      if (all[i].is_ident("skip_field")) {
        seen_skip = true;
        EXPECT_EQ(p->text_at(all[i].span()), "#");
        EXPECT_EQ(p->text_at(all[i - 1].span()), "#");  // its `::`
      }
      // The tag entry's call is at the call site.
      if (all[i].is_literal() && all[i].text() == "\"t\"") {
        seen_tag = true;
        EXPECT_TRUE(all[i].span().is_call_site());
      }
    }
    EXPECT_TRUE(seen_skip);
    EXPECT_TRUE(seen_tag);
    // The first statement's `serialize_field`: the tag entry, call site.
    EXPECT_TRUE(body.tokens[14].is_ident("_korvo"));
    EXPECT_TRUE(body.tokens[14].span().is_call_site());
  });

  auto t = gen_testing::parse("struct T(u8, #[korvo(rename = \"q\")] u16);");
  ASSERT_TRUE(t);
  with_params(*t, [&](const Container& cont, const ser::Parameters& params) {
    // With `true` the value is the binding `__field0`, with no `self` and no extra `&`, as in a
    // variant's match arm.
    Vec<TokenStream> stmts = ser::serialize_tuple_struct_visitor(
        cont.data.as_struct()->fields, params, true, ser::TupleTrait::SerializeTuple);
    ASSERT_EQ(stmts.size(), 2u);
    EXPECT_TRUE(SameTokens(stmts[0],
                           "_korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, "
                           "__field0)?;"));
    // The first field has neither attribute nor visibility, so its first token is its type. The
    // second begins with its attribute; the rename has no effect on a tuple call but still decides
    // where the call points. Index 9 is the method name, so the whole path is covered from end to
    // end.
    EXPECT_EQ(t->text_at(stmts[0][0].span()), "u8");
    EXPECT_EQ(t->text_at(stmts[1][0].span()), "#");
    EXPECT_EQ(t->text_at(stmts[1][9].span()), "#");
  });
}

TEST(SerSpans, NewtypeTransparentAndWrapperCall) {
  auto p = gen_testing::parse("struct N(#[korvo(serialize_with = \"a::f\")] u8);");
  ASSERT_TRUE(p);
  with_params(*p, [&](const Container& cont, const ser::Parameters& params) {
    Fragment body = ser::serialize_body(cont, params);
    // `_korvo::Serializer::serialize_newtype_struct` at the field's `#`.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(p->text_at(body.tokens[i].span()), "#") << i;
    const TokenStream& args = body.tokens[7].stream();
    EXPECT_EQ(p->text_at(args[2].span()), "N");  // the container name, at the item's ident
    // Find the user's call inside the wrapper: `a::f(self.values.0, __s)`.
    const Vec<TokenTree> all = flatten(args);
    bool seen = false;
    for (size_t i = 0; i + 4 < all.size(); ++i) {
      // The last segment of the user's path followed directly by parentheses identifies the call.
      // The bound of the loop keeps `i + 1` within the list.
      if (!(all[i].is_ident("f") && all[i + 1].is_group(Delimiter::Parenthesis))) continue;
      seen = true;
      EXPECT_EQ(p->text_at(all[i].span()), "\"a::f\"");
      EXPECT_EQ(p->text_at(all[i + 1].span()), "\"a::f\"");
      const TokenStream& call = all[i + 1].stream();
      // Confirming the tokens first makes the fixed indices below valid. `self` and `__s` stay at
      // the call site because they must name the parameters of the generated function, while the
      // call and its punctuation point at the attribute string, where a wrong signature should be
      // reported.
      ASSERT_TRUE(SameTokens(call, "self.values.0, __s"));
      EXPECT_TRUE(call[0].span().is_call_site());         // self
      EXPECT_EQ(p->text_at(call[1].span()), "\"a::f\"");  // .
      EXPECT_EQ(p->text_at(call[2].span()), "\"a::f\"");  // values
      EXPECT_EQ(p->text_at(call[3].span()), "\"a::f\"");  // .
      EXPECT_TRUE(call[4].span().is_call_site());         // 0
      EXPECT_EQ(p->text_at(call[5].span()), "\"a::f\"");  // ,
      EXPECT_TRUE(call[6].span().is_call_site());         // __s
    }
    EXPECT_TRUE(seen);
  });

  // With a rename the name argument points at the rename string instead of the struct's
  // identifier, and a field without attributes puts the call at its type.
  auto n = gen_testing::parse("#[korvo(rename = \"Q\")] struct N(u8);");
  ASSERT_TRUE(n);
  with_params(*n, [&](const Container& cont, const ser::Parameters& params) {
    Fragment body = ser::serialize_body(cont, params);
    EXPECT_EQ(n->text_at(body.tokens[0].span()), "u8");
    EXPECT_EQ(n->text_at(body.tokens[7].stream()[2].span()), "\"Q\"");
  });

  auto w = gen_testing::parse("#[korvo(transparent)] struct W { pub inner: u8 }");
  ASSERT_TRUE(w);
  with_params(*w, [&](const Container& cont, const ser::Parameters& params) {
    Fragment body = ser::serialize_body(cont, params);
    // The transparent call follows the same rule as the per-field calls: its seven path tokens
    // point at the field's first token, here `pub`. The arguments start with `&self.inner`, so the
    // member is at index 3 and keeps its own position.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(w->text_at(body.tokens[i].span()), "pub") << i;
    EXPECT_EQ(w->text_at(body.tokens[7].stream()[3].span()), "inner");
  });
}

// ---------------------------------------------------------------------------
// Guards of states the checks exclude

TEST(SerStruct, GetterOutsideARemoteImplIsAnInternalError) {
  // The container is a valid remote definition, because the state under test cannot be reached by
  // parsing alone.
  auto p =
      gen_testing::parse("#[korvo(remote = \"R\")] struct S { #[korvo(getter = \"g\")] a: u8 }");
  ASSERT_TRUE(p);
  with_params(*p, [&](const Container& cont, const ser::Parameters& remote) {
    // The parameters arrive as a const reference, so a copy is changed. Clearing only the flag
    // leaves a field with a getter in an impl that claims to be local, the one combination
    // `get_member` refuses.
    ser::Parameters local = remote;
    local.remote_impl = false;
    const internals::Field& field = cont.data.as_struct()->fields[0];
    try {
      ser::get_member(local, field, field.member);
      // Reached only if `get_member` returns normally; without it the test would pass when nothing
      // is thrown.
      ADD_FAILURE() << "no panic";
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(),
                   "internal error: entered unreachable code: getter is only allowed for remote "
                   "impls");
    }
  });
}

TEST(SerStruct, MutAndMethodPathTables) {
  // `mut_if` gives an empty optional for false, which is how bodies with nothing to write come out
  // as `let __korvo_state` without `mut`.
  EXPECT_FALSE(ser::mut_if(false));
  ASSERT_TRUE(ser::mut_if(true));
  EXPECT_TRUE(SameTokens(*ser::mut_if(true), "mut"));
  using ser::StructTrait;
  using ser::TupleTrait;
  // The method name depends on the trait: `SerializeTuple` uses `serialize_element` and
  // `SerializeMap` uses `serialize_entry`, while the struct and variant traits tested here use
  // `serialize_field`.
  EXPECT_TRUE(SameTokens(ser::serialize_element(TupleTrait::SerializeTuple, Span{}),
                         "_korvo::ser::SerializeTuple::serialize_element"));
  EXPECT_TRUE(SameTokens(ser::serialize_element(TupleTrait::SerializeTupleStruct, Span{}),
                         "_korvo::ser::SerializeTupleStruct::serialize_field"));
  EXPECT_TRUE(SameTokens(ser::serialize_element(TupleTrait::SerializeTupleVariant, Span{}),
                         "_korvo::ser::SerializeTupleVariant::serialize_field"));
  EXPECT_TRUE(SameTokens(ser::serialize_field(StructTrait::SerializeMap, Span{}),
                         "_korvo::ser::SerializeMap::serialize_entry"));
  EXPECT_TRUE(SameTokens(ser::serialize_field(StructTrait::SerializeStructVariant, Span{}),
                         "_korvo::ser::SerializeStructVariant::serialize_field"));
  // The map trait has no way to report a skipped field, so the result is empty; this is why
  // guarded fields in the map form have no `else` branch.
  EXPECT_FALSE(ser::skip_field(StructTrait::SerializeMap, Span{}));
  ASSERT_TRUE(ser::skip_field(StructTrait::SerializeStruct, Span{3}));
  TokenStream skip = *ser::skip_field(StructTrait::SerializeStruct, Span{3});
  EXPECT_TRUE(SameTokens(skip, "_korvo::ser::SerializeStruct::skip_field"));
  // The span must be on every token of the path, the colons included, and not just on the method
  // name. A value other than the default `Span{}` is used so that a token left with a default span
  // would be noticed.
  for (const TokenTree& t : skip) EXPECT_EQ(t.span(), Span{3});
}

}  // namespace
}  // namespace korvo
