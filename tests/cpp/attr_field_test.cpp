/*
 * Parses small Rust items, reads the korvo attributes of their fields and compares the outcome
 * with tables of expected messages and values. Source text goes through parse_source and read_item
 * into a Read, which keeps the parsed item, the Field records and the combined error together. The
 * message tests look at the error, while the record tests look mainly at the fields, even where
 * the source also gives a message. The later tests go below that path: they pass types holding
 * invisible groups, or tokens built by hand, to the type tests and lifetime collectors, up to
 * nesting those collectors refuse.
 */
#include "src/internals/attr_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/internal_error.h"
#include "platform/lexer.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/internals/attr.h"
#include "src/internals/attr_variant.h"
#include "src/internals/ctxt.h"
#include "src/private.h"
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
using attr_testing::texts;
using attr_testing::Want;

// Outcome of reading one item. When the source does not parse, the fields stay empty and no error
// is set, so tests check the number of fields before indexing.
struct Read {
  // Owns the syntax tree, source and span map, so a test can still look up spans after read has
  // returned. It stays null when read_item is called on an item parsed elsewhere.
  std::unique_ptr<ParsedItem> parsed;
  // Every field of the item, struct fields or the fields of each variant in
  // order.
  Vec<Field> fields;
  // Holds what the context collected for the container, the variants and the fields together; it
  // is empty when nothing was reported.
  Optional<SpannedError> error;
};

// Reads the item the way the input model does: the container first, then
// each variant followed by its fields.
void read_item(const ItemSyntax& item, Read& r) {
  // The error has to be taken inside this callback, because the context exists only as its
  // argument. The results leave through r, which the callback captures by reference.
  with_ctxt([&](Ctxt& cx) {
    // The container comes before any field because its default changes what a field gets: under a
    // container default, a skipped field without a default of its own keeps kind None instead of
    // Default.
    const Container container = Container::from_ast(cx, item);
    // Made once and handed to each field, where it becomes a segment of the paths korvo makes
    // itself, such as the one to borrow_cow_str.
    const TokenTree private_ident = private_::ident();
    // The index restarts at 0 for each list, so unnamed fields count from 0 within their own
    // variant. A null variant marks the fields of a struct, which have no variant attributes to
    // inherit.
    auto read_fields = [&](const FieldListSyntax& list, const Variant* variant) {
      for (size_t i = 0; i < list.fields.size(); ++i)
        r.fields.push_back(Field::from_ast(cx, i, list.fields.elements[i], variant,
                                           container.default_(), private_ident));
    };
    // An item that is neither a struct nor an enum adds no fields, yet its container attributes
    // have been read and their messages are still collected below.
    if (const auto* s = get_if<ItemSyntax::Struct>(&item.data)) {
      read_fields(s->fields, nullptr);
    } else if (const auto* e = get_if<ItemSyntax::Enum>(&item.data)) {
      for (const VariantSyntax& v : e->variants.elements) {
        // The variant is read before its fields for two reasons: its messages must come first, and
        // a borrow on it is passed on to its field through the pointer.
        const Variant variant = Variant::from_ast(cx, v);
        read_fields(v.fields, &variant);
      }
    }
    // Taken once after the whole walk, so one error carries the messages of the container,
    // variants and fields in reading order. The move gives the context up, so nothing may be read
    // through it afterwards.
    r.error = std::move(cx).check();
  });
}

Read read(const std::string& source) {
  Read r;
  // The parsed item is stored in the result before it is read. Moving the Read later moves only
  // the pointer, so the item itself stays at the same address.
  r.parsed = parse_source(source);
  if (r.parsed) read_item(r.parsed->item, r);
  return r;
}

// Fixes read as the reader for the shared runner, so a case holds just the source and its expected
// messages, each with the source text it points at.
void run_message_cases(const Vec<attr_testing::MessageCase>& cases) {
  attr_testing::run_message_cases(read, cases);
}

// ---------------------------------------------------------------------------
// Messages, key by key

TEST(FieldAttrTest, WalkAndUnknownKeys) {
  // A number beside a place picks the occurrence of that text, so flatten with 2 is the second
  // one. An unknown key ends its attribute: in bogus, skip followed by a second skip, the first
  // skip is not read and no duplicate is reported. A known key counts as seen even when what
  // follows it is wrong, which is why flatten = 1 makes the later flatten a duplicate.
  run_message_cases({
      {"struct S { #[korvo()] #[serde(x)] #[doc = \"d\"] a: u8 }", {}},
      {"struct S { #[korvo = \"x\"] a: u8 }", {{"*", {"*"}}}},
      {"struct S { #[korvo(bogus, skip)] #[korvo(skip)] a: u8 }",
       {{"unknown korvo field attribute `bogus`", {"bogus"}}}},
      {"struct S(#[korvo(a::b = \"c\")] u8);",
       {{"unknown korvo field attribute `a::b`", {"a::b"}}}},
      // Keys of the container and of variants are unknown on a field.
      {"struct S { #[korvo(other)] a: u8 }",
       {{"unknown korvo field attribute `other`", {"other"}}}},
      {"struct S { #[korvo(untagged)] a: u8 }",
       {{"unknown korvo field attribute `untagged`", {"untagged"}}}},
      {"struct S { #[korvo(rename_all = \"camelCase\")] a: u8 }",
       {{"unknown korvo field attribute `rename_all`", {"rename_all"}}}},
      {"struct S { #[korvo(transparent)] a: u8 }",
       {{"unknown korvo field attribute `transparent`", {"transparent"}}}},
      {"struct S { #[korvo(flatten = 1)] #[korvo(flatten)] a: u8 }",
       {{"*", {"*"}}, {"duplicate korvo attribute `flatten`", {"flatten", 2}}}},
      // Field by field, in order, through the variants of an enum.
      {"enum E { A { #[korvo(x)] a: u8 }, B(#[korvo(y)] u8, #[korvo(z)] u8) }",
       {{"unknown korvo field attribute `x`", {"x"}},
        {"unknown korvo field attribute `y`", {"y"}},
        {"unknown korvo field attribute `z`", {"z"}}}},
  });
}

