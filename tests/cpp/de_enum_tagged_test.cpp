/*
 * Checks the token streams that the externally and internally tagged enum modules generate, by
 * parsing small enum sources and comparing the output with expected Rust text. A test parses a
 * source string, and `with_de_enum` then hands its callback the container, the parameters and the
 * variants that the generator under test takes. The expected text comes from string builders such
 * as `external_body` and `internal_body`, into which a test pastes its match arms. Parts that
 * other modules generate are obtained by calling those modules and spliced in at `__HOLE`
 * identifiers, so a change there does not break the comparisons here. Token positions are checked
 * apart from token text, in the two `Spans` tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/internal_error.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_.h"
#include "src/de/enum_externally.h"
#include "src/de/enum_internally.h"
#include "src/de/enum_untagged.h"
#include "src/de/struct_.h"
#include "src/de/tuple.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::lex_call_site;
using gen_testing::parse;
using gen_testing::Parsed;
using gen_testing::same_trees;
using gen_testing::SameTokens;
using gen_testing::show;
using gen_testing::with_container;
using gen_testing::with_de_enum;
using internals::Container;
using internals::Variant;

// Source text in which each identifier `__HOLE0`, `__HOLE1`, ... stands for
// the tokens of that element of `holes`, at any depth. The pieces other
// modules generate are spliced in this way, so the tests pin down how this
// module puts them together without restating their contents.
void splice_into(TokenStream& out, const TokenStream& in, const Vec<TokenStream>& holes) {
  // Walks the input in order and builds the output tree by tree. For `__HOLE0 { __HOLE1 }` the
  // first hole is replaced at this level and the second in the recursive call for the braces.
  // Tokens taken from a hole are appended as they are and not searched again, so a hole name
  // inside a hole's own content would stay in the output.
  for (const TokenTree& t : in) {
    if (t.is_ident() && t.text().starts_with("__HOLE")) {
      // The digits start after the six characters of `__HOLE`, so `__HOLE12` selects element 12.
      // `std::stoul` throws if no digit follows, which makes the prefix reserved: no expected text
      // may use it for an ordinary identifier.
      const size_t hole = std::stoul(t.text().substr(6));
      if (hole < holes.size()) {
        out.append(holes[hole]);
      } else {
        // An index past the end is reported as a test failure and leaves nothing in the output, so
        // the comparison that follows usually fails as well and shows where the gap is.
        ADD_FAILURE() << "no hole " << hole;
      }
    } else if (t.is_group()) {
      TokenStream inner;
      splice_into(inner, t.stream(), holes);
      // A group is rebuilt with its own delimiter around the spliced content, because the holes
      // inside it can change its length.
      out.push(TokenTree::group(t.delimiter(), std::move(inner)));
    } else {
      out.push(t);
    }
  }
}

::testing::AssertionResult SameSpliced(const TokenStream& actual, std::string_view expected,
                                       const Vec<TokenStream>& holes = {}) {
  // The expected string is lexed first and the holes are filled afterwards, on tokens. Whitespace
  // and the way the C++ literals are split therefore do not matter, but each token does, down to
  // trailing commas such as the one in `},)`.
  TokenStream want;
  splice_into(want, lex_call_site(expected), holes);
  if (same_trees(actual, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n  actual:   " << show(actual) << "\n  expected: " << show(want);
}

const Variant& variant_named(std::span<const Variant> variants, std::string_view name) {
  // The match is on the identifier as written in the source, so a `rename` on the variant has no
  // influence on the lookup.
  for (const Variant& v : variants) {
    if (v.ident.tree.to_string() == name) return v;
  }
  ADD_FAILURE() << "no variant " << name;
  // The function returns a reference and must yield something after reporting the failure, so it
  // falls back to the first variant. This needs a span with at least one element. The reference
  // points into the caller's span and is valid no longer than that.
  return variants.front();
}

// The `__DeserializeWith` wrapper of the path `f` over `value_ty` in an enum
// `E` without parameters.
std::string with_wrapper(std::string_view value_ty) {
  // `value_ty` is pasted as a type, so callers pass `()` for no fields and `(u8)` with its
  // parentheses for a single one. The type is used once, in the `value` field. The rest is fixed
  // text, which is why the function `f` and the enum `E` cannot be varied by a caller.
  return "#[doc(hidden)] struct __DeserializeWith<'de> { value: " + std::string(value_ty) +
         ", phantom: _korvo::__private229::PhantomData<E>, "
         "lifetime: _korvo::__private229::PhantomData<&'de ()>, } "
         "#[automatically_derived] impl<'de> _korvo::Deserialize<'de> for "
         "__DeserializeWith<'de> { fn deserialize<__D>(__deserializer: __D) -> "
         "_korvo::__private229::Result<Self, __D::Error> where __D: _korvo::Deserializer<'de>, "
         "{ _korvo::__private229::Ok(__DeserializeWith { value: f(__deserializer)?, "
         "phantom: _korvo::__private229::PhantomData, "
         "lifetime: _korvo::__private229::PhantomData, }) } }";
}

// -------------------------------------------------------------------------
// Externally tagged

// The whole body of an externally tagged `E` without parameters, around the
// given visit_enum contents; `__HOLE0` is the variant identifier.
std::string external_body(std::string_view variant_match, std::string_view variants,
                          std::string_view expecting = "enum E",
                          std::string_view container_name = "E") {
  // The parts stand in the order the generator must write them: identifier, visitor type, its
  // impl, `VARIANTS`, and last the `deserialize_enum` call, which as the tail expression gives the
  // block its value. `expecting` and `container_name` are separate because a rename changes the
  // second and not the first. All text is pasted without escaping, and `variants` must bring its
  // own quotes and commas.
  return "__HOLE0 "
         "#[doc(hidden)] struct __Visitor<'de> { "
         "marker: _korvo::__private229::PhantomData<E>, "
         "lifetime: _korvo::__private229::PhantomData<&'de ()>, } "
         "#[automatically_derived] impl<'de> _korvo::de::Visitor<'de> for __Visitor<'de> { "
         "type Value = E; "
         "fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
         "_korvo::__private229::fmt::Result { "
         "_korvo::__private229::Formatter::write_str(__formatter, \"" +
         std::string(expecting) +
         "\") } "
         "fn visit_enum<__A>(self, __data: __A) -> "
         "_korvo::__private229::Result<Self::Value, __A::Error> "
         "where __A: _korvo::de::EnumAccess<'de>, { " +
         std::string(variant_match) +
         " } } "
         "#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[" +
         std::string(variants) +
         "]; "
         "_korvo::Deserializer::deserialize_enum(__deserializer, \"" +
         std::string(container_name) +
         "\", VARIANTS, __Visitor { marker: _korvo::__private229::PhantomData::<E>, "
         "lifetime: _korvo::__private229::PhantomData, },)";
}

std::string external_match(std::string_view arms) {
  // The error arm is fixed and comes last. `arms` must bring its own separators: an arm with a
  // braced body needs none, while an arm that is a bare expression has to end in a comma before
  // the next one.
  return "match _korvo::de::EnumAccess::variant(__data) { " + std::string(arms) +
         " _korvo::__private229::Err(__err) => _korvo::__private229::Err(__err), }";
}

// Stands in for the match when there is no variant to read. No arm names a `__Field` pattern here,
// so the type has to be given explicitly in `variant::<__Field>`. The empty match can take any
// type, which lets `map` produce the enum's result type, while an error from `variant` passes
// through unchanged.
const char* const kImpossible =
    "_korvo::__private229::Result::map(_korvo::de::EnumAccess::variant::<__Field>(__data), "
    "|(__impossible, _)| match __impossible {})";

// The variant identifier that the shared module gives for `variants`.
TokenStream variant_id(std::span<const Variant> variants) {
  // Generates the identifier afresh from the same variants instead of cutting it out of the body
  // under test. The tests therefore rely on the shared function giving equal tokens for equal
  // variants on each call.
  return de::enum_::prepare_enum_variant_enum(variants).second.tokens;
}

TEST(DeEnumExternally, OneVariantOfEachStyle) {
  std::unique_ptr<Parsed> p = parse("enum E { A, B(u8), C(u8, u8), D { x: u8 } }");
  ASSERT_TRUE(p);
  // The callback receives the variants in source order, so `variants[2]` is `C` and `variants[3]`
  // is `D` below. The numbers in `__Field::__field2` and `__Field::__field3` follow the same
  // positions.
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    const Fragment body = de::enum_externally::deserialize(params, variants, cont.attrs);
    EXPECT_TRUE(body.is_block());
    // The tuple module is called with the same context the enum module is expected to use. A
    // different context, such as one for a plain struct, could give other tokens and make the
    // comparison fail.
    const TokenStream tuple_body =
        de::tuple::deserialize(params, variants[2].fields, cont.attrs,
                               de::TupleContext::externally_tagged_variant(variants[2].ident))
            .tokens;
    const TokenStream struct_body =
        de::struct_::deserialize(params, variants[3].fields, cont.attrs,
                                 de::StructContext::externally_tagged_variant(variants[3].ident))
            .tokens;
    // The arms show both forms: the unit, tuple and struct reads are blocks and stand in braces
    // without a comma, while the newtype read is a single expression followed by one. The list at
    // the end fixes the hole numbers: 0 is the identifier, 1 the body of `C`, 2 the body of `D`.
    EXPECT_TRUE(SameSpliced(
        body.tokens,
        external_body(
            external_match("_korvo::__private229::Ok((__Field::__field0, __variant)) => { "
                           "_korvo::de::VariantAccess::unit_variant(__variant)?; "
                           "_korvo::__private229::Ok(E::A) } "
                           "_korvo::__private229::Ok((__Field::__field1, __variant)) => "
                           "_korvo::__private229::Result::map("
                           "_korvo::de::VariantAccess::newtype_variant::<u8>(__variant), E::B), "
                           "_korvo::__private229::Ok((__Field::__field2, __variant)) => "
                           "{ __HOLE1 } "
                           "_korvo::__private229::Ok((__Field::__field3, __variant)) => "
                           "{ __HOLE2 }"),
            "\"A\", \"B\", \"C\", \"D\""),
        {variant_id(variants), tuple_body, struct_body}));
  });
}

TEST(DeEnumExternally, NamesSkipsAndEmptyEnums) {
  struct Case {
    std::string source;
    std::string body;
  };
  // In the first row `B` is skipped, so `C` is still matched as `__field2` although it is the
  // second entry of `VARIANTS`. Arm numbers count source positions, and the name list counts what
  // can be read. The two must not be derived from each other.
  const Vec<Case> cases = {
      // Skipped variants get no arm; the others keep their positions.
      {"enum E { A, #[korvo(skip_deserializing)] B(u8), C }",
       external_body(external_match("_korvo::__private229::Ok((__Field::__field0, __variant)) => { "
                                    "_korvo::de::VariantAccess::unit_variant(__variant)?; "
                                    "_korvo::__private229::Ok(E::A) } "
                                    "_korvo::__private229::Ok((__Field::__field2, __variant)) => { "
                                    "_korvo::de::VariantAccess::unit_variant(__variant)?; "
                                    "_korvo::__private229::Ok(E::C) }"),
                     "\"A\", \"C\"")},
      // Nothing to deserialize: the uninhabited `__Field` is matched empty.
      {"enum E {}", external_body(kImpossible, "")},
      {"enum E { #[korvo(skip_deserializing)] A, #[korvo(skip_deserializing)] B }",
       external_body(kImpossible, "")},
      // The format gets the deserialize name; the expecting text keeps the
      // type's own name unless the container gives one.
      {"#[korvo(rename = \"e\")] enum E {}", external_body(kImpossible, "", "enum E", "e")},
      {"#[korvo(rename(deserialize = \"d\"), expecting = \"an E\")] enum E {}",
       external_body(kImpossible, "", "an E", "d")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    // A source that does not parse ends the whole test here, so the rows after it are not tried.
    // The comparison inside the callback is an `EXPECT` instead, which records a failure and lets
    // the loop go on.
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Fragment body = de::enum_externally::deserialize(params, variants, cont.attrs);
      EXPECT_TRUE(body.is_block());
      // One hole is enough, because no row has a tuple or struct variant that can be read. A row
      // that adds one needs that module's body as a further hole.
      EXPECT_TRUE(SameSpliced(body.tokens, c.body, {variant_id(variants)})) << "  in: " << c.source;
    });
  }
}

// Generics and borrowing reach every impl and type of the body.
TEST(DeEnumExternally, GenericsAndTheDeLifetime) {
  // The same generics appear in three forms. `impl_generics` declares them with bounds,
  // `de_ty_generics` names them for `__Visitor` including `'de`, and `ty_generics` names them for
  // `E`, which has no `'de`.
  struct Case {
    std::string source;
    std::string impl_generics;
    std::string de_ty_generics;
    std::string ty_generics;
    std::string where_clause;
    std::string de_lifetime;
  };
  // Borrowing `&'a str` requires the input to live at least as long as `'a`, hence `'de: 'a` in
  // the first row. In the second row the borrowed data is `'static`, so that lifetime takes the
  // place of `'de` and no parameter has to be declared, which leaves all the generics strings
  // empty.
  const Vec<Case> cases = {
      {"enum E<'a, T> { A(&'a str), B(T) }", "<'de: 'a, 'a, T>", "<'de, 'a, T>", "<'a, T>",
       "where T: _korvo::Deserialize<'de>", "'de"},
      {"enum E { A(&'static str) }", "", "", "", "", "'static"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Fragment body = de::enum_externally::deserialize(params, variants, cont.attrs);
      Vec<TokenStream> holes = {variant_id(variants)};
      std::string arms;
      for (size_t i = 0; i < variants.size(); ++i) {
        // Hole 0 is the identifier, so variant `i` goes to hole `i + 1`. The arms are written
        // without braces and with a comma, which fits because both sources hold newtype variants
        // alone, and these read as expressions. A unit, tuple or struct variant here would need
        // the braced form.
        holes.push_back(de::enum_externally::deserialize_externally_tagged_variant(
                            params, variants[i], cont.attrs)
                            .tokens);
        arms += "_korvo::__private229::Ok((__Field::__field" + std::to_string(i) +
                ", __variant)) => __HOLE" + std::to_string(i + 1) + ", ";
      }
      // The names are chosen by the number of variants, so a new row must use `A`, or `A` and `B`,
      // unless this line is changed too.
      const std::string names = variants.size() == 1 ? "\"A\"" : "\"A\", \"B\"";
      const std::string expected =
          "__HOLE0 #[doc(hidden)] struct __Visitor " + c.impl_generics + " " + c.where_clause +
          " { marker: _korvo::__private229::PhantomData<E " + c.ty_generics +
          ">, lifetime: _korvo::__private229::PhantomData<&" + c.de_lifetime +
          " ()>, } #[automatically_derived] impl " + c.impl_generics + " _korvo::de::Visitor<" +
          c.de_lifetime + "> for __Visitor " + c.de_ty_generics + " " + c.where_clause +
          " { type Value = E " + c.ty_generics +
          "; fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
          "_korvo::__private229::fmt::Result { "
          "_korvo::__private229::Formatter::write_str(__formatter, \"enum E\") } "
          "fn visit_enum<__A>(self, __data: __A) -> "
          "_korvo::__private229::Result<Self::Value, __A::Error> "
          "where __A: _korvo::de::EnumAccess<" +
          c.de_lifetime + ">, { " + external_match(arms) +
          " } } #[doc(hidden)] const VARIANTS: &'static [&'static str] = &[" + names +
          "]; _korvo::Deserializer::deserialize_enum(__deserializer, \"E\", VARIANTS, "
          "__Visitor { marker: _korvo::__private229::PhantomData::<E " +
          c.ty_generics + ">, lifetime: _korvo::__private229::PhantomData, },)";
      EXPECT_TRUE(SameSpliced(body.tokens, expected, holes)) << "  in: " << c.source;
      // The newtype reads keep the field types as written.
      EXPECT_TRUE(SameTokens(holes[1],
                             "_korvo::__private229::Result::map(_korvo::de::VariantAccess::"
                             "newtype_variant::<&" +
                                 std::string(c.de_lifetime == "'de" ? "'a" : "'static") +
                                 " str>(__variant), E::A)"));
    });
  }
}

// What one variant's arm reads, by style and attributes. `__HOLE0` is the
// body of the tuple or struct module where it takes over.
TEST(DeEnumExternally, VariantReaders) {
  struct Case {
    std::string source;
    std::string variant;
    std::string body;
    // Tells whether the fragment is expected to be a block or a bare expression. In this table,
    // the reads with a statement or an item before the final value are blocks, and the plain
    // newtype read is not.
    bool is_block;
  };
  // With a variant-level `deserialize_with`, the field count decides how the value is unpacked. No
  // field gives `()`, which is dropped. One field gives `(u8)`, which in Rust is plain `u8`, so it
  // is `__wrap.value` and not `__wrap.value.0`. Two fields give a real tuple, read as `.0` and
  // `.1` in field order. The field-level form differs in its closure parameter, `__wrapper`, and
  // wraps the field's own type.
  const Vec<Case> cases = {
      {"enum E { A }", "A",
       "_korvo::de::VariantAccess::unit_variant(__variant)?; _korvo::__private229::Ok(E::A)", true},
      {"enum E { B(Vec<u8>) }", "B",
       "_korvo::__private229::Result::map("
       "_korvo::de::VariantAccess::newtype_variant::<Vec<u8>>(__variant), E::B)",
       false},
      // A skipped newtype field: read as a unit, filled from its default, or
      // from the container default, or reported missing.
      {"enum E { B(#[korvo(skip_deserializing)] u8) }", "B",
       "_korvo::de::VariantAccess::unit_variant(__variant)?; "
       "_korvo::__private229::Ok(E::B(_korvo::__private229::Default::default()))",
       true},
      {"enum E { B(#[korvo(skip_deserializing, default = \"d\")] u8) }", "B",
       "_korvo::de::VariantAccess::unit_variant(__variant)?; _korvo::__private229::Ok(E::B(d()))",
       true},
      // The field's own deserialize_with goes through the field wrapper.
      {"enum E { B(#[korvo(deserialize_with = \"f\")] u8) }", "B",
       with_wrapper("u8") +
           " _korvo::__private229::Result::map(_korvo::de::VariantAccess::newtype_variant::<"
           "__DeserializeWith<'de>>(__variant), |__wrapper| E::B(__wrapper.value))",
       true},
      // A variant's deserialize_with reads the whole content as one value,
      // whatever the style.
      {"enum E { #[korvo(deserialize_with = \"f\")] A }", "A",
       with_wrapper("()") +
           " _korvo::__private229::Result::map(_korvo::de::VariantAccess::newtype_variant::<"
           "__DeserializeWith<'de>>(__variant), |__wrap| E::A)",
       true},
      {"enum E { #[korvo(deserialize_with = \"f\")] B(u8) }", "B",
       with_wrapper("(u8)") +
           " _korvo::__private229::Result::map(_korvo::de::VariantAccess::newtype_variant::<"
           "__DeserializeWith<'de>>(__variant), |__wrap| E::B(__wrap.value))",
       true},
      {"enum E { #[korvo(deserialize_with = \"f\")] C(u8, String) }", "C",
       with_wrapper("(u8, String)") +
           " _korvo::__private229::Result::map(_korvo::de::VariantAccess::newtype_variant::<"
           "__DeserializeWith<'de>>(__variant), |__wrap| E::C(__wrap.value.0, __wrap.value.1))",
       true},
      {"enum E { #[korvo(deserialize_with = \"f\")] D { x: u8, y: u8 } }", "D",
       with_wrapper("(u8, u8)") +
           " _korvo::__private229::Result::map(_korvo::de::VariantAccess::newtype_variant::<"
           "__DeserializeWith<'de>>(__variant), |__wrap| E::D { x: __wrap.value.0, y: "
           "__wrap.value.1 })",
       true},
      // Tuple and struct variants are the other modules' bodies, unchanged.
      {"enum E { C(u8, u8) }", "C", "__HOLE0", true},
      {"enum E { D { x: u8 } }", "D", "__HOLE0", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Variant& v = variant_named(variants, c.variant);
      Vec<TokenStream> holes;
      // The hole is filled by style alone, so the `C` and `D` rows with a `deserialize_with` fill
      // it as well. Their expected text names no hole, so the extra element has no effect there.
      if (v.style == internals::Style::Tuple) {
        holes.push_back(de::tuple::deserialize(params, v.fields, cont.attrs,
                                               de::TupleContext::externally_tagged_variant(v.ident))
                            .tokens);
      } else if (v.style == internals::Style::Struct) {
        holes.push_back(
            de::struct_::deserialize(params, v.fields, cont.attrs,
                                     de::StructContext::externally_tagged_variant(v.ident))
                .tokens);
      }
      const Fragment body =
          de::enum_externally::deserialize_externally_tagged_variant(params, v, cont.attrs);
      EXPECT_EQ(body.is_block(), c.is_block) << c.source;
      EXPECT_TRUE(SameSpliced(body.tokens, c.body, holes)) << "  in: " << c.source;
    });
  }
}

TEST(DeEnumExternally, Spans) {
  // The doc attribute on the field makes its first token `#`, different from the first token of
  // its type, `u8`. Without it both positions would be the same and the test could not tell which
  // one a token was given. The renames likewise separate a name's literal from the identifier it
  // replaces.
  std::unique_ptr<Parsed> p = parse(
      "#[korvo(rename = \"e\")] enum E { Vv(#[doc = \"d\"] u8), #[korvo(rename = \"w\")] W }");
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    const Fragment body = de::enum_externally::deserialize(params, variants, cont.attrs);
    // Only what this module writes; the variant identifier is another's.
    TokenStream own;
    // The identifier's tokens lead the body, so dropping as many top-level trees as it has leaves
    // what this module wrote. This has to happen before flattening, where the count would include
    // nested tokens.
    const size_t skip = variant_id(variants).size();
    for (size_t i = skip; i < body.tokens.size(); ++i) own.push(body.tokens[i]);
    const Vec<TokenTree> trees = flatten(own);
    // These record that the loop met what it was meant to check. Without them, output lacking the
    // read or the name would pass, since no branch would run.
    bool seen_read = false;
    bool seen_container_name = false;
    int seen_idents = 0;
    for (size_t i = 0; i < trees.size(); ++i) {
      const TokenTree& t = trees[i];
      if (t.is_ident("newtype_variant")) {
        // `_korvo::de::VariantAccess::newtype_variant::<u8>`: the whole path
        // at the field's first token, its type at its own.
        ASSERT_GE(i, 9u);
        ASSERT_GT(trees.size(), i + 7);
        for (size_t k = i - 9; k <= i + 5; ++k) {
          const std::string want = trees[k].is_ident("u8") ? "u8" : "#";
          EXPECT_EQ(p->text_at(trees[k].span()), want) << trees[k].to_string();
        }
        EXPECT_TRUE(trees[i + 7].is_ident("__variant"));
        EXPECT_TRUE(trees[i + 7].span().is_call_site());
        seen_read = true;
      } else if (t.is_literal() && t.text() == "\"e\"") {
        EXPECT_EQ(p->text_at(t.span()), "\"e\"");
        seen_container_name = true;
      } else if (t.is_literal() && t.text() == "\"w\"") {
        EXPECT_EQ(p->text_at(t.span()), "\"w\"");
      } else if (t.is_literal()) {
        // The expecting text and the variant names without a rename.
        if (t.text() == "\"Vv\"") {
          // The literal's text has quotes, but its position is that of the bare identifier in the
          // source, since no attribute supplied the name. For `W` the position is the string in
          // its `rename`, quotes included.
          EXPECT_EQ(p->text_at(t.span()), "Vv");
        } else {
          EXPECT_TRUE(t.span().is_call_site()) << t.text();
        }
      } else if (t.is_ident("Vv") || t.is_ident("W")) {
        EXPECT_EQ(p->text_at(t.span()), t.text());
        ++seen_idents;
      } else if (t.is_ident("__private229")) {
        EXPECT_TRUE(t.span().is_call_site());
      }
    }
    EXPECT_TRUE(seen_read);
    EXPECT_TRUE(seen_container_name);
    // One use for each variant, in `E::Vv` and `E::W`. The entries in `VARIANTS` are string
    // literals and do not count.
    EXPECT_EQ(seen_idents, 2);
  });
}

// -------------------------------------------------------------------------
// Internally tagged

// The whole body of `E` tagged "type" around the given arms; `__HOLE0` is
// the variant identifier.
std::string internal_body(std::string_view arms, std::string_view variants,
                          std::string_view expecting = "internally tagged enum E") {
  // The tag is read first and the remaining content is buffered. The second `let` then shadows
  // `__deserializer`, so the arms read from the buffer and not from the original input. It has to
  // precede the match for that reason. The tag is fixed as `type`, so a test using this builder
  // must pass that tag to the generator.
  return "__HOLE0 #[doc(hidden)] const VARIANTS: &'static [&'static str] = &[" +
         std::string(variants) +
         "]; let (__tag, __content) = _korvo::Deserializer::deserialize_any(__deserializer, "
         "_korvo::__private229::de::TaggedContentVisitor::<__Field>::new(\"type\", \"" +
         std::string(expecting) +
         "\"))?; let __deserializer = "
         "_korvo::__private229::de::ContentDeserializer::<__D::Error>::new(__content); "
         "match __tag { " +
         std::string(arms) + " }";
}

std::string unit_read(std::string_view variant, std::string_view value) {
  // Even a unit variant reads the remaining content, through a visitor whose result is discarded,
  // before the value is built. `variant` is pasted as a string and `value` as an expression. The
  // result is a statement and a tail expression, so a caller placing it in a match arm has to add
  // braces.
  return "_korvo::Deserializer::deserialize_any(__deserializer, "
         "_korvo::__private229::de::InternallyTaggedUnitVisitor::new(\"E\", \"" +
         std::string(variant) + "\"))?; _korvo::__private229::Ok(" + std::string(value) + ")";
}

TEST(DeEnumInternally, OneVariantOfEachStyle) {
  std::unique_ptr<Parsed> p = parse("#[korvo(tag = \"type\")] enum E { A, B(Inner), C { x: u8 } }");
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    // The tag is passed as an argument of its own and has to agree with the attribute in the
    // source, as this call does not take it from there.
    const Fragment body = de::enum_internally::deserialize(params, variants, cont.attrs, "type");
    EXPECT_TRUE(body.is_block());
    const TokenStream struct_body =
        de::struct_::deserialize(params, variants[2].fields, cont.attrs,
                                 de::StructContext::internally_tagged_variant(variants[2].ident))
            .tokens;
    EXPECT_TRUE(SameSpliced(
        body.tokens,
        internal_body("__Field::__field0 => { " + unit_read("A", "E::A") +
                          " } "
                          "__Field::__field1 => _korvo::__private229::Result::map("
                          "<Inner as _korvo::Deserialize>::deserialize(__deserializer), E::B), "
                          "__Field::__field2 => { __HOLE1 }",
                      "\"A\", \"B\", \"C\""),
        {variant_id(variants), struct_body}));
  });
}

TEST(DeEnumInternally, SkipsExpectingAndEmptyEnums) {
  struct Case {
    std::string source;
    std::string body;
  };
  // Skipping keeps positions here too: with `A` skipped, `B` is still `__field1`. Unlike the
  // external form, an enum with nothing to read gets no special expression. The tag is read as
  // usual and then matched with no arms.
  const Vec<Case> cases = {
      {"#[korvo(tag = \"type\")] enum E { #[korvo(skip_deserializing)] A, B }",
       internal_body("__Field::__field1 => { " + unit_read("B", "E::B") + " }", "\"B\"")},
      {"#[korvo(tag = \"type\")] enum E { #[korvo(skip_deserializing)] A }", internal_body("", "")},
      {"#[korvo(tag = \"type\", expecting = \"a shape\")] enum E {}",
       internal_body("", "", "a shape")},
      // The unit visitor gets the identifier as written, not its name.
      {"#[korvo(tag = \"type\", rename_all = \"snake_case\")] enum E { MyUnit }",
       internal_body("__Field::__field0 => { " + unit_read("MyUnit", "E::MyUnit") + " }",
                     "\"my_unit\"")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Fragment body = de::enum_internally::deserialize(params, variants, cont.attrs, "type");
      EXPECT_TRUE(SameSpliced(body.tokens, c.body, {variant_id(variants)})) << "  in: " << c.source;
    });
  }
}

TEST(DeEnumInternally, VariantReaders) {
  struct Case {
    std::string source;
    std::string variant;
    std::string body;
    // Checked separately because the tokens do not reveal it: the rows with a variant-level
    // `deserialize_with` are one expression and still count as a block, while the plain newtype
    // read, also one expression, does not.
    bool is_block;
  };
  // The content is already behind an ordinary deserializer, so `f` is called on it directly and no
  // `__DeserializeWith` type is generated. The closure parameter is therefore the value itself,
  // `E::B(__wrap)`, where the external form needs `__wrap.value`. For a field-level function, the
  // annotation `Result<u8, _>` ties the result to the field's type and leaves the error type to
  // inference.
  const Vec<Case> cases = {
      // The user's function reads the buffered content; its tuple is mapped
      // into the variant.
      {"#[korvo(tag = \"t\")] enum E { #[korvo(deserialize_with = \"f\")] A }", "A",
       "_korvo::__private229::Result::map(f(__deserializer), |__wrap: ()| E::A)", true},
      {"#[korvo(tag = \"t\")] enum E { #[korvo(deserialize_with = \"f\")] B(u8) }", "B",
       "_korvo::__private229::Result::map(f(__deserializer), |__wrap: (u8)| E::B(__wrap))", true},
      // A skipped newtype field: the unit road, built with the missing value.
      {"#[korvo(tag = \"t\")] enum E { B(#[korvo(skip_deserializing)] u8) }", "B",
       unit_read("B", "E::B(_korvo::__private229::Default::default())"), true},
      {"#[korvo(tag = \"t\")] enum E { B(#[korvo(skip_deserializing, default = \"d\")] u8) }", "B",
       unit_read("B", "E::B(d())"), true},
      // A newtype field's own deserialize_with binds the value first.
      {"#[korvo(tag = \"t\")] enum E { B(#[korvo(deserialize_with = \"f\")] u8) }", "B",
       "let __value: _korvo::__private229::Result<u8, _> = f(__deserializer); "
       "_korvo::__private229::Result::map(__value, E::B)",
       true},
      {"#[korvo(tag = \"t\")] enum E { B(Vec<u8>) }", "B",
       "_korvo::__private229::Result::map(<Vec<u8> as _korvo::Deserialize>::deserialize("
       "__deserializer), E::B)",
       false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      const Fragment body = de::enum_internally::deserialize_internally_tagged_variant(
          params, variant_named(variants, c.variant), cont.attrs);
      EXPECT_EQ(body.is_block(), c.is_block) << c.source;
      // No row has a struct variant, so nothing comes from another module and the text is compared
      // without holes.
      EXPECT_TRUE(SameTokens(body.tokens, c.body)) << "  in: " << c.source;
    });
  }
}

TEST(DeEnumInternally, Spans) {
  std::unique_ptr<Parsed> p =
      parse("#[korvo(tag = \"t\")] enum E { Uu, #[korvo(rename = \"n\")] N }");
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    const Fragment body = de::enum_internally::deserialize(params, variants, cont.attrs, "t");
    TokenStream own;
    // As in the external test, the leading trees that belong to the variant identifier are left
    // out.
    for (size_t i = variant_id(variants).size(); i < body.tokens.size(); ++i) {
      own.push(body.tokens[i]);
    }
    int idents = 0;
    int texts = 0;
    for (const TokenTree& t : flatten(own)) {
      if (t.is_ident("Uu") || t.is_ident("N")) {
        EXPECT_EQ(p->text_at(t.span()), t.text());
        ++idents;
      } else if (t.is_literal() && t.text() == "\"n\"") {
        EXPECT_EQ(p->text_at(t.span()), "\"n\"");
      } else if (t.is_literal() && t.text() == "\"Uu\"" && p->text_at(t.span()) == "Uu") {
        // The VARIANTS entry: the Name's span.
      } else if (t.is_literal()) {
        // The tag, the expecting text and the unit visitor's texts.
        EXPECT_TRUE(t.span().is_call_site()) << t.text();
        // `"Uu"` occurs twice in the output, in `VARIANTS` and as an argument of the unit visitor.
        // Only the position tells them apart, and the second one is counted here.
        ++texts;
      }
    }
    EXPECT_EQ(idents, 2);
    // The six are the tag, the expecting text, and two arguments, enum and variant, for each of
    // the two unit visitors: 1 + 1 + 2 * 2.
    EXPECT_GE(texts, 6);
  });
}

TEST(DeEnumInternally, TupleVariantIsUnreachable) {
  std::unique_ptr<Parsed> p = parse("enum E { V(u8, u16) }");
  ASSERT_TRUE(p);
  with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                       std::span<const Variant> variants) {
    // The reader is called directly, so the enum needs no tag attribute to reach this case.
    // Returning normally is reported as a failure, and the exact message is compared, so rewording
    // it means changing this test.
    try {
      de::enum_internally::deserialize_internally_tagged_variant(params, variants[0], cont.attrs);
      ADD_FAILURE() << "no panic";
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(),
                   "internal error: entered unreachable code: checked in korvo_derive_internals");
    }
  });
}

// The driver's body dispatch reaches these bodies for plain tagged enums.
TEST(DeEnumTagged, ReachedFromTheBodyDispatch) {
  // The internal source must use the tag `t`, because the direct call below passes that string
  // itself.
  for (const char* source : {"enum E { A, B(u8) }", "#[korvo(tag = \"t\")] enum E { A, B(u8) }"}) {
    std::unique_ptr<Parsed> p = parse(source);
    ASSERT_TRUE(p);
    with_de_enum(*p, [&](const Container& cont, const de::Parameters& params,
                         std::span<const Variant> variants) {
      // A kind other than `Internal` is taken to be external, which holds for these two sources. A
      // source with another tagging style needs a branch of its own.
      const Fragment direct =
          cont.attrs.tag().kind() == internals::attr::TagType::Kind::Internal
              ? de::enum_internally::deserialize(params, variants, cont.attrs, "t")
              : de::enum_externally::deserialize(params, variants, cont.attrs);
      // `deserialize_body` gets no variant list and has to pick the module from the container.
      // Equal tokens show that it picked the same one with the same arguments. Whether the two
      // fragments agree on being a block is not compared.
      EXPECT_TRUE(same_trees(de::deserialize_body(cont, params).tokens, direct.tokens)) << source;
    });
  }
}

}  // namespace
}  // namespace korvo
