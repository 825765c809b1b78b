#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/optional.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_.h"
#include "src/de/enum_adjacently.h"
#include "src/de/enum_untagged.h"
#include "src/de/struct_.h"
#include "src/de/tuple.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::parse;
using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::with_container;
using gen_testing::with_de_enum;
using internals::Container;
using internals::Variant;

// -------------------------------------------------------------------------
// Untagged

const char* const kBuffer =
    "let __content = _korvo::de::DeserializeSeed::deserialize("
    "_korvo::__private229::de::ContentVisitor::new(), __deserializer)?; "
    "let __deserializer = _korvo::__private229::de::ContentRefDeserializer::<__D::Error>::new("
    "&__content); ";

// One try at a variant: success returns from the generated function at once, and failure falls
// through to whatever follows. The error of a failed try is dropped, which is why the body needs a
// closing error of its own. `expr` has to be usable as an expression on the right of `if let`.
std::string attempt(std::string_view expr) {
  return "if let _korvo::__private229::Ok(__ok) = " + std::string(expr) +
         " { return _korvo::__private229::Ok(__ok); } ";
}

// The body's last expression, reached when no attempt has returned. The message is pasted between
// quotes without escaping, so it must not contain quotes or backslashes.
std::string fail_with(std::string_view message) {
  return "_korvo::__private229::Err(_korvo::de::Error::custom(\"" + std::string(message) + "\"))";
}

// Reads `ty` and maps it into the variant. The constructor is passed as a function, so `E::A`
// appears without arguments. The enum name is fixed to E here and in unit_match(), so sources
// using these helpers have to call their enum E.
std::string newtype_read(std::string_view ty, std::string_view variant) {
  return "_korvo::__private229::Result::map(<" + std::string(ty) +
         " as _korvo::Deserialize>::deserialize(__deserializer), E::" + std::string(variant) + ")";
}

// `value` is the constructed value, e.g. `E::A` or `E::A(0)`.
std::string unit_match(std::string_view variant, std::string_view value) {
  // The variant's name is passed apart from the value because the two can differ: a skipped
  // newtype field is matched as unit variant "A" but builds `E::A(...)` with a filled-in field.
  // Errors are handed on unchanged.
  return "match _korvo::Deserializer::deserialize_any(__deserializer, "
         "_korvo::__private229::de::UntaggedUnitVisitor::new(\"E\", \"" +
         std::string(variant) + "\")) { _korvo::__private229::Ok(()) => _korvo::__private229::Ok(" +
         std::string(value) +
         "), _korvo::__private229::Err(__err) => _korvo::__private229::Err(__err), }";
}

const char* const kNoMatch = "data did not match any variant of untagged enum E";

// An enum source and the body text expected for it. VariantReaders uses the same type for the
// reader of a single variant, which it takes from the first variant in the source.
struct Case {
  std::string source;
  std::string body;
};

void expect_untagged_bodies(const Vec<Case>& cases) {
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Fragment body = de::enum_untagged::deserialize(params, variants, cont.attrs, nullopt);
      EXPECT_TRUE(body.is_block()) << c.source;
      EXPECT_TRUE(SameTokens(body.tokens, c.body)) << "  in: " << c.source;
    });
  }
}

// The expected texts are kBuffer, then attempts in declaration order, then the error. The attempts
// share one buffered content: kBuffer rebinds `__deserializer` to a deserializer over a reference
// to `__content`, so a failed attempt does not use up the input for the next one.
TEST(DeEnumUntagged, Bodies) {
  expect_untagged_bodies({
      // Declaration order decides which of two fitting variants wins.
      {"#[korvo(untagged)] enum E { A(u8), B(String) }",
       kBuffer + attempt(newtype_read("u8", "A")) + attempt(newtype_read("String", "B")) +
           fail_with(kNoMatch)},
      // Skipped variants get no attempt; with none left the input is still
      // buffered and the body always fails.
      {"#[korvo(untagged)] enum E { #[korvo(skip_deserializing)] A(u8), B }",
       kBuffer + attempt(unit_match("B", "E::B")) + fail_with(kNoMatch)},
      {"#[korvo(untagged)] enum E { #[korvo(skip_deserializing)] A }",
       kBuffer + fail_with(kNoMatch)},
      {"#[korvo(untagged)] enum E {}", kBuffer + fail_with(kNoMatch)},
      // The container's text replaces the whole message.
      {"#[korvo(untagged, expecting = \"a number or a string\")] enum E { A(u8) }",
       kBuffer + attempt(newtype_read("u8", "A")) + fail_with("a number or a string")},
      // The message names the type, not its deserialize name; the unit
      // visitor gets the identifiers as written, not the renamed ones.
      {"#[korvo(untagged, rename = \"e\", rename_all = \"snake_case\")] enum E { MyUnit }",
       kBuffer + attempt(unit_match("MyUnit", "E::MyUnit")) + fail_with(kNoMatch)},
  });
}