// Duplicates are found per slot, not per key. The key skip fills skip_serializing and
// skip_deserializing, and with fills serialize_with and deserialize_with, so the message names the
// slot while its place is the key that came second. Reading goes on after a duplicate: getter,
// getter, flatten, flatten gives two messages. Repeated deserialize names are no duplicates, since
// the later ones become aliases.
TEST(FieldAttrTest, Duplicates) {
  run_message_cases({
      {"struct S { #[korvo(skip, skip_serializing)] a: u8 }",
       {{"duplicate korvo attribute `skip_serializing`", {"skip_serializing"}}}},
      {"struct S { #[korvo(skip_deserializing, skip)] a: u8 }",
       {{"duplicate korvo attribute `skip_deserializing`", {"skip"}}}},
      {"struct S { #[korvo(rename(serialize = \"a\"), rename(serialize = \"b\"))] a: u8 }",
       {{"duplicate korvo attribute `rename`", {"rename", 2}}}},
      {"struct S { #[korvo(rename(deserialize = \"a\", deserialize = \"b\"), alias = \"a\")] a: "
       "u8 }",
       {}},
      {"struct S { #[korvo(default, default = \"f\")] a: u8 }",
       {{"duplicate korvo attribute `default`", {"default", 2}}}},
      {"struct S { #[korvo(with = \"m\", serialize_with = \"n\")] a: u8 }",
       {{"duplicate korvo attribute `serialize_with`", {"serialize_with"}}}},
      {"struct S { #[korvo(deserialize_with = \"n\")] #[korvo(with = \"m\")] a: u8 }",
       {{"duplicate korvo attribute `deserialize_with`", {"with"}}}},
      {"struct S { #[korvo(skip_serializing_if = \"a\", skip_serializing_if = \"b\")] a: u8 }",
       {{"duplicate korvo attribute `skip_serializing_if`", {"skip_serializing_if", 2}}}},
      {"struct S { #[korvo(getter = \"a\", getter = \"b\", flatten, flatten)] a: u8 }",
       {{"duplicate korvo attribute `getter`", {"getter", 2}},
        {"duplicate korvo attribute `flatten`", {"flatten", 2}}}},
      {"struct S { #[korvo(bound(serialize = \"\"), bound = \"T: A\")] a: T }",
       {{"duplicate korvo attribute `bound`", {"bound", 2}}}},
      {"struct S<'a> { #[korvo(borrow = \"'a\", borrow)] a: &'a str }",
       {{"duplicate korvo attribute `borrow`", {"borrow", 2}}}},
  });
}

// A value of the wrong kind is reported and the attribute is read on: default = 5, skip, skip
// gives the message about 5 and then one duplicate for each of the two slots of skip. A literal
// can also earn two messages, as the suffixed one does for its suffix and then for its path.
TEST(FieldAttrTest, Values) {
  run_message_cases({
      {"struct S { #[korvo(default = 5, skip, skip)] a: u8 }",
       {{"expected korvo default attribute to be a string: `default = \"...\"`", {"5"}},
        {"duplicate korvo attribute `skip_serializing`", {"skip", 2}},
        {"duplicate korvo attribute `skip_deserializing`", {"skip", 2}}}},
      {"struct S { #[korvo(default = \"f(\")] a: u8 }",
       {{"failed to parse path: \"f(\"", {"\"f(\""}}}},
      {"struct S { #[korvo(default = \"x\"y)] a: u8 }",
       {{"unexpected suffix `y` on string literal", {"\"x\"y"}},
        {"failed to parse path: \"x\"", {"\"x\"y"}}}},
      {"struct S { #[korvo(skip_serializing_if = \"\")] a: u8 }",
       {{"failed to parse path: \"\"", {"\"\""}}}},
      {"struct S { #[korvo(getter = 1)] a: u8 }",
       {{"expected korvo getter attribute to be a string: `getter = \"...\"`", {"1"}}}},
      {"struct S { #[korvo(serialize_with = \"a::\")] a: u8 }",
       {{"failed to parse path: \"a::\"", {"\"a::\""}}}},
      {"struct S { #[korvo(deserialize_with = 'c')] a: u8 }",
       {{"expected korvo deserialize_with attribute to be a string: `deserialize_with = "
         "\"...\"`",
         {"'c'"}}}},
      {"struct S { #[korvo(with = \"\\t\")] a: u8 }",
       {{"failed to parse path: \"\\t\"", {"\"\\t\""}}}},
      {"struct S { #[korvo(alias = 1, rename(serialize = 2))] a: u8 }",
       {{"expected korvo alias attribute to be a string: `alias = \"...\"`", {"1"}},
        {"expected korvo rename attribute to be a string: `serialize = \"...\"`", {"2"}}}},
      {"struct S { #[korvo(bound = \"T Clone\")] a: u8 }", {{"*", {"\"T Clone\""}}}},
      // Syntax errors of a value end the attribute.
      {"struct S { #[korvo(getter, skip)] a: u8 }", {{"*", {"*"}}}},
      {"struct S { #[korvo(default =, skip)] a: u8 }", {{"*", {"*"}}}},
      {"struct S { #[korvo(rename(serialize = \"a\", other = \"b\"), skip)] a: u8 }",
       {{"malformed rename attribute, expected `rename(serialize = ..., deserialize = ...)`",
         {"other"}}}},
      {"struct S { #[korvo(bound[], skip)] a: u8 }", {{"*", {"*"}}}},
  });
}

// The field is given as messages show it: its position for a tuple field, and the bare name
// without r# for a raw identifier.
std::string no_lifetimes(const std::string& field) {
  return "field `" + field + "` has no lifetimes to borrow";
}

// The lifetime is given with its apostrophe, as in 'b.
std::string missing(const std::string& field, const std::string& lifetime) {
  return "field `" + field + "` does not have lifetime " + lifetime;
}

