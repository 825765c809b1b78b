/*
 * Checks how attributes on enum variants are read into records and which messages they cause. Each
 * test writes a Rust enum as text; read() lexes and parses it, then passes its variants in turn to
 * Variant::from_ast under one context, so that the messages of a whole enum arrive as a single
 * error. The message tests are tables of source, wanted text and the source range the message must
 * cover. The record tests compare getters, with paths and predicates printed as normalized tokens.
 * Renaming by rules is a separate step after reading, so the name tests look at the aliases on
 * both sides of it.
 */
#include "src/internals/attr_variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/internals/attr.h"
#include "src/internals/ctxt.h"
#include "tests/cpp/attr_test_util.h"

namespace korvo::internals::attr {
namespace {

using attr_testing::covered;
using attr_testing::expect_messages;
using attr_testing::kAbsent;
using attr_testing::list_of;
using attr_testing::normalized;
using attr_testing::parse_source;
using attr_testing::ParsedItem;
using attr_testing::printed;
using attr_testing::printed_list;
using attr_testing::printed_opt;
using attr_testing::rule_message;
using attr_testing::texts;
using attr_testing::Want;

// The result of read(). The shared case runner is a template that reaches for `parsed` and `error`
// by name, so those two names must stay as they are.
struct Read {
  // Null when the text does not lex or parse. The test failure is recorded by then, and the case
  // runner skips the record.
  std::unique_ptr<ParsedItem> parsed;
  // One record per variant, in source order. Stays empty when the source gives no enum, which is
  // why the record tests assert a size of 1 before they index.
  Vec<Variant> variants;
  // No value means that nothing was recorded; expect_messages then compares an empty list with the
  // wanted one.
  Optional<SpannedError> error;
};

// Reads every variant of the enum in `source`, in order.
Read read(const std::string& source) {
  Read r;
  r.parsed = parse_source(source);
  if (!r.parsed) return r;
  // `e` points into the item that r.parsed owns, so the item has to stay in place while the
  // variants are read.
  const auto* e = get_if<ItemSyntax::Enum>(&r.parsed->item.data);
  if (!e) {
    // A struct in a table is a mistake in the test itself, so it fails here. `parsed` is still set
    // at this point, so a message case is compared all the same, with no messages on the reader's
    // side.
    ADD_FAILURE() << "no enum: " << source;
    return r;
  }
  // A single context spans all variants. With one context per variant, the messages of `A`, `B`
  // and `C` in one enum could not come back as one ordered list.
  with_ctxt([&](Ctxt& cx) {
    // A variant whose attributes were rejected is pushed like the others: Names expects a full
    // record from `rename = 5`, for example.
    for (const VariantSyntax& v : e->variants.elements)
      r.variants.push_back(Variant::from_ast(cx, v));
    // Has to follow the loop, since it takes the messages of all variants. The move gives the
    // context up, so nothing may be recorded on `cx` after it.
    r.error = std::move(cx).check();
  });
  return r;
}

// Fixes the reader to read(), so that a table holds only sources and messages. An empty message
// list asserts that reading recorded nothing.
void run_message_cases(const Vec<attr_testing::MessageCase>& cases) {
  attr_testing::run_message_cases(read, cases);
}

// Compared as a whole text, so it must match the reader's wording to the letter.
const char* kNewtypeOnly = "#[korvo(borrow)] may only be used on newtype variants";

// ---------------------------------------------------------------------------
// Messages, key by key

TEST(VariantAttrTest, WalkAndUnknownKeys) {
  // A position's number counts whole-word matches over the entire source. In `#[korvo(foo::bar,
  // skip)] #[korvo(skip, skip)]` the first `skip` is not reached, because the unknown key ends its
  // attribute. The second sets both skip flags and the third repeats them, hence {"skip", 3}. As
  // `skip` fills two flags, one repeat gives two messages, the serializing one first. Raw and
  // qualified spellings such as `r#skip` and `korvo::skip` are different keys and must be shown in
  // the message as written.
  run_message_cases({
      {"enum E { #[korvo()] #[serde(bogus)] #[doc = \"x\"] A }", {}},
      {"enum E { #[korvo] A }", {{"*", {"*"}}}},
      // The unknown key ends its attribute; the next one is read.
      {"enum E { #[korvo(foo::bar, skip)] #[korvo(skip, skip)] A }",
       {{"unknown korvo variant attribute `foo::bar`", {"foo::bar"}},
        {"duplicate korvo attribute `skip_serializing`", {"skip", 3}},
        {"duplicate korvo attribute `skip_deserializing`", {"skip", 3}}}},
      {"enum E { #[korvo(r#skip)] A }", {{"unknown korvo variant attribute `r#skip`", {"r#skip"}}}},
      {"enum E { #[korvo(korvo::skip)] A }",
       {{"unknown korvo variant attribute `korvo::skip`", {"korvo::skip"}}}},
      // Keys of the container and of fields are unknown on a variant.
      {"enum E { #[korvo(tag = \"t\")] A }", {{"unknown korvo variant attribute `tag`", {"tag"}}}},
      {"enum E { #[korvo(default)] A }",
       {{"unknown korvo variant attribute `default`", {"default"}}}},
      {"enum E { #[korvo(flatten)] A(u8) }",
       {{"unknown korvo variant attribute `flatten`", {"flatten"}}}},
      {"enum E { #[korvo(getter = \"g\")] A(u8) }",
       {{"unknown korvo variant attribute `getter`", {"getter"}}}},
      {"enum E { #[korvo(skip_serializing_if = \"f\")] A(u8) }",
       {{"unknown korvo variant attribute `skip_serializing_if`", {"skip_serializing_if"}}}},
      {"enum E { #[korvo(rename_all_fields = \"camelCase\")] A {} }",
       {{"unknown korvo variant attribute `rename_all_fields`", {"rename_all_fields"}}}},
      // A syntax error of the walk ends the attribute, the next is read.
      {"enum E { #[korvo(rename = \"a\" \"b\", skip)] #[korvo(bogus)] A }",
       {{"*", {"*"}}, {"unknown korvo variant attribute `bogus`", {"bogus"}}}},
      {"enum E { #[korvo(other = 1)] #[korvo(other)] A }",
       {{"*", {"*"}}, {"duplicate korvo attribute `other`", {"other", 2}}}},
      // Messages come variant by variant.
      {"enum E { #[korvo(x)] A, #[korvo(untagged, untagged)] B, #[korvo(y)] C }",
       {{"unknown korvo variant attribute `x`", {"x"}},
        {"duplicate korvo attribute `untagged`", {"untagged", 2}},
        {"unknown korvo variant attribute `y`", {"y"}}}},
  });
}

// The message names the slot that is already filled and stands at the key that tried to fill it
// again. The two can differ: `skip_serializing, skip` reports `skip_serializing` but points at
// `skip`, and a repeated `serialize` inside `rename(...)` is reported as `rename`.
TEST(VariantAttrTest, Duplicates) {
  // The number of messages is the number of slots that clash, not of keys. `with` followed by
  // `deserialize_with` clashes in one slot, two `with` keys in both. Likewise `rename_all =
  // "camelCase"` fills both sides, and a later `rename_all(deserialize = ...)` meets only one of
  // them, so one message is due.
  run_message_cases({
      {"enum E { #[korvo(skip, skip_deserializing)] A }",
       {{"duplicate korvo attribute `skip_deserializing`", {"skip_deserializing"}}}},
      {"enum E { #[korvo(skip_serializing, skip)] A }",
       {{"duplicate korvo attribute `skip_serializing`", {"skip"}}}},
      {"enum E { #[korvo(rename = \"a\", rename = \"b\")] A }",
       {{"duplicate korvo attribute `rename`", {"rename", 2}}}},
      {"enum E { #[korvo(rename(serialize = \"a\", serialize = \"b\"))] A }",
       {{"duplicate korvo attribute `rename`", {"serialize", 2}}}},
      // Deserialize names and aliases are never duplicates.
      {"enum E { #[korvo(rename(deserialize = \"a\"), rename(deserialize = \"b\"))] A }", {}},
      {"enum E { #[korvo(rename(deserialize = \"a\", deserialize = \"b\"), alias = \"a\")] A }",
       {}},
      // `with` fills both function slots with its own key.
      {"enum E { #[korvo(with = \"m\", deserialize_with = \"n\")] A }",
       {{"duplicate korvo attribute `deserialize_with`", {"deserialize_with"}}}},
      {"enum E { #[korvo(serialize_with = \"n\", with = \"m\")] A }",
       {{"duplicate korvo attribute `serialize_with`", {"with"}}}},
      {"enum E { #[korvo(with = \"m\")] #[korvo(with = \"n\")] A }",
       {{"duplicate korvo attribute `serialize_with`", {"with", 2}},
        {"duplicate korvo attribute `deserialize_with`", {"with", 2}}}},
      // A failing bound still gives both sides a list.
      {"enum E { #[korvo(bound = \"T Clone\", bound = \"\")] A }",
       {{"*", {"\"T Clone\""}},
        {"duplicate korvo attribute `bound`", {"bound", 2}},
        {"duplicate korvo attribute `bound`", {"bound", 2}}}},
      {"enum E { #[korvo(rename_all = \"camelCase\", rename_all(deserialize = \"snake_case\"))] A "
       "}",
       {{"duplicate korvo attribute `rename_all`", {"rename_all", 2}}}},
      {"enum E { #[korvo(borrow, borrow = \"'a\")] A(&'a str) }",
       {{"duplicate korvo attribute `borrow`", {"borrow", 2}}}},
  });
}

// A value of the wrong type does not stop the walk. In `rename = 5, skip, skip` the message for
// `5` comes first, and the two duplicates after it prove that the keys behind the bad value were
// still read.
TEST(VariantAttrTest, Values) {
  // A suffixed literal costs one message for the suffix. A key that needs a path, such as `with`,
  // then fails on the same literal and adds a second message, while `alias` needs no path and
  // stays at one. Both sides of `rename_all(...)` are checked on their own, so two bad words give
  // two messages in written order.
  run_message_cases({
      {"enum E { #[korvo(rename = 5, skip, skip)] A }",
       {{"expected korvo rename attribute to be a string: `rename = \"...\"`", {"5"}},
        {"duplicate korvo attribute `skip_serializing`", {"skip", 2}},
        {"duplicate korvo attribute `skip_deserializing`", {"skip", 2}}}},
      {"enum E { #[korvo(rename(deserialize = 5))] A }",
       {{"expected korvo rename attribute to be a string: `deserialize = \"...\"`", {"5"}}}},
      {"enum E { #[korvo(alias = b\"a\")] A }",
       {{"expected korvo alias attribute to be a string: `alias = \"...\"`", {"b\"a\""}}}},
      {"enum E { #[korvo(with = 5, other, other)] A }",
       {{"expected korvo with attribute to be a string: `with = \"...\"`", {"5"}},
        {"duplicate korvo attribute `other`", {"other", 2}}}},
      {"enum E { #[korvo(serialize_with = \"a b\")] A }",
       {{"failed to parse path: \"a b\"", {"\"a b\""}}}},
      {"enum E { #[korvo(deserialize_with = \"Vec<u8>::d\")] A }",
       {{"failed to parse path: \"Vec<u8>::d\"", {"\"Vec<u8>::d\""}}}},
      {"enum E { #[korvo(with = \"m\"x)] A }",
       {{"unexpected suffix `x` on string literal", {"\"m\"x"}},
        {"failed to parse path: \"m\"", {"\"m\"x"}}}},
      {"enum E { #[korvo(alias = \"a\"s)] A }",
       {{"unexpected suffix `s` on string literal", {"\"a\"s"}}}},
      // Syntax errors of a value end the attribute.
      {"enum E { #[korvo(alias, skip)] A }", {{"*", {"*"}}}},
      {"enum E { #[korvo(rename(), skip)] A }", {{"*", {"*"}}}},
      {"enum E { #[korvo(bound(x = \"\"), skip)] A }",
       {{"malformed bound attribute, expected `bound(serialize = ..., deserialize = ...)`",
         {"x"}}}},
      {"enum E { #[korvo(rename_all = \"bad\")] A }", {{rule_message("bad"), {"\"bad\""}}}},
      {"enum E { #[korvo(rename_all(serialize = \"bad\", deserialize = \"worse\"))] A }",
       {{rule_message("bad"), {"\"bad\""}}, {rule_message("worse"), {"\"worse\""}}}},
      {"enum E { #[korvo(rename_all(deserialize = \"Camel\"))] A }",
       {{rule_message("Camel"), {"\"Camel\""}}}},
  });
}

// A newtype variant has exactly one unnamed field. The failing shapes are therefore two fields, a
// named field, empty parentheses and a unit variant, with or without a discriminant.
TEST(VariantAttrTest, BorrowNeedsANewtypeVariant) {
  // The wanted position is the variant's full text used as a needle, which also proves that the
  // comma and the `W` after it lie outside the message. When both the lifetimes and the shape are
  // wrong, two messages are due, lifetimes first. On a proper newtype variant a bad value gives
  // just its own message.
  run_message_cases({
      {"enum E { #[korvo(borrow)] V(&'a str) }", {}},
      {"enum E { #[korvo(borrow = \"'a + 'b\")] V(X<'a, 'b>) }", {}},
      // The message covers the whole variant, attributes included.
      {"enum E { #[doc = \"d\"] #[korvo(borrow)] V(&'a str, &'a str), W }",
       {{kNewtypeOnly, {"#[doc = \"d\"] #[korvo(borrow)] V(&'a str, &'a str)"}}}},
      {"enum E { #[korvo(borrow)] V { x: &'a str } }",
       {{kNewtypeOnly, {"#[korvo(borrow)] V { x: &'a str }"}}}},
      {"enum E { #[korvo(borrow)] V() }", {{kNewtypeOnly, {"#[korvo(borrow)] V()"}}}},
      {"enum E { #[korvo(borrow)] V = 3 }", {{kNewtypeOnly, {"#[korvo(borrow)] V = 3"}}}},
      // The lifetimes are read first, whatever the shape.
      {"enum E { #[korvo(borrow = \"\")] V }",
       {{"at least one lifetime must be borrowed", {"\"\""}},
        {kNewtypeOnly, {"#[korvo(borrow = \"\")] V"}}}},
      {"enum E { #[korvo(borrow = \"'a + 'a\")] V(&'a str) }",
       {{"duplicate borrowed lifetime `'a`", {"\"'a + 'a\""}}}},
      {"enum E { #[korvo(borrow = \"a\")] V(&'a str) }",
       {{"failed to parse borrowed lifetimes: \"a\"", {"\"a\""}}}},
      {"enum E { #[korvo(borrow = 1)] V(&'a str) }",
       {{"expected korvo borrow attribute to be a string: `borrow = \"...\"`", {"1"}}}},
      // Bare `borrow` reads nothing after the key.
      {"enum E { #[korvo(borrow(x))] V(&'a str) }", {{"*", {"*"}}}},
  });
}

// ---------------------------------------------------------------------------
// The record

TEST(VariantAttrTest, Names) {
  // One variant as written, the rules applied to it after reading, and the state expected around
  // that step.
  struct Case {
    std::string variant;
    // The serialize rule comes first: {SnakeCase, KebabCase} turns `SomeVariant` into
    // `some_variant` for serializing and `some-variant` for deserializing.
    RenameAllRules rules;
    std::string ser, de;
    // True when an attribute set that side. Rules change only a side that is not given, so
    // `rename(serialize = "x")` stays `x` under UpperCase while the other side becomes
    // `SOME-VARIANT`.
    bool ser_given, de_given;
    // Sorted, because texts() walks a std::set: `B`, `m`, `z`, although `m` is written first.
    // Before the rules the set holds only names from attributes; the variant's own name joins it
    // when the rules are applied.
    Vec<std::string> aliases_before, aliases_after;
  };
  // Even with no rule `r#match` is named `match`, so dropping the raw prefix does not depend on
  // renaming.
  const RenameAllRules none{};
  const Vec<Case> cases = {
      {"A", none, "A", "A", false, false, {}, {"A"}},
      {"r#match", none, "match", "match", false, false, {}, {"match"}},
      {"SomeVariant",
       {RenameRule::SnakeCase, RenameRule::KebabCase},
       "some_variant",
       "some-variant",
       false,
       false,
       {},
       {"some-variant"}},
      // A given side stays as written.
      {"#[korvo(rename(serialize = \"x\"))] SomeVariant",
       {RenameRule::UpperCase, RenameRule::ScreamingKebabCase},
       "x",
       "SOME-VARIANT",
       true,
       false,
       {},
       {"SOME-VARIANT"}},
      {"#[korvo(rename = \"m\", alias = \"z\", alias = \"B\")] Variant",
       {RenameRule::SnakeCase, RenameRule::SnakeCase},
       "m",
       "m",
       true,
       true,
       {"B", "m", "z"},
       {"B", "m", "z"}},
      // Every deserialize value is an alias; the first is the name.
      {"#[korvo(rename(deserialize = \"a\"), rename(deserialize = \"b\"))] A",
       none,
       "A",
       "a",
       false,
       true,
       {"a", "b"},
       {"a", "b"}},
      {"#[korvo(rename(deserialize = \"b\", deserialize = \"a\"))] A",
       none,
       "A",
       "b",
       false,
       true,
       {"a", "b"},
       {"a", "b"}},
      // The repeated serialize name is rejected; both texts still count as
      // deserialize names.
      {"#[korvo(rename = \"a\", rename = \"b\")] A",
       none,
       "a",
       "a",
       true,
       true,
       {"a", "b"},
       {"a", "b"}},
      {"#[korvo(rename(serialize = \"a\", serialize = \"b\"))] A",
       none,
       "A",
       "A",
       false,
       false,
       {},
       {"A"}},
      // A value that is not a string gives neither side.
      {"#[korvo(rename = 5)] A", none, "A", "A", false, false, {}, {"A"}},
      {"#[korvo(alias = \"x\")] OneTwo",
       {RenameRule::None, RenameRule::CamelCase},
       "OneTwo",
       "oneTwo",
       false,
       false,
       {"x"},
       {"oneTwo", "x"}},
      // The variant's own rename_all does not rename the variant.
      {"#[korvo(rename_all = \"lowercase\")] OneTwo",
       none,
       "OneTwo",
       "OneTwo",
       false,
       false,
       {},
       {"OneTwo"}},
  };
  for (const Case& c : cases) {
    const std::string source = "enum E { " + c.variant + " }";
    SCOPED_TRACE(source);
    // The error is not looked at here, since some cases are rejected on purpose and it is the
    // record left behind that counts.
    Read r = read(source);
    ASSERT_EQ(r.variants.size(), 1u);
    // Not const, as rename_by_rules() changes the record in place.
    Variant& v = r.variants[0];
    // Must be read before the next call, which adds the deserialize name to this same set.
    EXPECT_EQ(texts(v.aliases()), c.aliases_before);
    v.rename_by_rules(c.rules);
    EXPECT_EQ(v.name().serialize_name().value, c.ser);
    EXPECT_EQ(v.name().deserialize_name().value, c.de);
    EXPECT_EQ(v.name().serialize_given(), c.ser_given);
    EXPECT_EQ(v.name().deserialize_given(), c.de_given);
    EXPECT_EQ(texts(v.aliases()), c.aliases_after);
    // Compares addresses, not contents: aliases() has to hand out the set inside the name, so that
    // both getters show what the rules add.
    EXPECT_EQ(&v.aliases(), &v.name().deserialize_aliases());
  }
}

TEST(VariantAttrTest, FlagsFunctionsBoundsAndRules) {
  // The member defaults describe a variant without attributes, so a case states only what its
  // attribute changes. Designated initializers have to follow the order of these members.
  struct Case {
    std::string variant;
    bool skip_ser = false, skip_de = false, other = false, untagged = false;
    std::string ser_with = kAbsent, de_with = kAbsent;
    // An absent list differs from an empty one. `bound(deserialize = 5)` is rejected yet leaves
    // `[]` on its side, while the serialize side, which was not written, stays absent.
    std::string ser_bound = kAbsent, de_bound = kAbsent;
    // Serialize side first; a side without a rule is RenameRule::None.
    RenameAllRules rename_all{};
  };
  // `with = "my::m"` fills two slots by adding one segment for each: `my::m::serialize` and
  // `my::m::deserialize`. If one slot is taken, the free one is still filled: after
  // `deserialize_with = "n"`, a `with = "m"` sets `m::serialize` and leaves `n` alone.
  const Vec<Case> cases = {
      {.variant = "A"},
      {.variant = "#[korvo(skip)] A", .skip_ser = true, .skip_de = true},
      {.variant = "#[korvo(skip_serializing)] A", .skip_ser = true},
      {.variant = "#[korvo(skip_deserializing, other)] A", .skip_de = true, .other = true},
      {.variant = "#[korvo(untagged)] A(u8)", .untagged = true},
      {.variant = "#[korvo(with = \"my::m\")] A(u8)",
       .ser_with = normalized("my::m::serialize"),
       .de_with = normalized("my::m::deserialize")},
      {.variant = "#[korvo(with = \"<T as Tr>::m\")] A(u8)",
       .ser_with = normalized("<T as Tr>::m::serialize"),
       .de_with = normalized("<T as Tr>::m::deserialize")},
      {.variant = "#[korvo(with = \"::m::<T>\")] A(u8)",
       .ser_with = normalized("::m::<T>::serialize"),
       .de_with = normalized("::m::<T>::deserialize")},
      {.variant = "#[korvo(serialize_with = \"s\", deserialize_with = \"Vec::<u8>::d\")] A(u8)",
       .ser_with = normalized("s"),
       .de_with = normalized("Vec::<u8>::d")},
      // The first `with` stands against a later `serialize_with`.
      {.variant = "#[korvo(with = \"m\", serialize_with = \"n\")] A(u8)",
       .ser_with = normalized("m::serialize"),
       .de_with = normalized("m::deserialize")},
      {.variant = "#[korvo(deserialize_with = \"n\", with = \"m\")] A(u8)",
       .ser_with = normalized("m::serialize"),
       .de_with = normalized("n")},
      {.variant = "#[korvo(serialize_with = \"\")] A(u8)"},
      {.variant = "#[korvo(bound(serialize = \"T: A + 'a, 'a: 'b\"))] A(T)",
       .ser_bound = list_of({"T: A + 'a", "'a: 'b"})},
      {.variant = "#[korvo(bound = \"\")] A", .ser_bound = list_of({}), .de_bound = list_of({})},
      {.variant = "#[korvo(bound(deserialize = 5))] A", .de_bound = list_of({})},
      {.variant = "#[korvo(bound = \"T: X,\")] A(T)",
       .ser_bound = list_of({"T: X"}),
       .de_bound = list_of({"T: X"})},
      {.variant = "#[korvo(rename_all = \"camelCase\")] A {}",
       .rename_all = {RenameRule::CamelCase, RenameRule::CamelCase}},
      {.variant = "#[korvo(rename_all(deserialize = \"snake_case\"))] A {}",
       .rename_all = {RenameRule::None, RenameRule::SnakeCase}},
      // In the `=` form a bad word sets neither side.
      {.variant = "#[korvo(rename_all = \"bad\")] A {}"},
      {.variant = "#[korvo(rename_all(serialize = \"bad\", deserialize = \"UPPERCASE\"))] A {}",
       .rename_all = {RenameRule::None, RenameRule::UpperCase}},
  };
  for (const Case& c : cases) {
    const std::string source = "enum E { " + c.variant + " }";
    SCOPED_TRACE(source);
    Read r = read(source);
    ASSERT_EQ(r.variants.size(), 1u);
    const Variant& v = r.variants[0];
    EXPECT_EQ(v.skip_serializing(), c.skip_ser);
    EXPECT_EQ(v.skip_deserializing(), c.skip_de);
    EXPECT_EQ(v.other(), c.other);
    EXPECT_EQ(v.untagged(), c.untagged);
    // The getters return pointers, and null prints as kAbsent, so an unset function is compared
    // like any other text.
    EXPECT_EQ(printed_opt(v.serialize_with()), c.ser_with);
    EXPECT_EQ(printed_opt(v.deserialize_with()), c.de_with);
    EXPECT_EQ(printed_list(v.ser_bound()), c.ser_bound);
    EXPECT_EQ(printed_list(v.de_bound()), c.de_bound);
    EXPECT_EQ(v.rename_all_rules(), c.rename_all);
  }
}

// Checks which piece of source each stored value points at. A name from an attribute covers its
// literal with the quotes, and one from the variant covers the identifier with its `r#`.
TEST(VariantAttrTest, Spans) {
  Read r = read(
      "enum E { #[korvo(rename(serialize = \"s\"), alias = \"b\", alias = \"b\", with = "
      "\"p::q\")] r#Var }");
  ASSERT_EQ(r.variants.size(), 1u);
  // Repeating an alias is allowed, so the two `"b"` must leave no message.
  EXPECT_FALSE(r.error.has_value());
  Variant& v = r.variants[0];
  const ParsedItem& p = *r.parsed;
  EXPECT_EQ(covered(p, tokens_of(v.name().serialize_name())), "\"s\"");
  EXPECT_EQ(covered(p, tokens_of(v.name().deserialize_name())), "r#Var");
  // The first of two equal aliases keeps its span.
  ASSERT_EQ(v.aliases().size(), 1u);
  // The quotes belong to the needle, and 1 asks for the first literal; a set that replaced equal
  // names would show the second.
  auto first_b = attr_testing::locate(p.source, {"\"b\"", 1});
  ASSERT_TRUE(first_b);
  EXPECT_EQ(p.map.range(v.aliases().begin()->span), *first_b);
  // The added segment stands at the literal, like the path it extends.
  TokenStream ser_with = tokens_of(*v.serialize_with());
  // Each `::` is two tokens, so three names and two separators make 3 + 4 = 7.
  ASSERT_EQ(ser_with.size(), 7u);  // p : : q : : serialize
  EXPECT_EQ(ser_with.back().text(), "serialize");
  EXPECT_EQ(covered(p, ser_with), "\"p::q\"");
  // covered() uses only the end of the last token, so the added segment is checked by itself to
  // prove that it also begins at the literal.
  EXPECT_EQ(p.map.range(ser_with.back().span()), *attr_testing::locate(p.source, {"\"p::q\""}));
  // After the rules, the added alias is the (unchanged) deserialize name with
  // its span.
  v.rename_by_rules({RenameRule::LowerCase, RenameRule::LowerCase});
  // Only the text changes, from `Var` to `var`; the span still leads to `r#Var`.
  EXPECT_EQ(v.name().deserialize_name().value, "var");
  EXPECT_EQ(covered(p, tokens_of(v.name().deserialize_name())), "r#Var");
  EXPECT_EQ(texts(v.aliases()), (Vec<std::string>{"b", "var"}));
}

}  // namespace
}  // namespace korvo::internals::attr