TEST(DeEnumUntagged, VariantReaders) {
  const Vec<Case> cases = {
      {"enum E { A }", unit_match("A", "E::A")},
      // A newtype variant with a skipped field is matched like a unit
      // variant and filled from the field's missing-value expression.
      {"enum E { A(#[korvo(skip_deserializing)] u8) }",
       unit_match("A", "E::A (_korvo::__private229::Default::default())")},
      {"enum E { A(#[korvo(skip_deserializing, default = \"zero\")] u8) }",
       unit_match("A", "E::A (zero())")},
      {"enum E { A(Vec<u8>) }", newtype_read("Vec<u8>", "A")},
      // The field's own function binds `__value` first.
      {"enum E { A(#[korvo(deserialize_with = \"f\")] u8) }",
       "let __value: _korvo::__private229::Result<u8, _> = f(__deserializer); "
       "_korvo::__private229::Result::map(__value, E::A)"},
      // The variant's function reads the whole content, whatever the style;
      // its result is mapped into the variant by the unwrapping closure.
      {"enum E { #[korvo(deserialize_with = \"f\")] A }",
       "_korvo::__private229::Result::map(f(__deserializer), |__wrap: ()| E::A)"},
      {"enum E { #[korvo(deserialize_with = \"m::f\")] A(u8, String) }",
       "_korvo::__private229::Result::map(m::f(__deserializer), "
       "|__wrap: (u8, String)| E::A(__wrap.0, __wrap.1))"},
      {"enum E { #[korvo(deserialize_with = \"f\")] A { x: u8 } }",
       "_korvo::__private229::Result::map(f(__deserializer), |__wrap: (u8)| E::A { x: __wrap })"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Fragment reader =
          de::enum_untagged::deserialize_variant(params, variants.front(), cont.attrs);
      EXPECT_TRUE(SameTokens(reader.tokens, c.body)) << "  in: " << c.source;
    });
  }
}

// Tuple and struct variants are the plain-tuple and any-shape bodies of the
// struct module, in their untagged context.
TEST(DeEnumUntagged, TupleAndStructVariantsUseTheUntaggedContexts) {
  std::unique_ptr<Parsed> p = parse("enum E { T(u8, u16), S { x: u8 }, U(), V {} }");
  ASSERT_TRUE(p);
  with_de_enum(
      *p, [&](const Container& cont, const de::Parameters& params, std::span<const Variant> v) {
        // Indices 0 and 2 are the tuple variants T and U. The empty `U()` is included to pin that
        // it still goes to the tuple generator and is not treated as a unit variant; the loop
        // below does the same for the empty `V {}` at index 3.
        for (size_t i : {size_t{0}, size_t{2}}) {
          const Fragment got = de::enum_untagged::deserialize_variant(params, v[i], cont.attrs);
          const Fragment want = de::tuple::deserialize(
              params, v[i].fields, cont.attrs, de::TupleContext::untagged_variant(v[i].ident));
          // The kind is compared as well as the trees, since a block and an expression with equal
          // tokens are placed differently by their users.
          EXPECT_EQ(got.kind, want.kind) << i;
          EXPECT_TRUE(gen_testing::same_trees(got.tokens, want.tokens)) << i;
        }
        for (size_t i : {size_t{1}, size_t{3}}) {
          const Fragment got = de::enum_untagged::deserialize_variant(params, v[i], cont.attrs);
          const Fragment want = de::struct_::deserialize(
              params, v[i].fields, cont.attrs, de::StructContext::untagged_variant(v[i].ident));
          EXPECT_EQ(got.kind, want.kind) << i;
          EXPECT_TRUE(gen_testing::same_trees(got.tokens, want.tokens)) << i;
        }
      });
}

// The newtype reader also serves internally tagged enums, where a skipped
// field is not its concern: it reads the field's type regardless.
TEST(DeEnumUntagged, NewtypeReaderIgnoresSkipping) {
  std::unique_ptr<Parsed> p = parse("enum E { A(#[korvo(skip_deserializing)] u8) }");
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container&, const de::Parameters& params, std::span<const Variant> v) {
    // Calls the newtype reader directly, past the choice made in deserialize_variant(). For this
    // same source VariantReaders expects a unit match filled from Default, so the handling of
    // skipped fields must stay in the caller.
    const Fragment reader =
        de::enum_untagged::deserialize_newtype_variant(v[0].ident, params, v[0].fields[0]);
    EXPECT_TRUE(reader.is_expr());
    EXPECT_TRUE(SameTokens(reader.tokens, newtype_read("u8", "A")));
  });
}