// Lifetimes inside a function pointer type do not count, so fn(&'a u8) has none to borrow. A
// borrow that finds no lifetimes leaves the slot empty. When both the variant and its field ask to
// borrow from a String, the message therefore comes twice, whereas with &'a str the first one
// fills the slot and the second is a duplicate.
TEST(FieldAttrTest, BorrowMessages) {
  run_message_cases({
      // Over the whole field, its attributes included.
      {"struct S { #[doc = \"d\"] #[korvo(borrow)] pub s: String }",
       {{no_lifetimes("s"), {"#[doc = \"d\"] #[korvo(borrow)] pub s: String"}}}},
      {"struct S(u8, #[korvo(borrow)] String);",
       {{no_lifetimes("1"), {"#[korvo(borrow)] String"}}}},
      {"struct S { #[korvo(borrow)] r#type: fn(&'a u8) }",
       {{no_lifetimes("type"), {"#[korvo(borrow)] r#type: fn(&'a u8)"}}}},
      {"struct S<'a> { #[korvo(borrow = \"'b\")] x: &'a str }",
       {{missing("x", "'b"), {"#[korvo(borrow = \"'b\")] x: &'a str"}}}},
      // In the order of the lifetimes' texts.
      {"struct S<'a> { #[korvo(borrow = \"'c + 'a + 'b\")] x: &'a str }",
       {{missing("x", "'b"), {"#[korvo(borrow = \"'c + 'a + 'b\")] x: &'a str"}},
        {missing("x", "'c"), {"#[korvo(borrow = \"'c + 'a + 'b\")] x: &'a str"}}}},
      // No lifetime at all: only that message.
      {"struct S { #[korvo(borrow = \"'b\")] s: String }",
       {{no_lifetimes("s"), {"#[korvo(borrow = \"'b\")] s: String"}}}},
      {"struct S<'a> { #[korvo(borrow = \"'a + 'a\")] x: &'a str }",
       {{"duplicate borrowed lifetime `'a`", {"\"'a + 'a\""}}}},
      {"struct S<'a> { #[korvo(borrow = \"a\")] x: &'a str }",
       {{"failed to parse borrowed lifetimes: \"a\"", {"\"a\""}}}},
      {"struct S<'a> { #[korvo(borrow = \"\")] x: &'a str }",
       {{"at least one lifetime must be borrowed", {"\"\""}}}},
      // The variant's `borrow` stands for the field's own.
      {"enum E<'a> { #[korvo(borrow)] V(#[korvo(borrow)] &'a str) }",
       {{"duplicate korvo attribute `borrow`", {"borrow", 2}}}},
      {"enum E<'a> { #[korvo(borrow = \"'a\")] V(#[korvo(borrow = \"'a\")] &'a str) }",
       {{"duplicate korvo attribute `borrow`", {"borrow", 2}}}},
      {"enum E<'a> { #[korvo(borrow = \"'b\")] V(#[doc = \"x\"] &'a str) }",
       {{missing("0", "'b"), {"#[doc = \"x\"] &'a str"}}}},
      {"enum E { #[korvo(borrow)] V(u8) }", {{no_lifetimes("0"), {"u8"}}}},
      // A rejected variant `borrow` reaches no field.
      {"enum E { #[korvo(borrow)] V(u8, u8) }",
       {{"#[korvo(borrow)] may only be used on newtype variants", {"#[korvo(borrow)] V(u8, u8)"}}}},
      // Variant messages come before the field's.
      {"enum E { #[korvo(borrow)] V(#[korvo(borrow, bogus)] String) }",
       {{no_lifetimes("0"), {"#[korvo(borrow, bogus)] String"}},
        {no_lifetimes("0"), {"#[korvo(borrow, bogus)] String"}},
        {"unknown korvo field attribute `bogus`", {"bogus"}}}},
  });
}

// ---------------------------------------------------------------------------
// The record

Vec<std::string> texts(const Lifetimes& lifetimes) {
  // Follows the order of the set, which sorts by text and not by place in the source: T<'b, 'a>
  // gives 'a and then 'b. The texts include the apostrophe.
  Vec<std::string> out;
  for (const LifetimeSyntax& l : lifetimes) out.push_back(l.to_string());
  return out;
}

// Functions that a borrowed Cow of str or of [u8] is read with when the field names no
// deserialize_with. The middle segment is the private identifier, so this text and the one in
// SpansOfMadeValues must change along with it.
const std::string kCowStr = normalized("_korvo::__private229::de::borrow_cow_str");
const std::string kCowBytes = normalized("_korvo::__private229::de::borrow_cow_bytes");

