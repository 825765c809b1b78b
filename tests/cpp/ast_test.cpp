/*
 * Turns derive input written as source text into the container model and compares the result with
 * expectations, largely through tables of cases. The first tests check a one-line description of
 * the model, later ones its borrows, members and field iteration, and the last ones which messages
 * are recorded, where and in what order. run_road takes an item the full way to generation, while
 * run_from_ast serves where the model has to be seen although the item is faulty.
 */
#include "src/internals/ast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/internal_error.h"
#include "platform/vec.h"
#include "tests/cpp/item_test_util.h"
#include "tests/cpp/model_test_util.h"

namespace korvo::internals {
namespace {

using model_testing::describe;
using model_testing::expect_messages;
using model_testing::expect_road_messages;
using model_testing::MessageCase;
using model_testing::Road;
using model_testing::run_from_ast;
using model_testing::run_road;

// The model text gives the source name, the serialize/deserialize names and the accepted input
// names in brackets, then tagging, default and style where present. Members follow after
// semicolons, a variant's fields in braces. `f a/f [b,c,f]` is a field f written as `a` and read
// as `b`, `c` or `f`.
struct ModelCase {
  std::string source;
  std::string model;
};

void expect_models(Derive derive, const Vec<ModelCase>& cases) {
  for (const ModelCase& c : cases) {
    // Stays empty if the callback does not run, which then fails the comparison, as no expected
    // model is empty.
    std::string got;
    Road road = run_road(c.source, derive, [&](const Container& cont) { got = describe(cont); });
    if (!road.parsed) continue;
    EXPECT_FALSE(road.error) << "in: " << c.source << "\n  first: " << road.error->text();
    EXPECT_EQ(got, c.model) << "in: " << c.source;
  }
}

// ---------------------------------------------------------------------------
// The model of items that pass every check

TEST(InputModelTest, StylesAndMembers) {
  // Style follows the form of the declaration: one unnamed field is a Newtype even with a trailing
  // comma, while empty parentheses make a Tuple without members. Raw identifiers keep `r#` as the
  // source member but lose it in the names, as in `r#type type/type`.
  expect_models(
      Derive::Serialize,
      {
          {"struct S;", "S S/S [] Unit"},
          {"struct S();", "S S/S [] Tuple"},
          {"struct S(u8);", "S S/S [] Newtype; #0 0/0 [0]"},
          {"struct S(u8, u16);", "S S/S [] Tuple; #0 0/0 [0]; #1 1/1 [1]"},
          {"struct S(u8,);", "S S/S [] Newtype; #0 0/0 [0]"},
          {"struct S {}", "S S/S [] Struct"},
          {"pub struct S<T> where T: A { pub a: T, r#type: u8 }",
           "S S/S [] Struct; a a/a [a]; r#type type/type [type]"},
          // Positions count every field, skipped ones included.
          {"struct S(#[korvo(skip)] A, B);", "S S/S [] Tuple; #0 0/0 [0] default; #1 1/1 [1]"},
          {"enum E {}", "E E/E []"},
          {"enum E { U, T(), N(u8), P(u8, u8), S {}, B { x: u8 }, D = 3 }",
           "E E/E []; U(Unit) U/U [U]; T(Tuple) T/T [T]; N(Newtype) N/N [N] {#0 0/0 "
           "[0]}; P(Tuple) P/P [P] {#0 0/0 [0]; #1 1/1 [1]}; S(Struct) S/S [S]; "
           "B(Struct) B/B [B] {x x/x [x]}; D(Unit) D/D [D]"},
          {"enum r#E { r#A(u8), B { r#a: u8 } }",
           "r#E E/E []; r#A(Newtype) A/A [A] {#0 0/0 [0]}; B(Struct) B/B [B] {r#a a/a "
           "[a]}"},
      });
}

TEST(InputModelTest, NamesAndRenameRules) {
  // The deserialize name is sorted in among the aliases: `c`, `b` and the name `f` give `[b,c,f]`.
  // In SecondOne, `field_two` becomes FIELD_TWO for serializing through rename_all_fields, but
  // fieldTwo for deserializing, where the variant has its own camelCase rule. Positions such as
  // `1` have no letters and come out of a rule unchanged.
  expect_models(
      Derive::Serialize,
      {
          {"#[korvo(rename = \"x\")] struct S { #[korvo(rename(serialize = \"a\"), alias = \"c\", "
           "alias = \"b\")] f: u8 }",
           "S x/x [] Struct; f a/f [b,c,f]"},
          // rename_all renames a struct's fields; a given side stays.
          {"#[korvo(rename_all = \"camelCase\")] struct S { first_name: u8, "
           "#[korvo(rename(deserialize "
           "= \"Y\"))] last_name: u8 }",
           "S S/S [] Struct; first_name firstName/firstName [firstName]; last_name lastName/Y [Y]"},
          {"#[korvo(rename_all(deserialize = \"SCREAMING-KEBAB-CASE\"))] struct S(u8, u8);",
           "S S/S [] Tuple; #0 0/0 [0]; #1 1/1 [1]"},
          // On an enum it renames the variants, never their fields.
          {"#[korvo(rename_all = \"snake_case\")] enum E { FirstOne { a_b: u8 }, #[korvo(rename = "
           "\"z\")] Second }",
           "E E/E []; FirstOne(Struct) first_one/first_one [first_one] {a_b a_b/a_b [a_b]}; "
           "Second(Unit) z/z [z]"},
          // rename_all_fields renames every variant's fields unless the variant has its own
          // rule on that side; a variant's own rule leaves its own name alone.
          {"#[korvo(rename_all = \"snake_case\", rename_all_fields = \"UPPERCASE\")] enum E { "
           "FirstOne { field_one: u8 }, #[korvo(rename_all(deserialize = \"camelCase\"))] "
           "SecondOne { field_two: u8 }, Third(#[korvo(rename = \"t\")] u8, u8) }",
           "E E/E []; FirstOne(Struct) first_one/first_one [first_one] {field_one "
           "FIELD_ONE/FIELD_ONE [FIELD_ONE]}; SecondOne(Struct) second_one/second_one [second_one] "
           "{field_two FIELD_TWO/fieldTwo [fieldTwo]}; Third(Tuple) third/third [third] {#0 t/t "
           "[t]; #1 1/1 [1]}"},
          {"#[korvo(rename_all_fields(serialize = \"kebab-case\"))] enum E { #[korvo(rename_all = "
           "\"PascalCase\")] A { x_y: u8 }, B { x_y: u8 } }",
           "E E/E []; A(Struct) A/A [A] {x_y XY/XY [XY]}; B(Struct) B/B [B] {x_y x-y/x_y [x_y]}"},
      });
}

TEST(InputModelTest, ContainerKinds) {
  // External tagging is the unmarked case, so a plain enum shows nothing between its brackets and
  // its variants; the other kinds print a word there. A struct with a tag shows both the tag and
  // its style.
  expect_models(
      Derive::Deserialize,
      {
          {"#[korvo(tag = \"t\")] enum E { A { x: u8 } }",
           "E E/E [] internal(t); A(Struct) A/A [A] {x x/x [x]}"},
          {"#[korvo(tag = \"t\")] struct S { x: u8 }", "S S/S [] internal(t) Struct; x x/x [x]"},
          {"#[korvo(tag = \"t\", content = \"c\")] enum E { A(u8, u8) }",
           "E E/E [] adjacent(t,c); A(Tuple) A/A [A] {#0 0/0 [0]; #1 1/1 [1]}"},
          {"#[korvo(untagged)] enum E { A }", "E E/E [] untagged; A(Unit) A/A [A]"},
          {"#[korvo(field_identifier)] enum F { A, B, Other(String) }",
           "F F/F [] field_identifier; A(Unit) A/A [A]; B(Unit) B/B [B]; Other(Newtype) "
           "Other/Other [Other] {#0 0/0 [0]}"},
          {"#[korvo(variant_identifier)] enum F { A }",
           "F F/F [] variant_identifier; A(Unit) A/A [A]"},
      });
}

TEST(InputModelTest, Defaults) {
  // A container default appears before the style, a field default at the end of its member. An
  // explicit path wins over the default that skipping implies, so `b` shows `default=g`.
  expect_models(
      Derive::Deserialize,
      {
          {"#[korvo(default)] struct S { a: u8 }", "S S/S [] default Struct; a a/a [a]"},
          {"#[korvo(default = \"m::f\")] struct S(u8);",
           "S S/S [] default=m::f Newtype; #0 0/0 [0]"},
          // A skipped field gets the type's default, unless the container has one.
          {"struct S { #[korvo(skip)] a: u8, #[korvo(skip_deserializing, default = \"g\")] b: u8, "
           "#[korvo(default)] c: u8 }",
           "S S/S [] Struct; a a/a [a] default; b b/b [b] default=g; c c/c [c] default"},
          {"#[korvo(default)] struct S { #[korvo(skip)] a: u8 }",
           "S S/S [] default Struct; a a/a [a]"},
          // The same for the fields of variants.
          {"enum E { V(#[korvo(skip_deserializing)] u8, u8) }",
           "E E/E []; V(Tuple) V/V [V] {#0 0/0 [0] default; #1 1/1 [1]}"},
      });
}

// Copies and borrows of the item, in the form the expansions read them.
TEST(InputModelTest, BorrowsAndCopiesOfTheItem) {
  // Names handed over inside invisible groups are copied without them.
  item_test::Source src("struct $[S]<'a, T> { $[a]: T, #[korvo(skip)] b: &'a str }");
  // The item is parsed and held here rather than by a helper, since its addresses are compared
  // with those in the container below.
  Result<ItemSyntax> item = parse_item(src.tokens);
  ASSERT_TRUE(item) << item.error().text();
  // Proves that the groups left marks on the parsed name; without this the empty marks expected
  // below would show nothing.
  ASSERT_FALSE(item->ident.marks.empty());
  int seen = 0;
  Result<TokenStream> out = front::expand(*item, Derive::Serialize, [&](const Container& cont) {
    ++seen;
    // Equal addresses show that the container borrows from the item, so the item must outlive it.
    EXPECT_EQ(&cont.syntax, &*item);
    EXPECT_EQ(&cont.generics, &item->generics);
    EXPECT_EQ(cont.ident.tree.span(), item->ident.span());
    EXPECT_TRUE(cont.ident.marks.empty());
    const auto& fields = cont.data.as_struct()->fields;
    const auto& syntax = get<ItemSyntax::Struct>(item->data).fields.fields.elements;
    // ASSERT macros return void and cannot be used in a lambda that returns a TokenStream, so the
    // size is only expected, the loop bound guards both lists, and a missing name is stepped over.
    // The skipped `b` still counts.
    EXPECT_EQ(fields.size(), 2u);
    for (size_t i = 0; i < fields.size() && i < syntax.size(); ++i) {
      EXPECT_EQ(&fields[i].syntax, &syntax[i]);
      EXPECT_EQ(&fields[i].ty, &syntax[i].ty);
      const SyntaxToken* member = fields[i].member.ident();
      EXPECT_TRUE(member);
      if (!member) continue;
      EXPECT_EQ(member->span(), syntax[i].ident->span());
      EXPECT_TRUE(member->marks.empty());
    }
    return TokenStream();
  });
  EXPECT_TRUE(out);
  // Without this count a callback that did not run would let the test pass.
  EXPECT_EQ(seen, 1);
}

TEST(InputModelTest, MembersOfPositionalAndRawFields) {
  Road road = run_road("enum E { V(u8, #[korvo(skip)] u8, u8), W { r#type: u8 } }",
                       Derive::Serialize, [](const Container& cont) {
                         const auto& variants = cont.data.as_enum()->variants;
                         // This lambda returns void, so ASSERT works, but it leaves only the
                         // lambda; the test goes on with the checks after run_road.
                         ASSERT_EQ(variants.size(), 2u);
                         const auto& v = variants[0];
                         ASSERT_EQ(v.fields.size(), 3u);
                         // The skipped middle field keeps index 1, so the last one is 2 and still
                         // matches its place in the source type. An index is no source token and
                         // carries the call-site span.
                         for (uint32_t i = 0; i < 3; ++i) {
                           const MemberSyntax::Unnamed* u = v.fields[i].member.unnamed();
                           ASSERT_TRUE(u);
                           EXPECT_EQ(u->index, i);
                           EXPECT_TRUE(u->span.is_call_site());
                         }
                         const SyntaxToken* raw = variants[1].fields[0].member.ident();
                         ASSERT_TRUE(raw);
                         EXPECT_TRUE(raw->tree.raw());
                         EXPECT_EQ(raw->text(), "type");
                       });
  ASSERT_TRUE(road.parsed);
  EXPECT_EQ(road.generated, 1);
}

TEST(InputModelTest, PositionsPastU32AreInternalErrors) {
  // The largest position that still fits, 4294967295; index_u32 must return it unchanged and
  // reject the next.
  constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(ast::index_u32(0), 0u);
  EXPECT_EQ(ast::index_u32(kMax), std::numeric_limits<uint32_t>::max());
  // Where size_t has 32 bits, kMax + 1 wraps to 0, which is a valid position, so the throw can be
  // tested only with a wider size_t.
  if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
    EXPECT_THROW(ast::index_u32(kMax + 1), InternalError);
  }
}

// ---------------------------------------------------------------------------
// Data::all_fields and Data::has_getter

std::string all_field_names(const Data& data) {
  std::string out;
  for (const Field& field : data.all_fields())
    out += field.attrs.name().serialize_name().value + " ";
  return out;
}

// The iterator has to step over variants without fields wherever they stand. In `A, B { x, y },
// C(), D(u8), E` it passes A, yields x and y, passes C, yields `0` and must then equal end
// although E is left.
TEST(InputModelTest, AllFieldsInOrder) {
  struct Case {
    std::string source;
    std::string fields;
  };
  const Vec<Case> cases = {
      {"struct S;", ""},
      {"struct S { a: u8, b: u8 }", "a b "},
      {"struct S(u8, u8);", "0 1 "},
      {"enum E {}", ""},
      {"enum E { A, B }", ""},
      // Variants without fields before, between and after others.
      {"enum E { A, B { x: u8, y: u8 }, C(), D(u8), E }", "x y 0 "},
      {"enum E { A(u8, u8), B { z: u8 } }", "0 1 z "},
  };
  for (const Case& c : cases) {
    // A marker that no case expects: several cases want an empty string, which an untouched empty
    // `got` would match.
    std::string got = "<not built>";
    Road road = run_road(c.source, Derive::Serialize, [&](const Container& cont) {
      got = all_field_names(cont.data);
      // Post-increment walks the same way.
      std::string again;
      AllFields all = cont.data.all_fields();
      for (auto it = all.begin(); it != all.end(); it++)
        again += it->attrs.name().serialize_name().value + " ";
      EXPECT_EQ(again, got);
      EXPECT_FALSE(cont.data.has_getter());
    });
    EXPECT_EQ(got, c.fields) << "in: " << c.source;
  }
}

TEST(InputModelTest, HasGetterLooksAtEveryField) {
  struct Case {
    std::string source;
    bool has_getter;
  };
  const Vec<Case> cases = {
      {"#[korvo(remote = \"R\")] struct S { a: u8, #[korvo(getter = \"R::b\")] b: u8 }", true},
      {"#[korvo(remote = \"R\")] struct S(#[korvo(getter = \"R::a\")] u8);", true},
      {"#[korvo(remote = \"R\")] struct S { a: u8 }", false},
      // Enums with a getter are rejected by the checks, but the model says so.
      {"enum E { A, B(u8), C { #[korvo(getter = \"g\")] c: u8 } }", true},
      {"enum E { A, B(u8), C { c: u8 } }", false},
  };
  for (const Case& c : cases) {
    // Empty until the callback runs, so it differs from both true and false if the model was not
    // built.
    Optional<bool> got;
    run_from_ast(c.source, Derive::Serialize,
                 [&](const Container& cont) { got = cont.data.has_getter(); });
    EXPECT_EQ(got, Optional<bool>(c.has_getter)) << "in: " << c.source;
  }
}

// ---------------------------------------------------------------------------
// Messages of the model itself and the order of all messages

const char* const kUntaggedLast =
    "all variants with the #[korvo(untagged)] attribute must be placed at the end of the enum";
const char* const kUnion = "Korvo does not support derive for unions";

// An untagged variant is reported if a tagged one follows it anywhere later. With A and B
// untagged, C tagged and D untagged, A and B each get a message, while D has only the end after it
// and gets none. An empty message list means that the item must pass.
TEST(InputModelTest, UntaggedVariantsStandLast) {
  expect_road_messages(
      Derive::Serialize,
      {
          {"enum E { #[korvo(untagged)] A, B, #[korvo(untagged)] C }", {{kUntaggedLast, {"A"}}}},
          {"enum E { #[korvo(untagged)] A, #[korvo(untagged)] B, C, #[korvo(untagged)] D }",
           {{kUntaggedLast, {"A"}}, {kUntaggedLast, {"B"}}}},
          // At the name, not the whole variant; raw names as written.
          {"enum E { #[korvo(untagged)] r#A(u8), B { x: u8 } }", {{kUntaggedLast, {"r#A"}}}},
          {"enum E { #[korvo(untagged)] A, #[korvo(untagged)] B }", {}},
          {"enum E { A, B, #[korvo(untagged)] C, #[korvo(untagged)] D }", {}},
          {"enum E { #[korvo(untagged)] A }", {}},
          {"enum E { A }", {}},
      });
}

TEST(InputModelTest, Unions) {
  const char* with_key = "#[korvo(bogus)] union U { a: u8 }";
  const char* with_shape = "#[korvo(field_identifier)] union U { a: u8 }";
  for (Derive derive : {Derive::Serialize, Derive::Deserialize}) {
    expect_road_messages(
        derive,
        {
            {"union U { a: u8 }", {{kUnion, {"union U { a: u8 }"}}}},
            // The container attributes come first, then the union message over the whole
            // item, attributes included.
            {with_key,
             {{"unknown korvo container attribute `bogus`", {"bogus"}}, {kUnion, {with_key}}}},
            {with_shape,
             {{"#[korvo(field_identifier)] can only be used on an enum", {"union"}},
              {kUnion, {with_shape}}}},
            // The fields of a union are never read.
            {"union U { #[korvo(bogus)] a: u8, #[korvo(borrow)] b: u8 }",
             {{kUnion, {"union U { #[korvo(bogus)] a: u8, #[korvo(borrow)] b: u8 }"}}}},
        });
  }
}

TEST(InputModelTest, RecordingOrder) {
  // Container attributes; per variant its attributes, then its fields'; then
  // the untagged positions; then the checks.
  const char* source =
      "#[korvo(bogus_c)] #[korvo(transparent)] enum E { #[korvo(untagged)] A, "
      "#[korvo(bogus_v1)] B(#[korvo(bogus_f1)] u8, #[korvo(bogus_f2)] u8), "
      "#[korvo(bogus_v2)] D { #[korvo(bogus_f3)] x: u8 }, "
      "#[korvo(other)] F(u8) }";
  // The unknown `bogus_c` ends only its own attribute, so `transparent` in the next one is still
  // read and then rejected by the checks. A is reported after the messages of the fields, as its
  // place can be judged only once the later variants are known.
  Road road = run_road(source, Derive::Serialize);
  ASSERT_TRUE(road.parsed);
  expect_messages(*road.parsed, road.error,
                  {
                      {"unknown korvo container attribute `bogus_c`", {"bogus_c"}},
                      {"unknown korvo variant attribute `bogus_v1`", {"bogus_v1"}},
                      {"unknown korvo field attribute `bogus_f1`", {"bogus_f1"}},
                      {"unknown korvo field attribute `bogus_f2`", {"bogus_f2"}},
                      {"unknown korvo variant attribute `bogus_v2`", {"bogus_v2"}},
                      {"unknown korvo field attribute `bogus_f3`", {"bogus_f3"}},
                      {kUntaggedLast, {"A"}},
                      {"#[korvo(other)] must be on a unit variant", {"#[korvo(other)] F(u8)"}},
                      {"#[korvo(transparent)] is not allowed on an enum", {source}},
                  });
  // Recorded messages stop the item before generation.
  EXPECT_EQ(road.generated, 0);
}

// A model with problems is still whole, so the checks saw every part of it.
TEST(InputModelTest, ModelIsBuiltDespiteProblems) {
  std::string model;
  Road road =
      run_from_ast("#[korvo(bogus)] struct S(#[korvo(bogus)] u8, #[korvo(default)] u8);",
                   Derive::Deserialize, [&](const Container& cont) { model = describe(cont); });
  ASSERT_TRUE(road.parsed);
  // The container key and the first field's key give one message each, yet both fields are present
  // and the second keeps the `default` from its own attribute.
  EXPECT_EQ(model, "S S/S [] Tuple; #0 0/0 [0]; #1 1/1 [1] default");
  ASSERT_TRUE(road.error);
  EXPECT_EQ(road.error->messages().size(), 2u);
}

}  // namespace
}  // namespace korvo::internals