TEST(DeEnumUntagged, Spans) {
  std::unique_ptr<Parsed> p = parse(
      "enum E { #[korvo(alias = \"x\")] Abc(#[korvo(default)] Vec<u8>), "
      "#[korvo(deserialize_with = \"my::f\")] Def }");
  ASSERT_TRUE(p);
  with_de_enum(
      *p, [&](const Container& cont, const de::Parameters& params, std::span<const Variant> v) {
        // `<Vec<u8> as _korvo::Deserialize>::deserialize` stands at the field,
        // its type at its own tokens; the variant path keeps its identifier.
        const Fragment newtype = de::enum_untagged::deserialize_variant(params, v[0], cont.attrs);
        ASSERT_EQ(newtype.tokens.size(), 11u);
        const TokenStream& args = newtype.tokens[10].stream();
        ASSERT_EQ(args.size(), 20u) << gen_testing::show(args);
        Vec<std::string> read;
        for (size_t i = 0; i < 15; ++i) read.push_back(p->text_at(args[i].span()));
        const Vec<std::string> want = {"#", "Vec", "<", "u8", ">", "#", "#", "#",
                                       "#", "#",   "#", "#",  "#", "#", ""};
        EXPECT_EQ(read, want) << gen_testing::show(args);
        EXPECT_EQ(p->text_at(args[19].span()), "Abc");

        // The user's path keeps the span of its string literal; the unit
        // visitor's texts are at the call site.
        const Fragment with = de::enum_untagged::deserialize_variant(params, v[1], cont.attrs);
        const Vec<TokenTree> all = flatten(with.tokens);
        size_t paths = 0;
        for (const TokenTree& t : all) {
          if (t.is_ident() && (t.text() == "my" || t.text() == "f")) {
            EXPECT_EQ(p->text_at(t.span()), "\"my::f\"");
            ++paths;
          }
        }
        EXPECT_EQ(paths, 2u);
        const Fragment body = de::enum_untagged::deserialize(params, v, cont.attrs, nullopt);
        for (const TokenTree& t : flatten(body.tokens)) {
          if (t.is_literal()) {
            EXPECT_TRUE(t.span().is_call_site()) << t.to_string();
          }
        }
      });
}

// The tagged head's attempt stands between the buffering and the first
// untagged attempt.
TEST(DeEnumUntagged, TaggedAttemptComesFirst) {
  std::unique_ptr<Parsed> p = parse("#[korvo(untagged)] enum E { A(u8) }");
  ASSERT_TRUE(p);
  with_de_enum(
      *p, [&](const Container& cont, const de::Parameters& params, std::span<const Variant> v) {
        // A made-up statement stands in for the tagged attempt. The generator is expected to
        // insert these tokens as they are, so the test needs no real tagged enum and depends just
        // on their position.
        const TokenStream tagged = gen_testing::lex_call_site("tagged_attempt_here;");
        const Fragment body = de::enum_untagged::deserialize(params, v, cont.attrs, tagged);
        EXPECT_TRUE(SameTokens(body.tokens, kBuffer + std::string("tagged_attempt_here; ") +
                                                attempt(newtype_read("u8", "A")) +
                                                fail_with(kNoMatch)));
      });
}

// -------------------------------------------------------------------------
// Adjacently tagged

// What varies between adjacently tagged bodies of an enum `E` without
// generics. The variant identifier and `VARIANTS` come from the enum
// module; the test splices in what it gives for the same variants.
struct Adjacent {
  // The defaults describe an enum with `tag = "t", content = "c"` and no other container
  // attribute, so a test sets just what its source changes. The two keys have to agree with the
  // source, because they are not read from it.
  std::string tag = "t";
  std::string content = "c";
  // The arms of the seed's match on the variant, with their commas, or `{reader i}` in place of a
  // reader. Left empty, it describes an enum with nothing to deserialize.
  std::string seed_arms;
  // What the generated visit_map yields when the map ends after the tag. It is spliced in after
  // `None =>` as the last arm, so it has to be an expression and needs no comma.
  std::string content_absent;
  // Chooses between two key visitors. When set, a key is either the tag or the content. When not,
  // there is a third outcome for other keys, and reading a key becomes a loop that skips them.
  bool deny_unknown_fields = false;
  // Set when no variant can be deserialized. The identifier enum is then uninhabited, which
  // changes the code for content that arrives before the tag.
  bool no_variants = false;
  std::string expecting = "adjacently tagged enum E";
  std::string container_name = "E";
  // How the impls and helper types are written.
  std::string de_lifetime = "'de";
  // The parameters as declared, bounds included, such as `<'de: 'a, 'a, T>`. They follow both
  // `impl` and the names of the helper structs; type_generics is the same list without bounds, for
  // use as arguments.
  std::string impl_generics = "<'de>";
  std::string type_generics = "<'de>";
  std::string where_clause;
  std::string self_ty = "E";
};