// Checks how attribute names, container rules and aliases combine. A name given by rename is kept
// as written, and only a name taken from the field is converted. With UpperCase on both sides, a
// field f with rename(deserialize = "a") is written as F and read as a.
TEST(FieldAttrTest, Names) {
  struct Case {
    std::string item;
    size_t field;
    // The serialize rule comes first and the deserialize rule second: CamelCase with KebabCase
    // turns field_name into fieldName for writing and field-name for reading.
    RenameAllRules rules;
    std::string ser, de;
    // Before the rules run, the aliases hold only names written in attributes. Afterwards they
    // also hold the final deserialize name, so a plain field goes from an empty list to its own
    // name.
    Vec<std::string> aliases_before, aliases_after;
  };
  const RenameAllRules none{};
  const Vec<Case> cases = {
      {"struct S { field_name: u8 }", 0, none, "field_name", "field_name", {}, {"field_name"}},
      {"struct S { field_name: u8 }",
       0,
       {RenameRule::CamelCase, RenameRule::KebabCase},
       "fieldName",
       "field-name",
       {},
       {"field-name"}},
      {"struct S { r#type: u8 }",
       0,
       {RenameRule::UpperCase, RenameRule::None},
       "TYPE",
       "type",
       {},
       {"type"}},
      // Positions are the names of tuple fields.
      {"struct S(u8, u16);",
       1,
       {RenameRule::CamelCase, RenameRule::UpperCase},
       "1",
       "1",
       {},
       {"1"}},
      {"enum E { V(u8, #[korvo(rename = \"r\")] u8) }", 1, none, "r", "r", {"r"}, {"r"}},
      {"struct S { #[korvo(rename = \"x\", alias = \"y\")] a_b: u8 }",
       0,
       {RenameRule::CamelCase, RenameRule::ScreamingSnakeCase},
       "x",
       "x",
       {"x", "y"},
       {"x", "y"}},
      {"struct S { #[korvo(rename(deserialize = \"a\"), alias = \"b\", rename(deserialize = "
       "\"c\"))] f: u8 }",
       0,
       {RenameRule::UpperCase, RenameRule::UpperCase},
       "F",
       "a",
       {"a", "b", "c"},
       {"a", "b", "c"}},
      {"struct S { #[korvo(rename(serialize = \"s\"), alias = \"Z\")] my_f: u8 }",
       0,
       {RenameRule::KebabCase, RenameRule::PascalCase},
       "s",
       "MyF",
       {"Z"},
       {"MyF", "Z"}},
      // The converted name joins an equal alias without a second entry.
      {"struct S { #[korvo(alias = \"MY_F\")] my_f: u8 }",
       0,
       {RenameRule::None, RenameRule::ScreamingSnakeCase},
       "my_f",
       "MY_F",
       {"MY_F"},
       {"MY_F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Read r = read(c.item);
    // Stops the test before the indexing below if the item did not parse or has too few fields.
    ASSERT_GT(r.fields.size(), c.field);
    Field& f = r.fields[c.field];
    EXPECT_EQ(texts(f.aliases()), c.aliases_before);
    // Changes the record in place, so the aliases had to be compared before this call to see their
    // first state.
    f.rename_by_rules(c.rules);
    EXPECT_EQ(f.name().serialize_name().value, c.ser);
    EXPECT_EQ(f.name().deserialize_name().value, c.de);
    EXPECT_EQ(texts(f.aliases()), c.aliases_after);
    // Compares addresses, not contents: both accessors must hand out the same object, so that a
    // change to the name cannot leave a second list behind.
    EXPECT_EQ(&f.aliases(), &f.name().deserialize_aliases());
  }
}

// Checks the remaining slots of a record through its accessors. Where two keys write the same slot
// the first stays: deserialize_with = "n" followed by with = "m" keeps n for reading and takes
// m::serialize for writing.
TEST(FieldAttrTest, FlagsFunctionsDefaultsAndBounds) {
  // The initial values describe a field without attributes, so a case names only what differs.
  // Designated initializers must follow the order of declaration, which matters when a member is
  // added or moved here.
  struct Case {
    std::string item;  // the record of the item's last field is checked
    bool skip_ser = false, skip_de = false;
    std::string skip_if = kAbsent;
    Default::Kind default_kind = Default::Kind::None;
    std::string default_path = kAbsent;
    std::string ser_with = kAbsent, de_with = kAbsent;
    // A bound that was not given is expected as kAbsent, but bound = "" is expected as an empty
    // list. The record has to keep the two apart, because an empty bound is still an explicit one.
    std::string ser_bound = kAbsent, de_bound = kAbsent;
    std::string getter = kAbsent;
    bool flatten = false;
  };
  const Vec<Case> cases = {
      {.item = "struct S { a: u8 }"},
      // Skipping implies the standard default unless the container has one.
      {.item = "struct S { #[korvo(skip)] a: u8 }",
       .skip_ser = true,
       .skip_de = true,
       .default_kind = Default::Kind::Default},
      {.item = "struct S { #[korvo(skip_deserializing)] a: u8 }",
       .skip_de = true,
       .default_kind = Default::Kind::Default},
      {.item = "struct S { #[korvo(skip_serializing)] a: u8 }", .skip_ser = true},
      {.item = "struct S { #[korvo(skip, default = \"f\")] a: u8 }",
       .skip_ser = true,
       .skip_de = true,
       .default_kind = Default::Kind::Path,
       .default_path = normalized("f")},
      {.item = "#[korvo(default)] struct S { #[korvo(skip)] a: u8 }",
       .skip_ser = true,
       .skip_de = true},
      {.item = "#[korvo(default = \"d\")] struct S(#[korvo(skip_deserializing)] u8);",
       .skip_de = true},
      // An explicit default stands under a container default.
      {.item = "#[korvo(default)] struct S { #[korvo(skip, default)] a: u8 }",
       .skip_ser = true,
       .skip_de = true,
       .default_kind = Default::Kind::Default},
      {.item = "enum E { V { #[korvo(skip_deserializing)] a: u8 } }",
       .skip_de = true,
       .default_kind = Default::Kind::Default},
      {.item = "struct S { #[korvo(default)] a: u8 }", .default_kind = Default::Kind::Default},
      {.item = "struct S { #[korvo(default = \"<T as Tr>::make\")] a: u8 }",
       .default_kind = Default::Kind::Path,
       .default_path = normalized("<T as Tr>::make")},
      // A failing path leaves the slot empty.
      {.item = "struct S { #[korvo(default = \"f(\")] a: u8 }"},
      {.item = "struct S { #[korvo(skip_serializing_if = \"Option::is_none\")] a: u8 }",
       .skip_if = normalized("Option::is_none")},
      {.item = "struct S { #[korvo(with = \"my::m\")] a: u8 }",
       .ser_with = normalized("my::m::serialize"),
       .de_with = normalized("my::m::deserialize")},
      {.item = "struct S { #[korvo(serialize_with = \"s\", deserialize_with = \"Vec::<u8>::d\")] "
               "a: u8 }",
       .ser_with = normalized("s"),
       .de_with = normalized("Vec::<u8>::d")},
      {.item = "struct S { #[korvo(deserialize_with = \"n\", with = \"m\")] a: u8 }",
       .ser_with = normalized("m::serialize"),
       .de_with = normalized("n")},
      {.item = "struct S { #[korvo(bound(deserialize = \"T: D\"))] a: T }",
       .de_bound = list_of({"T: D"})},
      {.item = "struct S { #[korvo(bound = \"T: A, U: B\")] a: T }",
       .ser_bound = list_of({"T: A", "U: B"}),
       .de_bound = list_of({"T: A", "U: B"})},
      {.item = "struct S { #[korvo(bound = \"\")] a: T }",
       .ser_bound = list_of({}),
       .de_bound = list_of({})},
      {.item = "struct S { #[korvo(getter = \"Self::get\", flatten)] a: u8 }",
       .getter = normalized("Self::get"),
       .flatten = true},
  };
  // The error of the read is left unchecked here, because some cases report a message on purpose,
  // such as the failing path f( or a deserialize_with followed by with.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Read r = read(c.item);
    ASSERT_FALSE(r.fields.empty());
    const Field& f = r.fields.back();
    EXPECT_EQ(f.skip_serializing(), c.skip_ser);
    EXPECT_EQ(f.skip_deserializing(), c.skip_de);
    EXPECT_EQ(printed_opt(f.skip_serializing_if()), c.skip_if);
    EXPECT_EQ(f.default_().kind(), c.default_kind);
    EXPECT_EQ(printed_opt(f.default_().path()), c.default_path);
    EXPECT_EQ(printed_opt(f.serialize_with()), c.ser_with);
    EXPECT_EQ(printed_opt(f.deserialize_with()), c.de_with);
    EXPECT_EQ(printed_list(f.ser_bound()), c.ser_bound);
    EXPECT_EQ(printed_list(f.de_bound()), c.de_bound);
    EXPECT_EQ(printed_opt(f.getter()), c.getter);
    EXPECT_EQ(f.flatten(), c.flatten);
    // None of these attributes sets this flag; it changes through mark_transparent, which has its
    // own test.
    EXPECT_FALSE(f.transparent());
  }
}

// Lifetimes come from two sources: references to str or [u8] are borrowed without being asked,
// while other types need a borrow on the field or its variant. An explicit borrow of a Cow of str
// or [u8] also supplies a deserialize function, unless the field names one, whether before or
// after the borrow.
TEST(FieldAttrTest, BorrowedLifetimes) {
  struct Case {
    std::string item;  // the record of the item's last field is checked
    Vec<std::string> borrowed;
    std::string de_with = kAbsent;
  };
  // Cow is recognised by its last path segment, so my::Cow counts too. In the long tuple case, 'f,
  // 'g and 'k are left out because trait bounds and function pointers are not searched, 'i' is a
  // character literal, and 'j stands in a const argument's block. A macro's tokens are taken as
  // they are, so even the loop label 'q is collected.
  const Vec<Case> cases = {
      // Implied for `&str`, `&[u8]` and one level of `Option` of them.
      {"struct S<'a> { name: &'a str }", {"'a"}},
      {"struct S<'a> { b: &'a [u8] }", {"'a"}},
      {"struct S<'a> { b: Option<&'a [u8]> }", {"'a"}},
      {"struct S<'a> { b: core::option::Option<&'a str> }", {"'a"}},
      {"struct S { s: &'static str }", {"'static"}},
      {"struct S<'a> { s: &'a mut str }", {}},
      {"struct S<'a> { s: Box<&'a str> }", {}},
      {"struct S<'a> { s: Option<Option<&'a str>> }", {}},
      {"struct S<'a> { s: Option<&'a mut [u8]> }", {}},
      {"struct S<'a> { s: &'a [u16] }", {}},
      {"struct S<'a> { s: &'a ::str }", {}},
      {"struct S<'a> { s: &'a std::primitive::str }", {}},
      {"struct S<'a> { s: &'a <X as Y>::str }", {}},
      {"struct S<'a> { s: &'a [u8; 4] }", {}},
      {"struct S<'a> { s: &'a (str) }", {}},
      {"struct S<'a> { s: Cow<'a, str> }", {}},
      {"struct S<'a> { x: m!(&'a str) }", {}},
      // `borrow` takes every lifetime of the type.
      {"struct S<'a> { #[korvo(borrow)] c: Cow<'a, str> }", {"'a"}, kCowStr},
      {"struct S<'a> { #[korvo(borrow)] c: std::borrow::Cow<'a, [u8]> }", {"'a"}, kCowBytes},
      {"struct S<'a> { #[korvo(borrow)] c: my::Cow<'a, str> }", {"'a"}, kCowStr},
      {"struct S<'a> { #[korvo(borrow, deserialize_with = \"f\")] c: Cow<'a, str> }",
       {"'a"},
       normalized("f")},
      {"struct S<'a> { #[korvo(deserialize_with = \"f\")] #[korvo(borrow)] c: Cow<'a, str> }",
       {"'a"},
       normalized("f")},
      {"struct S<'a> { #[korvo(borrow)] c: Cow<'a, String> }", {"'a"}},
      {"struct S<'a> { #[korvo(borrow)] c: Cow<'a, &'a str> }", {"'a"}},
      {"struct S<'a> { #[korvo(borrow)] c: Cow<str> }", {}},
      {"struct S<'a, 'b> { #[korvo(borrow)] t: T<'b, 'a> }", {"'a", "'b"}},
      {"struct S<'a, 'b> { #[korvo(borrow = \"'a\")] t: T<'a, 'b> }", {"'a"}},
      {"struct S<'a, 'b> { #[korvo(borrow = \"'a\")] t: Cow<'a, str> }", {"'a"}, kCowStr},
      // Missing lifetimes are kept (the message is recorded).
      {"struct S<'a> { #[korvo(borrow = \"'a + 'b\")] x: &'a str }", {"'a", "'b"}},
      {"struct S<'a> { #[korvo(borrow)] x: m!(&'a str) }", {"'a"}},
      {"struct S<'a> { #[korvo(borrow)] x: m![{ 'q: loop {} }, ('a)] }", {"'a", "'q"}},
      {"struct S { #[korvo(borrow)] x: String }", {}},
      // An empty `borrow = ""` asks for nothing, so the implied borrow holds.
      {"struct S<'a> { #[korvo(borrow = \"\")] x: &'a str }", {"'a"}},
      {"struct S<'a> { #[korvo(borrow = \"\")] c: Cow<'a, str> }", {}},
      // Every form that names lifetimes, and those that do not count.
      {"struct S { #[korvo(borrow)] t: (&'b u8, [&'a u8; 2], *const Foo<'c>, <X<'d> as "
       "Tr<'e>>::Y, Box<dyn Tr<'f>>, fn(&'g u8), I<Item = &'h u8>, J<N = 'i'>, K<{ 'j }>, impl "
       "L<'k>, (M<'l>), [N<'m>]) }",
       {"'a", "'b", "'c", "'d", "'e", "'h", "'l", "'m"}},
      // The variant's `borrow` stands for its field's.
      {"enum E<'a> { #[korvo(borrow)] V(Cow<'a, str>) }", {"'a"}, kCowStr},
      {"enum E<'a, 'b> { #[korvo(borrow = \"'b\")] V(T<'a, 'b>) }", {"'b"}},
      {"enum E<'a> { #[korvo(borrow = \"'b\")] V(&'a str) }", {"'b"}},
      // `borrow = ""` lists an empty set (recorded as an error), which is not
      // a bare `borrow`: the field gets that set, and only the implied borrow.
      {"enum E<'a> { #[korvo(borrow = \"\")] V(Cow<'a, str>) }", {}},
      {"enum E<'a> { #[korvo(borrow = \"\")] V(&'a str) }", {"'a"}},
      {"enum E<'a> { #[korvo(borrow)] V(Cow<'a, [u8]>), W(Cow<'a, [u8]>) }", {}},
      {"enum E<'a> { V { x: &'a str } }", {"'a"}},
  };
  // Messages are not compared, since several cases keep a usable set of lifetimes in spite of an
  // error. An example is 'a + 'b on a type that has only 'a, which still yields both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Read r = read(c.item);
    ASSERT_FALSE(r.fields.empty());
    const Field& f = r.fields.back();
    EXPECT_EQ(texts(f.borrowed_lifetimes()), c.borrowed);
    EXPECT_EQ(printed_opt(f.deserialize_with()), c.de_with);
  }
}

