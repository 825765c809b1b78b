/*
 * Runs the attribute checks on short item sources and compares the messages, in order, with the
 * expected texts and the piece of source each one points at. An empty message list means the item
 * is accepted. Most tables go through both derives and must give the same result; the transparent
 * checks depend on the side and also have tables of their own. Some tests look instead at the
 * container model passed to a callback, to see which field was marked, and one calls the member
 * formatter directly.
 */
#include "src/internals/check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vec.h"
#include "tests/cpp/item_test_util.h"
#include "tests/cpp/model_test_util.h"

namespace korvo::internals::check {
namespace {

using model_testing::describe;
using model_testing::expect_messages;
using model_testing::expect_road_messages;
using model_testing::MessageCase;
using model_testing::Road;
using model_testing::run_from_ast;
using model_testing::run_road;

// Cases whose messages are spanned by the whole item: "@item" stands for the
// source itself.
Vec<MessageCase> at_item(Vec<MessageCase> cases) {
  // The needle is the text whose span the message must have. Replacing the placeholder by the
  // case's own source demands a span from the first token to the last, leading attributes
  // included, without writing the source twice. Needles other than the exact placeholder stay as
  // they are, so one table can mix both kinds.
  for (MessageCase& c : cases)
    for (auto& want : c.messages)
      if (want.at.needle == "@item") want.at.needle = c.source;
  return cases;
}

// Runs one table under each derive. A case belongs here only if its messages do not depend on the
// side; otherwise one of the two runs fails and the case needs a table per derive.
void both_derives(const Vec<MessageCase>& cases) {
  expect_road_messages(Derive::Serialize, cases);
  expect_road_messages(Derive::Deserialize, cases);
}

// The number is the position of the first field with a default, not of the direct neighbour: in
// the first case below, D at position 3 is still told about field 0.
const char* const kPrevious0 =
    "field must have #[korvo(default)] because previous field 0 has #[korvo(default)]";

// Once a tuple struct field has a default, later fields without one are reported, each with its
// own message. In the first case A sets the position to 0, B is reported, C is passed over as
// skipped and D is reported. A default on the container lifts the rule. Named structs and enum
// variants are not subject to it. Although defaults matter for reading, the Serialize derive
// reports the same messages.
TEST(CheckTest, DefaultOnTuple) {
  both_derives({
      {"struct S(#[korvo(default)] A, B, #[korvo(skip)] C, D);",
       {{kPrevious0, {"B"}}, {kPrevious0, {"D"}}}},
      {"#[korvo(default)] struct S(#[korvo(default)] A, B, #[korvo(skip)] C, D);", {}},
      {"struct S(#[korvo(default)] A);", {}},
      {"struct S { #[korvo(default)] a: A, b: B }", {}},
      {"enum E { V(#[korvo(default)] A, B) }", {}},
      // Fields before the first default are fine; the message names its position and
      // stands at the whole type.
      {"struct S(A, #[korvo(default)] B, Vec<C>, #[korvo(default = \"f\")] D, E);",
       {{"field must have #[korvo(default)] because previous field 1 has #[korvo(default)]",
         {"Vec<C>"}},
        {"field must have #[korvo(default)] because previous field 1 has #[korvo(default)]",
         {"E"}}}},
      // A skipped field is passed over, though its default is implied.
      {"struct S(#[korvo(skip_deserializing)] A, B, #[korvo(default)] C, D);",
       {{"field must have #[korvo(default)] because previous field 2 has #[korvo(default)]",
         {"D"}}}},
      {"struct S(#[korvo(skip)] A, B);", {}},
  });
}

// Two things must meet for the message: the local type declares generic parameters, and the last
// segment of the remote path carries arguments. Type, lifetime and const parameters count alike,
// while an empty list as in Local<> counts as none. So Other<u8> is accepted for a type without
// parameters. The message stands at the string literal, quotes included, not at the item.
TEST(CheckTest, RemoteGeneric) {
  const char* message = "remove generic parameters from this path";
  both_derives({
      {"#[korvo(remote = \"Other<T>\")] struct Local<T> { t: T }", {{message, {"\"Other<T>\""}}}},
      {"#[korvo(remote = \"Other\")] struct Local<T> { t: T }", {}},
      {"#[korvo(remote = \"a::Other<'a>\")] struct Local<'a> { s: &'a str }",
       {{message, {"\"a::Other<'a>\""}}}},
      {"#[korvo(remote = \"Other<3>\")] struct Local<const N: usize>;",
       {{message, {"\"Other<3>\""}}}},
      {"#[korvo(remote = \"Other<u8>\")] struct Local { a: u8 }", {}},
      {"#[korvo(remote = \"Other<u8>\")] struct Local<> { a: u8 }", {}},
      // Only the last segment counts.
      {"#[korvo(remote = \"m<T>::Other\")] struct Local<T> { t: T }", {}},
      {"#[korvo(remote = \"Other<T>\")] enum Local<T> { A(T) }", {{message, {"\"Other<T>\""}}}},
  });
}

// Within an enum a getter is refused even when the enum is remote; in a struct it is allowed only
// together with remote. The first case has two getters but expects one message, so the check
// reports per item, not per field. That also explains why the message spans the whole item.
TEST(CheckTest, Getter) {
  both_derives(at_item({
      {"enum E { A { #[korvo(getter = \"g\")] a: u8, #[korvo(getter = \"h\")] b: u8 } }",
       {{"#[korvo(getter = \"...\")] is not allowed in an enum", {"@item"}}}},
      {"#[korvo(remote = \"R\")] enum E { A(#[korvo(getter = \"g\")] u8) }",
       {{"#[korvo(getter = \"...\")] is not allowed in an enum", {"@item"}}}},
      {"#[derive(Clone)] pub struct S { #[korvo(getter = \"g\")] a: u8 }",
       {{"#[korvo(getter = \"...\")] can only be used in structs that have #[korvo(remote = "
         "\"...\")]",
         {"@item"}}}},
      {"#[korvo(remote = \"R\")] struct S { #[korvo(getter = \"g\")] a: u8 }", {}},
  }));
}

// Flatten is refused on fields without names. The wording depends on the number of fields: a
// single one makes a newtype, more make a tuple, and skipped fields count too, as in S(A, B) with
// A skipped. Enum variants follow the same rule one by one, so A(X) and B(Y, Z) in one enum give
// one message of each kind, while the named field in C is accepted. The span takes in the field's
// attributes and visibility.
TEST(CheckTest, Flatten) {
  const char* tuple = "#[korvo(flatten)] cannot be used on tuple structs";
  const char* newtype = "#[korvo(flatten)] cannot be used on newtype structs";
  both_derives({
      {"struct S(#[korvo(flatten)] pub A, B);", {{tuple, {"#[korvo(flatten)] pub A"}}}},
      {"struct S(#[doc = \"x\"] #[korvo(flatten)] A);",
       {{newtype, {"#[doc = \"x\"] #[korvo(flatten)] A"}}}},
      {"struct S { #[korvo(flatten)] a: A }", {}},
      // Skipping does not excuse it.
      {"struct S(#[korvo(flatten, skip)] A, B);", {{tuple, {"#[korvo(flatten, skip)] A"}}}},
      {"enum E { A(#[korvo(flatten)] X), B(Y, #[korvo(flatten)] Z), C { #[korvo(flatten)] c: W "
       "} }",
       {{newtype, {"#[korvo(flatten)] X"}}, {tuple, {"#[korvo(flatten)] Z"}}}},
  });
}

// A field identifier may hold unit variants and, in last place only, a variant with one unnamed
// field. A variant identifier may hold unit variants alone. An ordinary enum is examined only for
// variants marked other.
TEST(CheckTest, Identifier) {
  const char* field_units = "#[korvo(field_identifier)] may only contain unit variants";
  const char* variant_units = "#[korvo(variant_identifier)] may only contain unit variants";
  const char* not_on_variant_id = "#[korvo(other)] may not be used on a variant identifier";
  const char* last = "#[korvo(other)] must be on the last variant";
  const char* unit = "#[korvo(other)] must be on a unit variant";
  const char* untagged = "#[korvo(other)] cannot appear on untagged enum";
  // Each variant gives at most one message, so the order of the tests within a variant shows.
  // B(u8) marked other in a variant identifier is told about other, not about its shape; A(u8)
  // marked other in an untagged enum is told about untagged, though it is neither last nor a unit.
  // Unit means no brackets at all: C() and B {} are refused. A bad variant does not end the walk,
  // as the case with three messages shows.
  both_derives({
      {"#[korvo(field_identifier)] enum F { A, B, Other(String) }", {}},
      {"#[korvo(field_identifier)] enum F { A, Other(String), B }",
       {{"`Other` must be the last variant", {"Other(String)"}}}},
      {"#[korvo(field_identifier)] enum F { A, r#Other(String), B }",
       {{"`r#Other` must be the last variant", {"r#Other(String)"}}}},
      {"#[korvo(field_identifier)] enum F { A(u8, u8) }", {{field_units, {"A(u8, u8)"}}}},
      {"#[korvo(field_identifier)] enum F { A(u8, u8), B { b: u8 }, C() }",
       {{field_units, {"A(u8, u8)"}}, {field_units, {"B { b: u8 }"}}, {field_units, {"C()"}}}},
      {"#[korvo(variant_identifier)] enum F { A, B(u8) }", {{variant_units, {"B(u8)"}}}},
      {"#[korvo(variant_identifier)] enum F { A, #[korvo(other)] B }",
       {{not_on_variant_id, {"#[korvo(other)] B"}}}},
      {"#[korvo(variant_identifier)] enum F { #[korvo(other)] B(u8) }",
       {{not_on_variant_id, {"#[korvo(other)] B(u8)"}}}},
      {"enum E { #[korvo(other)] A, B }", {{last, {"#[korvo(other)] A"}}}},
      {"enum E { A, #[korvo(other)] B }", {}},
      {"#[korvo(field_identifier)] enum F { #[korvo(other)] A, B }",
       {{last, {"#[korvo(other)] A"}}}},
      {"#[korvo(field_identifier)] enum F { A, #[korvo(other)] B }", {}},
      {"enum E { A, #[korvo(other)] B(u8) }", {{unit, {"#[korvo(other)] B(u8)"}}}},
      {"#[korvo(field_identifier)] enum F { #[korvo(other)] B {} }",
       {{unit, {"#[korvo(other)] B {}"}}}},
      {"#[korvo(untagged)] enum E { A, #[korvo(other)] B }", {{untagged, {"#[korvo(other)] B"}}}},
      {"#[korvo(untagged)] enum E { #[korvo(other)] A(u8), B }",
       {{untagged, {"#[korvo(other)] A(u8)"}}}},
      // The container's tagging counts, not the variant's own `untagged`.
      {"enum E { A, #[korvo(other, untagged)] B }", {}},
      // A field identifier is no untagged enum even when tagged so.
      {"#[korvo(field_identifier, untagged)] enum F { A, #[korvo(other)] B }", {}},
      // Without an identifier kind, fields are no concern of this check.
      {"enum E { A(u8, u8), B { b: u8 }, C(u8), D }", {}},
  });
}

// A variant with its own function for one side must not have skip flags for that side, on itself
// or on its fields. Writing with sets the functions for both sides, which is why the messages name
// serialize_with and deserialize_with and why a plain skip yields a message for each. Both derives
// report both sides.
TEST(CheckTest, VariantSkipAttrs) {
  // The variant texts are kept in variables because each serves twice: as part of the source and
  // as the needle, since the message spans the whole variant even when a field is at fault.
  const char* with_skip = "#[korvo(with = \"m\")] V(#[korvo(skip)] u8)";
  const char* both_skip = "#[korvo(with = \"m\", skip)] V(#[korvo(skip)] u8)";
  // The second field carries two flags and gets two messages, skip_serializing before
  // skip_serializing_if. Its raw name keeps the r# in the text.
  const char* named =
      "#[korvo(serialize_with = \"f\")] V { #[korvo(skip_serializing_if = \"p\")] a: u8, "
      "#[korvo(skip_serializing, skip_serializing_if = \"p\")] r#type: u8, c: u8 }";
  // Only the flag of the function's own side counts: field 0 skips serializing and is accepted, so
  // the sole message names field 1.
  const char* de_only =
      "#[korvo(deserialize_with = \"f\")] V(#[korvo(skip_serializing)] u8, "
      "#[korvo(skip_deserializing)] u8)";
  // With both_skip the order is serialize for the variant, serialize for field 0, then the same
  // pair for deserialize. The flags of one side are finished before the other side begins. A unit
  // variant is checked as well, as r#V shows, and a variant without any function may skip freely.
  both_derives({
      {std::string("enum E { ") + with_skip + " }",
       {{"variant `V` cannot have both #[korvo(serialize_with)] and a field #0 marked with "
         "#[korvo(skip_serializing)]",
         {with_skip}},
        {"variant `V` cannot have both #[korvo(deserialize_with)] and a field #0 marked with "
         "#[korvo(skip_deserializing)]",
         {with_skip}}}},
      // The variant's own flags, then its fields', per side.
      {std::string("enum E { A, ") + both_skip + " }",
       {{"variant `V` cannot have both #[korvo(serialize_with)] and #[korvo(skip_serializing)]",
         {both_skip}},
        {"variant `V` cannot have both #[korvo(serialize_with)] and a field #0 marked with "
         "#[korvo(skip_serializing)]",
         {both_skip}},
        {"variant `V` cannot have both #[korvo(deserialize_with)] and #[korvo(skip_deserializing)]",
         {both_skip}},
        {"variant `V` cannot have both #[korvo(deserialize_with)] and a field #0 marked with "
         "#[korvo(skip_deserializing)]",
         {both_skip}}}},
      {std::string("enum E { ") + named + " }",
       {{"variant `V` cannot have both #[korvo(serialize_with)] and a field `a` marked with "
         "#[korvo(skip_serializing_if)]",
         {named}},
        {"variant `V` cannot have both #[korvo(serialize_with)] and a field `r#type` marked with "
         "#[korvo(skip_serializing)]",
         {named}},
        {"variant `V` cannot have both #[korvo(serialize_with)] and a field `r#type` marked with "
         "#[korvo(skip_serializing_if)]",
         {named}}}},
      {std::string("enum E { ") + de_only + " }",
       {{"variant `V` cannot have both #[korvo(deserialize_with)] and a field #1 marked with "
         "#[korvo(skip_deserializing)]",
         {de_only}}}},
      {"enum E { #[korvo(deserialize_with = \"f\", skip_serializing)] V(#[korvo(skip_serializing)] "
       "u8) }",
       {}},
      {"enum E { #[korvo(skip)] V(#[korvo(skip)] u8) }", {}},
      {"enum r#E { #[korvo(serialize_with = \"f\", skip_serializing)] r#V }",
       {{"variant `r#V` cannot have both #[korvo(serialize_with)] and #[korvo(skip_serializing)]",
         {"#[korvo(serialize_with = \"f\", skip_serializing)] r#V"}}}},
  });
}

// With an internal tag, the fields of a struct variant are compared with the tag name. A field
// brings its serialize name, its deserialize name and its aliases, and a match in any of them is
// enough. Raw identifiers are compared without their r#, so r#type meets the tag "type", and
// letter case matters, so it does not meet "Type". Variants that are untagged or skipped on both
// sides are left out, as are structs and enums that also name a content key.
TEST(CheckTest, InternalTagFieldNameConflict) {
  const char* type = "variant field name `type` conflicts with internal tag";
  // The sides are those of the attributes, not of the derive being run. A field with
  // skip_deserializing and the serialize name "type" is therefore reported under Deserialize too.
  // When the variant has skip_serializing, a rename for both sides still collides through the
  // deserialize name, but a rename for serialize alone does not.
  both_derives(at_item({
      {"#[korvo(tag = \"type\")] enum E { A, B { #[korvo(rename = \"type\")] t: u8 } }",
       {{type, {"@item"}}}},
      {"#[korvo(tag = \"type\")] enum E { A, B { #[korvo(rename = \"type\", skip)] t: u8 } }", {}},
      {"#[korvo(tag = \"type\")] enum E { B { a: u8, #[korvo(alias = \"type\")] b: u8 } }",
       {{type, {"@item"}}}},
      {"#[korvo(tag = \"type\")] enum E { B { r#type: u8 } }", {{type, {"@item"}}}},
      {"#[korvo(tag = \"type\")] enum E { #[korvo(untagged)] B { r#type: u8 } }", {}},
      {"#[korvo(tag = \"type\")] enum E { #[korvo(skip)] B { r#type: u8 } }", {}},
      // Each side counts unless that side is skipped, on the field or on the variant.
      {"#[korvo(tag = \"type\")] enum E { B { #[korvo(skip_serializing, rename(serialize = "
       "\"type\"))] t: u8 } }",
       {}},
      {"#[korvo(tag = \"type\")] enum E { B { #[korvo(skip_deserializing, rename(serialize = "
       "\"type\"))] t: u8 } }",
       {{type, {"@item"}}}},
      {"#[korvo(tag = \"type\")] enum E { #[korvo(skip_serializing)] B { #[korvo(rename(serialize "
       "= \"type\"))] t: u8 } }",
       {}},
      {"#[korvo(tag = \"type\")] enum E { #[korvo(skip_serializing)] B { #[korvo(rename = "
       "\"type\")] t: u8 } }",
       {{type, {"@item"}}}},
      {"#[korvo(tag = \"type\")] enum E { #[korvo(skip_deserializing)] B { #[korvo(alias = "
       "\"type\")] t: u8 } }",
       {}},
      // Only struct variants share the map with the tag; at most one message.
      {"#[korvo(tag = \"type\")] enum E { A(u8), B { r#type: u8, #[korvo(rename = \"type\")] c: "
       "u8 }, C { r#type: u8 } }",
       {{type, {"@item"}}}},
      // Names are compared once the rename rules have made them final.
      {"#[korvo(tag = \"fieldName\", rename_all_fields = \"camelCase\")] enum E { B { field_name: "
       "u8 } }",
       {{"variant field name `fieldName` conflicts with internal tag", {"@item"}}}},
      {"#[korvo(tag = \"field_name\", rename_all_fields = \"camelCase\")] enum E { B { "
       "field_name: u8 } }",
       {}},
      {"#[korvo(tag = \"Type\")] enum E { B { r#type: u8 } }", {}},
      {"#[korvo(tag = \"type\")] struct S { r#type: u8 }", {}},
      {"#[korvo(tag = \"type\", content = \"c\")] enum E { B { r#type: u8 } }", {}},
  }));
}

// The two names are compared as plain strings. Two empty names are equal and conflict as well, and
// the enum needs no variants for that.
TEST(CheckTest, AdjacentTagConflict) {
  both_derives(at_item({
      {"#[korvo(tag = \"t\", content = \"t\")] enum E { A }",
       {{"enum tags `t` for type and content conflict with each other", {"@item"}}}},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { A }", {}},
      {"#[korvo(tag = \"\", content = \"\")] enum E {}",
       {{"enum tags `` for type and content conflict with each other", {"@item"}}}},
  }));
}

// These cases come out the same whichever side is derived. Fields of type PhantomData are not
// candidates, known by the last path segment with or without arguments, so the struct with two of
// them around a u8 has exactly one candidate. A conversion attribute does not stop the look at the
// shape: the empty enum with into gets both messages. The clash of from with try_from belongs to a
// later check and so comes last.
TEST(CheckTest, TransparentOnEitherSide) {
  both_derives(at_item({
      {"#[korvo(transparent)] enum E { A(u8) }",
       {{"#[korvo(transparent)] is not allowed on an enum", {"@item"}}}},
      {"#[korvo(transparent)] struct S;",
       {{"#[korvo(transparent)] is not allowed on a unit struct", {"@item"}}}},
      {"#[korvo(transparent)] struct W(u8, u16);",
       {{"#[korvo(transparent)] requires struct to have at most one transparent field",
         {"@item"}}}},
      {"#[korvo(transparent)] struct W(std::marker::PhantomData<T>, u8, PhantomData);", {}},
      // The conversions first, each on its own, then the shape.
      {"#[korvo(transparent, into = \"C\")] enum E {}",
       {{"#[korvo(transparent)] is not allowed with #[korvo(into = \"...\")]", {"@item"}},
        {"#[korvo(transparent)] is not allowed on an enum", {"@item"}}}},
      {"#[korvo(transparent, from = \"A\", try_from = \"B\", into = \"C\")] struct W(u8);",
       {{"#[korvo(transparent)] is not allowed with #[korvo(from = \"...\")]", {"@item"}},
        {"#[korvo(transparent)] is not allowed with #[korvo(try_from = \"...\")]", {"@item"}},
        {"#[korvo(transparent)] is not allowed with #[korvo(into = \"...\")]", {"@item"}},
        {"#[korvo(from = \"...\")] and #[korvo(try_from = \"...\")] conflict with each other",
         {"@item"}}}},
      {"#[korvo(transparent, try_from = \"B\")] struct W(u8, u8);",
       {{"#[korvo(transparent)] is not allowed with #[korvo(try_from = \"...\")]", {"@item"}},
        {"#[korvo(transparent)] requires struct to have at most one transparent field",
         {"@item"}}}},
  }));
}

// What counts as a candidate depends on the side. For Serialize a field drops out if it skips
// serializing; for Deserialize it drops out if it skips deserializing or has a default.
// PhantomData never counts. Exactly one candidate must remain, and the text for none differs by
// side because a default matters only for reading.
TEST(CheckTest, TransparentBySide) {
  const char* not_skipped = "#[korvo(transparent)] requires at least one field that is not skipped";
  const char* no_default =
      "#[korvo(transparent)] requires at least one field that is neither skipped nor has a "
      "default";
  const char* at_most_one =
      "#[korvo(transparent)] requires struct to have at most one transparent field";
  // A default does not help here: a and b are both written, which makes two candidates. Skipping
  // deserialization leaves a field in as well, while skipping serialization takes it out and
  // leaves b alone.
  expect_road_messages(
      Derive::Serialize,
      at_item({
          {"#[korvo(transparent)] struct W { #[korvo(skip)] a: u8, b: PhantomData<T> }",
           {{not_skipped, {"@item"}}}},
          {"#[korvo(transparent)] struct W();", {{not_skipped, {"@item"}}}},
          {"#[korvo(transparent)] struct W {}", {{not_skipped, {"@item"}}}},
          {"#[korvo(transparent)] struct W { a: u8, #[korvo(default)] b: u16 }",
           {{at_most_one, {"@item"}}}},
          {"#[korvo(transparent)] struct W { #[korvo(skip_deserializing)] a: u8, b: u16 }",
           {{at_most_one, {"@item"}}}},
          {"#[korvo(transparent)] struct W { #[korvo(skip_serializing)] a: u8, b: u16 }", {}},
      }));
  // The mirror image: the default on b leaves a as the one candidate, and a field that only skips
  // serializing still counts. In the tuple case one field has a default and the other is skipped,
  // so none remains.
  expect_road_messages(
      Derive::Deserialize,
      at_item({
          {"#[korvo(transparent)] struct W { #[korvo(skip)] a: u8, b: PhantomData<T> }",
           {{no_default, {"@item"}}}},
          {"#[korvo(transparent)] struct W();", {{no_default, {"@item"}}}},
          {"#[korvo(transparent)] struct W { a: u8, #[korvo(default)] b: u16 }", {}},
          {"#[korvo(transparent)] struct W { #[korvo(skip_deserializing)] a: u8, b: u16 }", {}},
          {"#[korvo(transparent)] struct W { #[korvo(skip_serializing)] a: u8, b: u16 }",
           {{at_most_one, {"@item"}}}},
          {"#[korvo(transparent)] struct W(#[korvo(default = \"f\")] u8, #[korvo(skip)] u8);",
           {{no_default, {"@item"}}}},
          // A container default leaves the fields' own defaults alone.
          {"#[korvo(transparent, default)] struct W { a: u8, #[korvo(skip)] b: u8 }", {}},
      }));
}

// The one field that stands for the container is marked, on the derived
// side only; none is marked when there are two.
TEST(CheckTest, TransparentMarksOneField) {
  // The model is the container as text: first the container, then one part per field after each
  // semicolon, ending in the field's flags.
  struct Case {
    std::string source;
    Derive derive;
    std::string model;
  };
  // For the three-field tuple, Serialize counts #1 and #2 and marks neither, while Deserialize
  // drops #1 and marks #2. Field #1 shows a default nobody wrote, because skip_deserializing
  // implies one. PhantomDataX must be marked: the type name is compared whole, not by its
  // beginning. Without the transparent attribute even a lone field stays unmarked.
  const Vec<Case> cases = {
      {"#[korvo(transparent)] struct W { a: u8, #[korvo(default)] b: u16 }", Derive::Deserialize,
       "W W/W [] Struct; a a/a [a] transparent; b b/b [b] default"},
      {"#[korvo(transparent)] struct W { a: u8, #[korvo(default)] b: u16 }", Derive::Serialize,
       "W W/W [] Struct; a a/a [a]; b b/b [b] default"},
      {"#[korvo(transparent)] struct W(PhantomData<u8>, #[korvo(skip_deserializing)] u8, u8);",
       Derive::Serialize, "W W/W [] Tuple; #0 0/0 [0]; #1 1/1 [1] default; #2 2/2 [2]"},
      {"#[korvo(transparent)] struct W(PhantomData<u8>, #[korvo(skip_deserializing)] u8, u8);",
       Derive::Deserialize,
       "W W/W [] Tuple; #0 0/0 [0]; #1 1/1 [1] default; #2 2/2 [2] transparent"},
      {"#[korvo(transparent)] struct W(PhantomData<u8>, u8);", Derive::Serialize,
       "W W/W [] Tuple; #0 0/0 [0]; #1 1/1 [1] transparent"},
      {"#[korvo(transparent)] struct W { a: PhantomDataX<u8> }", Derive::Serialize,
       "W W/W [] Struct; a a/a [a] transparent"},
      {"struct W { a: u8 }", Derive::Deserialize, "W W/W [] Struct; a a/a [a]"},
  };
  for (const Case& c : cases) {
    // Stays empty if the callback is never called, which then shows up as a mismatch.
    std::string model;
    run_from_ast(c.source, c.derive, [&](const Container& cont) { model = describe(cont); });
    EXPECT_EQ(model, c.model) << "in: " << c.source;
  }
}

// The field type sits in two nested invisible groups, written $[ ] in the test notation. If the
// check did not look through them, the struct would have two candidates and be refused, so success
// and the mark on field 1 together show that it does.
TEST(CheckTest, PhantomDataLookedThroughInvisibleGroups) {
  for (Derive derive : {Derive::Serialize, Derive::Deserialize}) {
    item_test::Source src("#[korvo(transparent)] struct W($[$[core::marker::PhantomData<T>]], T);");
    Result<ItemSyntax> item = parse_item(src.tokens);
    // Must come before the item is dereferenced below.
    ASSERT_TRUE(item) << item.error().text();
    // Starts as false so that an expansion that never reaches the callback fails the test too.
    bool second = false;
    Result<TokenStream> out = front::expand(*item, derive, [&](const Container& cont) {
      second = cont.data.as_struct()->fields[1].attrs.transparent();
      return TokenStream();
    });
    EXPECT_TRUE(out) << out.error().text();
    EXPECT_TRUE(second);
  }
}

// The two conversions into the type exclude each other without transparent being involved. The one
// out of it, into, goes with either.
TEST(CheckTest, FromAndTryFrom) {
  both_derives(at_item({
      {"#[korvo(from = \"A\", try_from = \"B\")] struct S;",
       {{"#[korvo(from = \"...\")] and #[korvo(try_from = \"...\")] conflict with each other",
         {"@item"}}}},
      {"#[korvo(from = \"A\", into = \"B\")] enum E {}", {}},
      {"#[korvo(try_from = \"A\", into = \"B\")] struct S(u8);", {}},
  }));
}

// Named members are put in backticks and keep r# if raw, which the third argument of ident
// selects. Positional members get # and their index, without backticks.
TEST(CheckTest, MemberMessage) {
  MemberSyntax named{SyntaxToken::ident("type", Span{}, true)};
  EXPECT_EQ(member_message(named), "`r#type`");
  MemberSyntax plain{SyntaxToken::ident("a")};
  EXPECT_EQ(member_message(plain), "`a`");
  MemberSyntax positional{MemberSyntax::Unnamed{12, Span{}}};
  EXPECT_EQ(member_message(positional), "#12");
}

// Every check runs to its end, in the fixed order, whatever came before.
TEST(CheckTest, ChecksRunInOrder) {
  // Breaks as many rules in one enum as it can. W is neither a unit variant nor the last one and
  // is told only about the unit rule, so that test comes before the one for the position. The
  // check for internal tags stays silent because a content key is present.
  const std::string enum_source =
      "#[korvo(remote = \"R<T>\", tag = \"t\", content = \"t\", transparent, from = \"A\", "
      "try_from = \"B\")] enum E<T> { V(#[korvo(flatten, getter = \"g\")] T, u8), "
      "#[korvo(other)] W(u8), #[korvo(with = \"m\")] X(#[korvo(skip)] u8) }";
  // The struct adds the rule on tuple defaults, which comes first of all. Its getter gives no
  // message because the type is remote.
  const std::string struct_source =
      "#[korvo(remote = \"R<T>\", transparent, from = \"A\", try_from = \"B\")] "
      "struct S<T>(#[korvo(default, flatten)] T, u8, #[korvo(getter = \"g\")] u8);";
  // One list serves both derives since the struct has too many candidates either way: three for
  // Serialize, and for Deserialize still the two u8 fields after the defaulted T drops out.
  for (Derive derive : {Derive::Serialize, Derive::Deserialize}) {
    // The number after "u8" picks the first or second occurrence in the source, as the needle
    // alone would not tell the two fields apart. A new check must have its message inserted at the
    // place where it runs.
    expect_road_messages(
        derive,
        at_item({
            {enum_source,
             {{"remove generic parameters from this path", {"\"R<T>\""}},
              {"#[korvo(getter = \"...\")] is not allowed in an enum", {"@item"}},
              {"#[korvo(flatten)] cannot be used on tuple structs",
               {"#[korvo(flatten, getter = \"g\")] T"}},
              {"#[korvo(other)] must be on a unit variant", {"#[korvo(other)] W(u8)"}},
              {"variant `X` cannot have both #[korvo(serialize_with)] and a field #0 marked with "
               "#[korvo(skip_serializing)]",
               {"#[korvo(with = \"m\")] X(#[korvo(skip)] u8)"}},
              {"variant `X` cannot have both #[korvo(deserialize_with)] and a field #0 marked with "
               "#[korvo(skip_deserializing)]",
               {"#[korvo(with = \"m\")] X(#[korvo(skip)] u8)"}},
              {"enum tags `t` for type and content conflict with each other", {"@item"}},
              {"#[korvo(transparent)] is not allowed with #[korvo(from = \"...\")]", {"@item"}},
              {"#[korvo(transparent)] is not allowed with #[korvo(try_from = \"...\")]", {"@item"}},
              {"#[korvo(transparent)] is not allowed on an enum", {"@item"}},
              {"#[korvo(from = \"...\")] and #[korvo(try_from = \"...\")] conflict with each other",
               {"@item"}}}},
            {struct_source,
             {{"field must have #[korvo(default)] because previous field 0 has #[korvo(default)]",
               {"u8", 1}},
              {"field must have #[korvo(default)] because previous field 0 has #[korvo(default)]",
               {"u8", 2}},
              {"remove generic parameters from this path", {"\"R<T>\""}},
              {"#[korvo(flatten)] cannot be used on tuple structs",
               {"#[korvo(default, flatten)] T"}},
              {"#[korvo(transparent)] is not allowed with #[korvo(from = \"...\")]", {"@item"}},
              {"#[korvo(transparent)] is not allowed with #[korvo(try_from = \"...\")]", {"@item"}},
              {"#[korvo(transparent)] requires struct to have at most one transparent field",
               {"@item"}},
              {"#[korvo(from = \"...\")] and #[korvo(try_from = \"...\")] conflict with each other",
               {"@item"}}}},
        }));
  }
}

}  // namespace
}  // namespace korvo::internals::check