std::string lit(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A single key read, with no loop. The visitor is itself the seed and carries both key names, and
// the trailing `?` makes an access error leave visit_map at once.
std::string read_key(const Adjacent& a) {
  return std::string("_korvo::de::MapAccess::next_key_seed(&mut __map, ") +
         (a.deny_unknown_fields ? "_korvo::__private229::de::TagOrContentFieldVisitor"
                                : "_korvo::__private229::de::TagContentOtherFieldVisitor") +
         " { tag: " + lit(a.tag) + ", content: " + lit(a.content) + ", })?";
}

// Reads keys until the tag, the content or the end of the map. With deny_unknown_fields one read
// is enough. Otherwise the visitor answers with TagContentOtherField, so the loop discards the
// value of an `Other` key and goes on, and turns the remaining two answers into TagOrContentField.
// Both forms therefore give the same option type, and the matches around them need not differ.
std::string next_key_read(const Adjacent& a) {
  if (a.deny_unknown_fields) return read_key(a);
  return "{ let mut __rk: _korvo::__private229::Option<_korvo::__private229::de::"
         "TagOrContentField> = _korvo::__private229::None; "
         "while let _korvo::__private229::Some(__k) = " +
         read_key(a) +
         " { match __k { _korvo::__private229::de::TagContentOtherField::Other => { "
         "let _ = _korvo::de::MapAccess::next_value::<_korvo::de::IgnoredAny>(&mut __map)?; "
         "continue; }, "
         "_korvo::__private229::de::TagContentOtherField::Tag => { __rk = "
         "_korvo::__private229::Some(_korvo::__private229::de::TagOrContentField::Tag); break; } "
         "_korvo::__private229::de::TagContentOtherField::Content => { __rk = "
         "_korvo::__private229::Some(_korvo::__private229::de::TagOrContentField::Content); "
         "break; } } } __rk }";
}

// The pattern for one key outcome. It names TagOrContentField in both modes, which is what
// next_key_read() provides.
std::string key(std::string_view which) {
  return "_korvo::__private229::Some(_korvo::__private229::de::TagOrContentField::" +
         std::string(which) + ")";
}

// An error built through `__A::Error`, so it belongs to the generated visit_map, where `__A` is
// the map access. The name is quoted here, so callers pass the bare key, such as `t`.
std::string error(std::string_view method, std::string_view name) {
  return "_korvo::__private229::Err(<__A::Error as _korvo::de::Error>::" + std::string(method) +
         "(" + lit(name) + "))";
}

// Expands `a` into the complete body: the identifier items, the seed and its impl, the visitor and
// its impl, FIELDS, and the final call. `id_items` and `variants_const` are inserted as given,
// since they come from the enum module. The text is written for the input lifetime 'de first, and
// the access bounds are adjusted at the end.
std::string adjacent_body(const Adjacent& a, std::string_view id_items,
                          std::string_view variants_const) {
  const std::string next = next_key_read(a);
  // Reads the tag's value as a variant identifier. `enum_name` is fixed to "E" and does not use
  // a.container_name, because a rename changes the struct name in the final call and not this one.
  const std::string variant_from_content =
      "_korvo::de::MapAccess::next_value_seed(&mut __map, "
      "_korvo::__private229::de::AdjacentlyTaggedEnumVariantSeed::<__Field> { enum_name: \"E\", "
      "variants: VARIANTS, fields_enum: _korvo::__private229::PhantomData })?";
  // Runs once a value exists, to make sure the map is finished. A second tag or content is
  // reported as a duplicate, and the end of the map returns `__ret`. Both key orders share it, so
  // `{"t", "c", "t"}` and `{"c", "t", "t"}` fail alike with a duplicate "t".
  const std::string drain = "match " + next + " { " + key("Tag") + " => { " +
                            error("duplicate_field", a.tag) + " } " + key("Content") + " => { " +
                            error("duplicate_field", a.content) +
                            " } _korvo::__private229::None => _korvo::__private229::Ok(__ret), }";
  // Content came first and was buffered, as its type was not known before the tag. Once the
  // variant is read, the seed runs over the buffered content instead of the map. Without variants
  // no value of `__Field` can exist, so a match with no arms ends the code and nothing after it is
  // generated.
  const std::string content_then_tag =
      a.no_variants
          ? "match " + variant_from_content + " {}"
          : "let __seed = __Seed { variant: " + variant_from_content +
                ", marker: _korvo::__private229::PhantomData, lifetime: "
                "_korvo::__private229::PhantomData, }; let __deserializer = "
                "_korvo::__private229::de::ContentDeserializer::<__A::Error>::new(__content); "
                "let __ret = _korvo::de::DeserializeSeed::deserialize(__seed, __deserializer)?; " +
                drain;
  // Covers the map form in either key order. Tag first reads the content straight through the
  // seed, with a.content_absent for a map that ends early. Content first needs the buffer and then
  // requires the tag. A map with neither key reports the missing tag, as does one that holds just
  // the content.
  const std::string visit_map =
      "fn visit_map<__A>(self, mut __map: __A) -> _korvo::__private229::Result<Self::Value, "
      "__A::Error> where __A: _korvo::de::MapAccess<'de>, { match " +
      next + " { " + key("Tag") + " => { let __field = " + variant_from_content + "; match " +
      next + " { " + key("Tag") + " => { " + error("duplicate_field", a.tag) + " } " +
      key("Content") +
      " => { let __ret = _korvo::de::MapAccess::next_value_seed(&mut __map, __Seed { variant: "
      "__field, marker: _korvo::__private229::PhantomData, lifetime: "
      "_korvo::__private229::PhantomData, })?; " +
      drain + " } _korvo::__private229::None => " + a.content_absent + " } } " + key("Content") +
      " => { let __content = _korvo::de::MapAccess::next_value_seed(&mut __map, "
      "_korvo::__private229::de::ContentVisitor::new())?; match " +
      next + " { " + key("Tag") + " => { " + content_then_tag + " } " + key("Content") + " => { " +
      error("duplicate_field", a.content) + " } _korvo::__private229::None => { " +
      error("missing_field", a.tag) + " } } } _korvo::__private229::None => { " +
      error("missing_field", a.tag) + " } } }";
  // The sequence form is the tag followed by the content. Both elements are required: an empty
  // sequence gives invalid_length(0), and one that stops after the tag gives invalid_length(1).
  // a.content_absent plays no part here, so even a unit variant needs its second element.
  const std::string visit_seq =
      "fn visit_seq<__A>(self, mut __seq: __A) -> _korvo::__private229::Result<Self::Value, "
      "__A::Error> where __A: _korvo::de::SeqAccess<'de>, { "
      "match _korvo::de::SeqAccess::next_element(&mut __seq) { "
      "_korvo::__private229::Ok(_korvo::__private229::Some(__variant)) => { "
      "match _korvo::de::SeqAccess::next_element_seed(&mut __seq, __Seed { variant: __variant, "
      "marker: _korvo::__private229::PhantomData, lifetime: _korvo::__private229::PhantomData, "
      "},) { "
      "_korvo::__private229::Ok(_korvo::__private229::Some(__ret)) => "
      "_korvo::__private229::Ok(__ret), "
      "_korvo::__private229::Ok(_korvo::__private229::None) => { "
      "_korvo::__private229::Err(_korvo::de::Error::invalid_length(1, &self)) } "
      "_korvo::__private229::Err(__err) => _korvo::__private229::Err(__err), } } "
      "_korvo::__private229::Ok(_korvo::__private229::None) => { "
      "_korvo::__private229::Err(_korvo::de::Error::invalid_length(0, &self)) } "
      "_korvo::__private229::Err(__err) => _korvo::__private229::Err(__err), } }";
  // The where clause goes on the helper structs as well as on their impls. If both strings are
  // empty, just spaces remain, which make no difference to a comparison by tokens.
  const std::string helper_generics = a.impl_generics + " " + a.where_clause;
  // The two marker fields shared by `__Seed` and `__Visitor`. They mention the value type and the
  // input lifetime, because Rust rejects a struct with type or lifetime parameters that its fields
  // do not use.
  const std::string markers = "marker: _korvo::__private229::PhantomData<" + a.self_ty +
                              ">, lifetime: _korvo::__private229::PhantomData<&" + a.de_lifetime +
                              " ()>, ";
  std::string body =
      std::string(id_items) + " " + std::string(variants_const) + " #[doc(hidden)] struct __Seed " +
      helper_generics + " { variant: __Field, " + markers + "} #[automatically_derived] impl " +
      a.impl_generics + " _korvo::de::DeserializeSeed<" + a.de_lifetime + "> for __Seed " +
      a.type_generics + " " + a.where_clause + " { type Value = " + a.self_ty +
      "; fn deserialize<__D>(self, __deserializer: __D) -> "
      "_korvo::__private229::Result<Self::Value, __D::Error> where __D: "
      "_korvo::Deserializer<" +
      a.de_lifetime + ">, { match self.variant { " + a.seed_arms +
      " } } } #[doc(hidden)] struct __Visitor " + helper_generics + " { " + markers +
      "} #[automatically_derived] impl " + a.impl_generics + " _korvo::de::Visitor<" +
      a.de_lifetime + "> for __Visitor " + a.type_generics + " " + a.where_clause +
      " { type Value = " + a.self_ty +
      "; fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) "
      "-> _korvo::__private229::fmt::Result { "
      "_korvo::__private229::Formatter::write_str(__formatter, " +
      lit(a.expecting) + ") } " + visit_map + " " + visit_seq +
      " } #[doc(hidden)] const FIELDS: &'static [&'static str] = &[" + lit(a.tag) + ", " +
      lit(a.content) + "]; _korvo::Deserializer::deserialize_struct(__deserializer, " +
      lit(a.container_name) + ", FIELDS, __Visitor { marker: _korvo::__private229::PhantomData::<" +
      a.self_ty + ">, lifetime: _korvo::__private229::PhantomData, },)";
  // The access traits name the input lifetime too.
  for (std::string_view access : {"MapAccess<'de>", "SeqAccess<'de>"}) {
    const size_t at = body.find(access);
    if (at != std::string::npos) {
      // Dropping the last four characters, `'de>`, leaves `MapAccess<`, to which the real lifetime
      // is added, giving `MapAccess<'static>` for a 'static borrow. With the default lifetime the
      // text is replaced by itself.
      body.replace(at, access.size(),
                   std::string(access.substr(0, access.size() - 4)) + a.de_lifetime + ">");
    }
  }
  return body;
}

// Generates the adjacently tagged body of the enum in `source` (which
// carries its own tag and content keys) and compares it with the body that
// `a` describes. `a.seed_arms` and `a.content_absent` may hold `{reader i}`
// for the reader of variant i, as the untagged module writes it.
void expect_adjacent(std::string_view source, Adjacent a) {
  // The description is taken by value because the holes in seed_arms are filled in below; a test
  // can then reuse its own copy for a second source.
  std::unique_ptr<Parsed> p = parse(source);
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    for (size_t i = 0; i < variants.size(); ++i) {
      const std::string hole = "{reader " + std::to_string(i) + "}";
      const size_t at = a.seed_arms.find(hole);
      // Variants without a hole are left alone: their arm is written out by hand, or they are
      // skipped and have none.
      if (at == std::string::npos) continue;
      Fragment reader = de::enum_untagged::deserialize_variant(params, variants[i], cont.attrs);
      TokenStream printed;
      // The reader is printed as a match arm's right side. Match supplies what ends the arm, so
      // `{reader i}` is written without a comma after it, whereas an arm written by hand, such as
      // one with unit_match(), brings its own.
      emit_tokens(printed, fragment::Match{std::move(reader)});
      a.seed_arms.replace(at, hole.size(), printed.to_string());
    }
    // Uses the same variants as the generator under test, so that the names in the identifier
    // enum, and their gaps for skipped variants, agree with those in the generated body.
    const auto [variants_const, id] = de::enum_::prepare_enum_variant_enum(variants);
    const auto& tag = cont.attrs.tag();
    // The keys come from the parsed attributes while the expected text takes them from `a`, so a
    // difference between the two shows up as a mismatch.
    const Fragment body =
        de::enum_adjacently::deserialize(params, variants, cont.attrs, tag.tag(), tag.content());
    EXPECT_TRUE(body.is_block());
    EXPECT_TRUE(SameTokens(body.tokens,
                           adjacent_body(a, id.tokens.to_string(), variants_const.to_string())))
        << "  in: " << source;
  });
}