// Checks where values that korvo makes itself point to, as this decides where a later compile
// error would appear.
TEST(FieldAttrTest, SpansOfMadeValues) {
  Read r = read(
      "struct S<'a>(#[korvo(borrow)] Cow<'a, str>, #[korvo(borrow)] m!(&'a u8), #[korvo(with = "
      "\"w\")] u8);");
  ASSERT_EQ(r.fields.size(), 3u);
  EXPECT_FALSE(r.error.has_value());
  const ParsedItem& p = *r.parsed;
  // Positional names stand at the call site.
  EXPECT_EQ(p.map.range(r.fields[0].name().serialize_name().span),
            (std::pair<uint32_t, uint32_t>{0, 0}));
  // The made path: every token at the call site, the private segment the
  // identifier it was given.
  TokenStream path = tokens_of(*r.fields[0].deserialize_with());
  // The path is _korvo::__private229::de::borrow_cow_str: four identifiers and three separators of
  // two colons each, 4 + 3 * 2 = 10 tokens. Index 3 is therefore the private segment, after the
  // first identifier and its two colons.
  ASSERT_EQ(path.size(), 10u);
  for (const TokenTree& t : path) EXPECT_TRUE(t.span().is_call_site()) << t.to_string();
  EXPECT_EQ(path[3].text(), "__private229");
  // A lifetime from a macro's tokens carries the apostrophe's span.
  ASSERT_EQ(r.fields[1].borrowed_lifetimes().size(), 1u);
  const LifetimeSyntax& lifetime = *r.fields[1].borrowed_lifetimes().begin();
  // The third 'a in the source is the one inside the macro, after the generic parameter and the
  // argument of Cow. Editing the source above shifts this count.
  auto second_a = attr_testing::locate(p.source, {"'a", 3});
  ASSERT_TRUE(second_a);
  // Only the starts are compared, because the located text is two characters long and the span
  // belongs to the apostrophe alone.
  EXPECT_EQ(p.map.range(lifetime.apostrophe.span()).first, second_a->first);
  EXPECT_EQ(tokens_of(lifetime).to_string(), "'a");
  // The segment `with` adds stands at the literal.
  TokenStream de_with = tokens_of(*r.fields[2].deserialize_with());
  EXPECT_EQ(de_with.back().text(), "deserialize");
  // The whole path w::deserialize, the added segment included, covers the literal with its quotes.
  EXPECT_EQ(covered(p, de_with), "\"w\"");
}

// Reading leaves a field not transparent even when it is the only one of its struct; the flag is
// set by a separate call.
TEST(FieldAttrTest, MarkTransparent) {
  Read r = read("struct S(u8);");
  ASSERT_EQ(r.fields.size(), 1u);
  EXPECT_FALSE(r.fields[0].transparent());
  r.fields[0].mark_transparent();
  EXPECT_TRUE(r.fields[0].transparent());
}

// ---------------------------------------------------------------------------
// Types inside invisible groups, as a `$t:ty` fragment gives them

// Rust text in which `«...»` stands for an invisible group.
TokenStream regroup(const TokenStream& tokens, size_t& i, bool in_mark) {
  // Rebuilds a stream in which the words __open and __close stand for the marks. Marks lie flat
  // among the other tokens, so nested calls share i and the caller resumes behind the closing
  // word. For __open str __close the outer call sees one invisible group holding str.
  TokenStream out;
  while (i < tokens.size()) {
    const TokenTree& t = tokens[i++];
    if (t.is_ident("__open")) {
      out.push(TokenTree::group(Delimiter::None, regroup(tokens, i, true)));
    } else if (t.is_ident("__close")) {
      // A closing word ends the current level in either case; at a level that no mark opened, the
      // test is marked as failed and the remaining tokens of that level are dropped.
      if (!in_mark) ADD_FAILURE() << "unbalanced »";
      return out;
    } else if (t.is_group()) {
      // A visible group has a stream of its own, so it gets a fresh index and does not move i.
      // Passing false means that a mark must be closed within the same brackets it was opened in.
      size_t j = 0;
      out.push(TokenTree::group(t.delimiter(), regroup(t.stream(), j, false), t.span()));
    } else {
      out.push(t);
    }
  }
  if (in_mark) ADD_FAILURE() << "unbalanced «";
  return out;
}