// The default is the same key as the one in Adjacent. A test that changes a.content has to pass
// its key here too, as MissingContent does with "content".
std::string missing_content(std::string_view content = "c") {
  return error("missing_field", content);
}

TEST(DeEnumAdjacent, EveryStyle) {
  Adjacent a;
  // The unit and newtype arms are written out in full, so their readers are checked here too. The
  // tuple and struct arms are holes, as their long bodies are compared with their own generators
  // in the untagged tests.
  a.seed_arms = "__Field::__field0 => " + unit_match("A", "E::A") + ", __Field::__field1 => " +
                newtype_read("u8", "B") +
                ", __Field::__field2 => {reader 2} __Field::__field3 => {reader 3}";
  // C and D need content and share one fallthrough.
  a.content_absent =
      "match __field { __Field::__field0 => _korvo::__private229::Ok(E::A), "
      "__Field::__field1 => _korvo::__private229::de::missing_field(\"c\").map(E::B), _ => " +
      missing_content() + " }";
  expect_adjacent(
      "#[korvo(tag = \"t\", content = \"c\")] enum E { A, B(u8), C(u8, u8), D { x: u8 } }", a);
}

TEST(DeEnumAdjacent, MissingContent) {
  Adjacent a;
  // Only unit variants: the match is exhaustive, no fallthrough.
  a.seed_arms = "__Field::__field0 => " + unit_match("A", "E::A") + ", __Field::__field1 => " +
                unit_match("B", "E::B") + ",";
  // Both variants have an arm of their own. An additional `_` arm could not be reached, so none is
  // expected.
  a.content_absent =
      "match __field { __Field::__field0 => _korvo::__private229::Ok(E::A), "
      "__Field::__field1 => _korvo::__private229::Ok(E::B), }";
  expect_adjacent("#[korvo(tag = \"t\", content = \"c\")] enum E { A, B }", a);

  // No unit or plain newtype variant: the plain error, no match.
  a.seed_arms = "__Field::__field0 => {reader 0} __Field::__field1 => {reader 1}";
  // With no arm to tell variants apart, the missing field is reported directly instead of through
  // a match holding nothing but `_`.
  a.content_absent = missing_content();
  expect_adjacent("#[korvo(tag = \"t\", content = \"c\")] enum E { A(u8, u8), B { x: u8 } }", a);

  // A newtype variant with its own function needs content, one whose field
  // has a function does not; a unit variant's function is not called when
  // the content is missing.
  a.seed_arms =
      "__Field::__field0 => {reader 0} __Field::__field1 => {reader 1} "
      "__Field::__field2 => {reader 2}";
  // A, numbered 0, has no arm and ends in `_`, which reports the missing content. N, numbered 1,
  // goes through missing_field() although its field has a function, and B, numbered 2, is built
  // without calling its function g.
  a.content_absent =
      "match __field { "
      "__Field::__field1 => _korvo::__private229::de::missing_field(\"content\").map(E::N), "
      "__Field::__field2 => _korvo::__private229::Ok(E::B), _ => " +
      missing_content("content") + " }";
  a.tag = "type";
  a.content = "content";
  expect_adjacent(
      "#[korvo(tag = \"type\", content = \"content\")] enum E { "
      "#[korvo(deserialize_with = \"f\")] A(u8), N(#[korvo(deserialize_with = \"h\")] u8), "
      "#[korvo(deserialize_with = \"g\")] B }",
      a);
}