// Replaces the marks by identifiers the lexer accepts, then turns these into groups. The result is
// an empty stream when the text does not lex, with the failure recorded.
TokenStream with_groups(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size();) {
    // Each mark takes two bytes in UTF-8, hence the two-byte comparison and step. At the last byte
    // substr returns a shorter piece, which matches neither mark.
    if (text.substr(i, 2) == "«") {
      // The spaces keep the word separate from its neighbours; without them «str» would lex as the
      // single identifier __openstr__close.
      plain += " __open ";
      i += 2;
    } else if (text.substr(i, 2) == "»") {
      plain += " __close ";
      i += 2;
    } else {
      plain += text[i++];
    }
  }
  Result<TokenStream> lexed = lex(plain, Span{});
  if (!lexed) {
    ADD_FAILURE() << "does not lex: " << text;
    return TokenStream();
  }
  size_t i = 0;
  return regroup(*lexed, i, false);
}

// Failures are recorded with ADD_FAILURE because ASSERT macros work only in functions returning
// void. The caller therefore goes on with an empty type, and its own checks may fail as well.
TypeSyntax type_of(std::string_view text) {
  Result<TypeSyntax> ty = parse_type(with_groups(text));
  if (!ty) {
    ADD_FAILURE() << "does not parse: " << text << ": " << ty.error().text();
    return TypeSyntax{};
  }
  return std::move(*ty);
}