TEST(DeEnumAdjacent, SkippedVariantsKeepTheirNumbers) {
  Adjacent a;
  // The skipped B keeps number 1, so the arms go from `__field0` to `__field2`. Numbering just the
  // remaining variants would make C `__field1` and no longer match the identifier enum, which
  // counts in the same way.
  a.seed_arms = "__Field::__field0 => " + unit_match("A", "E::A") + ", __Field::__field2 => " +
                newtype_read("u8", "C") + ",";
  a.content_absent =
      "match __field { __Field::__field0 => _korvo::__private229::Ok(E::A), "
      "__Field::__field2 => _korvo::__private229::de::missing_field(\"c\").map(E::C), }";
  expect_adjacent(
      "#[korvo(tag = \"t\", content = \"c\")] enum E { A, #[korvo(skip_deserializing)] B(u8), "
      "C(u8) }",
      a);

  // Nothing deserialized: an empty seed match, and content before the tag
  // ends in a match on the uninhabited identifier.
  Adjacent none;
  // Tag first still has its usual code, and a missing content is the plain error. The flag changes
  // the other order alone, where the variant is read after the content has been buffered. An enum
  // whose variants are all skipped and one with no variants are described by the same value.
  none.no_variants = true;
  none.content_absent = missing_content();
  expect_adjacent(
      "#[korvo(tag = \"t\", content = \"c\")] enum E { #[korvo(skip_deserializing)] A }", none);
  expect_adjacent("#[korvo(tag = \"t\", content = \"c\")] enum E {}", none);
}

TEST(DeEnumAdjacent, ContainerKeys) {
  Adjacent a;
  // One unit variant keeps the body small, so that the container attributes are what differs
  // between the cases.
  a.seed_arms = "__Field::__field0 => " + unit_match("A", "E::A") + ",";
  a.content_absent = "match __field { __Field::__field0 => _korvo::__private229::Ok(E::A), }";
  // Other keys are then rejected by the key visitor instead of skipped.
  a.deny_unknown_fields = true;
  // The struct name is the deserialize name; the seed's enum name and the
  // default text stay the type's name.
  a.container_name = "renamed";
  expect_adjacent(
      "#[korvo(tag = \"t\", content = \"c\", deny_unknown_fields, rename = \"renamed\")] "
      "enum E { A }",
      a);

  // The value is reused, so the two settings from the case above are put back first. In this case
  // `expecting` changes the visitor's text and nothing else.
  a.deny_unknown_fields = false;
  a.container_name = "E";
  a.expecting = "an E";
  expect_adjacent("#[korvo(tag = \"t\", content = \"c\", expecting = \"an E\")] enum E { A }", a);
}

// The generic parameters: `'de` first in the impls and helper types, the
// item's own arguments in the value type and markers; under a 'static
// borrow no `'de` at all.
TEST(DeEnumAdjacent, Generics) {
  Adjacent a;
  a.seed_arms = "__Field::__field0 => " + newtype_read("&'a str", "A") + ", __Field::__field1 => " +
                newtype_read("T", "B") + ",";
  a.content_absent =
      "match __field { "
      "__Field::__field0 => _korvo::__private229::de::missing_field(\"c\").map(E::A), "
      "__Field::__field1 => _korvo::__private229::de::missing_field(\"c\").map(E::B), }";
  // The borrow of `&'a str` adds the bound `'de: 'a` to the declared parameter, since the input
  // has to live at least as long as the borrowed string. The bound is part of impl_generics and is
  // left out of type_generics. T gets its own Deserialize bound in the where clause.
  a.impl_generics = "<'de: 'a, 'a, T>";
  a.type_generics = "<'de, 'a, T>";
  a.where_clause = "where T: _korvo::Deserialize<'de>";
  a.self_ty = "E<'a, T>";
  expect_adjacent("#[korvo(tag = \"t\", content = \"c\")] enum E<'a, T> { A(&'a str), B(T) }", a);

  Adjacent s;
  s.seed_arms = "__Field::__field0 => " + newtype_read("&'static str", "A") + ",";
  s.content_absent =
      "match __field { "
      "__Field::__field0 => _korvo::__private229::de::missing_field(\"c\").map(E::A), }";
  // With 'static as the input lifetime and no parameters on the enum, both lists are empty: the
  // helpers are plain structs, and the traits are implemented for 'static.
  s.de_lifetime = "'static";
  s.impl_generics = "";
  s.type_generics = "";
  expect_adjacent("#[korvo(tag = \"t\", content = \"c\")] enum E { A(&'static str) }", s);
}