// Runs the type tests on the same types, so one row shows both what a type is and what it must not
// be taken for. Invisible groups are looked through at any depth shown, but written parentheses
// are not: «str» is str and (str) is not.
TEST(FieldAttrTest, TypeTests) {
  struct Case {
    std::string type;
    bool str, slice_u8, borrowed_ref, borrowed, cow_str, cow_bytes;
  };
  // The name str must stand alone, so a::str and str<> fail, while Option and Cow match on the
  // last segment of any path. Option takes exactly one type argument. Cow takes exactly a lifetime
  // followed by a type, which rules out Cow<str> and Cow<'a, str, u8>. A reference needs no named
  // lifetime to pass, but mut rules it out.
  const Vec<Case> cases = {
      {"str", true, false, false, false, false, false},
      {"«str»", true, false, false, false, false, false},
      {"««str»»", true, false, false, false, false, false},
      {"::str", false, false, false, false, false, false},
      {"a::str", false, false, false, false, false, false},
      {"str<>", false, false, false, false, false, false},
      {"<T>::str", false, false, false, false, false, false},
      {"r#str", false, false, false, false, false, false},
      {"(str)", false, false, false, false, false, false},
      {"[u8]", false, true, false, false, false, false},
      {"[«u8»]", false, true, false, false, false, false},
      {"«[u8]»", false, true, false, false, false, false},
      {"[u8; 1]", false, false, false, false, false, false},
      {"[i8]", false, false, false, false, false, false},
      {"&str", false, false, true, true, false, false},
      {"&'a «str»", false, false, true, true, false, false},
      {"«&'a [u8]»", false, false, true, true, false, false},
      {"&'a mut str", false, false, false, false, false, false},
      {"&&'a str", false, false, false, false, false, false},
      {"*const str", false, false, false, false, false, false},
      {"Option<&'a str>", false, false, false, true, false, false},
      {"«Option<«&'a [u8]»>»", false, false, false, true, false, false},
      {"<X as Y>::Option<&'a str>", false, false, false, true, false, false},
      {"Option::<&'a str>", false, false, false, true, false, false},
      {"Option<&'a str, u8>", false, false, false, false, false, false},
      {"Option<'a>", false, false, false, false, false, false},
      {"Option(&'a str)", false, false, false, false, false, false},
      {"Option<Option<&'a str>>", false, false, false, false, false, false},
      {"Cow<'a, str>", false, false, false, false, true, false},
      {"«std::borrow::Cow<'a, «[u8]»>»", false, false, false, false, false, true},
      {"<T>::Cow<'a, str>", false, false, false, false, true, false},
      {"Cow<'a, «str»>", false, false, false, false, true, false},
      {"Cow<str>", false, false, false, false, false, false},
      {"Cow<str, 'a>", false, false, false, false, false, false},
      {"Cow<'a, str, u8>", false, false, false, false, false, false},
      {"Cow<'a, &'a str>", false, false, false, false, false, false},
      {"Cow<'a, B = str>", false, false, false, false, false, false},
      {"cow<'a, str>", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TypeSyntax ty = type_of(c.type);
    EXPECT_EQ(is_str(ty), c.str);
    EXPECT_EQ(is_slice_u8(ty), c.slice_u8);
    EXPECT_EQ(is_implicitly_borrowed_reference(ty), c.borrowed_ref);
    EXPECT_EQ(is_implicitly_borrowed(ty), c.borrowed);
    EXPECT_EQ(is_cow(ty, is_str), c.cow_str);
    EXPECT_EQ(is_cow(ty, is_slice_u8), c.cow_bytes);
  }
  // The element tests are the caller's.
  EXPECT_TRUE(is_option(type_of("Option<u8>"),
                        [](const TypeSyntax& t) { return is_primitive_type(t, "u8"); }));
  // The invisible group sits between the reference and the slice, so the element test receives it
  // and has to look through it itself.
  EXPECT_TRUE(is_reference(type_of("&«[u8]»"), is_slice_u8));
  EXPECT_FALSE(is_reference(type_of("&[u8]"), is_str));
}

TEST(FieldAttrTest, InvisibleGroupsInFieldTypes) {
  // Parsed directly instead of through read, since the marks must become groups before parsing. No
  // ParsedItem exists then, so only texts can be checked and not source ranges.
  Result<ItemSyntax> item = parse_item(
      with_groups("struct S<'a> { a: «Option<«&'a str»>», #[korvo(borrow)] b: «Cow<«'a», «str»>», "
                  "#[korvo(borrow)] c: «m!(&'q u8)» }"));
  ASSERT_TRUE(item) << item.error().text();
  Read r;
  read_item(*item, r);
  ASSERT_EQ(r.fields.size(), 3u);
  // Each borrow has to find a lifetime through the groups; one that found none would leave a
  // message here.
  EXPECT_FALSE(r.error.has_value());
  EXPECT_EQ(texts(r.fields[0].borrowed_lifetimes()), (Vec<std::string>{"'a"}));
  EXPECT_EQ(texts(r.fields[1].borrowed_lifetimes()), (Vec<std::string>{"'a"}));
  EXPECT_EQ(printed_opt(r.fields[1].deserialize_with()), kCowStr);
  EXPECT_EQ(texts(r.fields[2].borrowed_lifetimes()), (Vec<std::string>{"'q"}));
}

// The tokens are built by hand so that the spacing of each apostrophe can be chosen and its span
// number shows which one was kept. An apostrophe starts a lifetime only when it is joined to the
// token after it and that token is an identifier.
TEST(FieldAttrTest, LifetimesFromTokens) {
  auto apostrophe = [](Spacing spacing, uint32_t span) {
    return TokenTree::punct('\'', spacing, Span{span});
  };
  auto ident = [](const char* text) { return TokenTree::ident(text); };
  auto group = [](Delimiter d, Vec<TokenTree> trees) {
    TokenStream s;
    for (TokenTree& t : trees) s.push(std::move(t));
    return TokenTree::group(d, std::move(s));
  };

  // Apostrophes 1, 2 and 7 give nothing, and 3 is hidden in the group that 2 takes. Number 4 gives
  // 'b from two groups down, 5 gives the raw 'r#a, and 6 repeats 'b without effect.
  TokenStream tokens;
  tokens.push(apostrophe(Spacing::Alone, 1));  // no lifetime
  tokens.push(ident("x"));
  tokens.push(apostrophe(Spacing::Joint, 2));  // takes the group, which is not entered
  tokens.push(group(Delimiter::Parenthesis, {apostrophe(Spacing::Joint, 3), ident("y")}));
  tokens.push(group(Delimiter::Brace,
                    {group(Delimiter::None, {apostrophe(Spacing::Joint, 4), ident("b")})}));
  tokens.push(apostrophe(Spacing::Joint, 5));
  tokens.push(TokenTree::ident("a", Span{}, /*raw=*/true));
  tokens.push(apostrophe(Spacing::Joint, 6));  // a repeat: the first stays
  tokens.push(ident("b"));
  tokens.push(apostrophe(Spacing::Joint, 7));  // nothing follows

  Lifetimes out;
  collect_lifetimes_from_tokens(tokens, out);
  ASSERT_EQ(texts(out), (Vec<std::string>{"'b", "'r#a"}));
  // Span 4 and not 6 proves that a repeated lifetime leaves the first entry in place.
  EXPECT_EQ(out.begin()->apostrophe.span(), Span{4});
  EXPECT_EQ(std::next(out.begin())->apostrophe.span(), Span{5});

  // Adds to what is there.
  Lifetimes more{LifetimeSyntax::make("b", Span{9})};
  collect_lifetimes_from_tokens(tokens, more);
  EXPECT_EQ(texts(more), (Vec<std::string>{"'b", "'r#a"}));
  // The entry that was there before the call keeps its span 9 instead of taking that of the 'b
  // found in the tokens.
  EXPECT_EQ(more.begin()->ident.span(), Span{9});
}

// Both collectors recurse, so they refuse extreme depth with an exception instead of using up the
// stack. The last part ties their limit to the parser's.
TEST(FieldAttrTest, NestingPastTheLimit) {
  TypeSyntax deep = type_of("&'a str");
  // The type is wrapped node by node instead of being parsed, so its depth does not depend on what
  // the parser accepts.
  for (int i = 0; i < 5000; ++i) {
    TypeSyntax outer;
    outer.node = TypeParen{SyntaxGroup(Delimiter::Parenthesis), Box<TypeSyntax>(std::move(deep))};
    deep = std::move(outer);
  }
  Lifetimes out;
  EXPECT_THROW(collect_lifetimes(deep, out), InternalError);

  TokenStream tokens;
  // Each round moves the stream into a bracket group and puts that group in a new stream, giving
  // 5000 levels around an empty one.
  for (int i = 0; i < 5000; ++i) {
    TokenStream outer;
    outer.push(TokenTree::group(Delimiter::Bracket, std::move(tokens)));
    tokens = std::move(outer);
  }
  EXPECT_THROW(collect_lifetimes_from_tokens(tokens, out), InternalError);
  // Neither failed walk has added anything: the 'a of the deep type lies below the level at which
  // the first walk gave up.
  EXPECT_TRUE(out.empty());

  // At the deepest nesting the parser accepts, no error.
  std::string nested = "&'a str";
  Optional<TypeSyntax> deepest;
  // Wraps the type in one more Box per round until the parser refuses it, keeping the last type
  // that parsed. The loop relies on the parser having a limit. It calls parse_type directly
  // because type_of would record the expected refusal as a test failure.
  for (;;) {
    std::string next = "Box<" + nested + ">";
    Result<TypeSyntax> parsed = parse_type(with_groups(next));
    if (!parsed) break;
    deepest = std::move(*parsed);
    nested = std::move(next);
  }
  ASSERT_TRUE(deepest);
  Lifetimes fine;
  // Must not throw, so the collector's limit has to cover whatever the parser accepts. Raising the
  // parser's limit alone would make this call fail.
  collect_lifetimes(*deepest, fine);
  EXPECT_EQ(texts(fine), (Vec<std::string>{"'a"}));
}

}  // namespace
}  // namespace korvo::internals::attr