TEST(DeEnumAdjacent, MissingFieldCallStandsAtTheVariant) {
  std::unique_ptr<Parsed> p = parse(
      "#[korvo(tag = \"t\", content = \"c\")] enum E { #[korvo(alias = \"b\")] B(u8), C(u16) }");
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    const Fragment body = de::enum_adjacently::deserialize(params, variants, cont.attrs, "t", "c");
    const Vec<TokenTree> all = flatten(body.tokens);
    Vec<std::string> at;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      if (!all[i].is_ident() || all[i].text() != "missing_field") continue;
      // `_korvo :: __private229 :: de :: missing_field` before the call.
      if (i < 9 || !all[i + 1].is_group() || !all[i - 9].is_ident() ||
          all[i - 9].text() != "_korvo" || !all[i - 3].is_ident() || all[i - 3].text() != "de") {
        continue;
      }
      std::string spans;
      for (size_t j = i - 9; j <= i; ++j) spans += "[" + p->text_at(all[j].span()) + "]";
      at.push_back(spans);
    }
    // B's call stands at its attribute's `#`, C's at its identifier; the
    // segment `__private229` stays at the call site.
    EXPECT_EQ(at,
              (Vec<std::string>{"[#][#][#][][#][#][#][#][#][#]", "[C][C][C][][C][C][C][C][C][C]"}))
        << body.tokens.to_string();
  });
}

}  // namespace
}  // namespace korvo
