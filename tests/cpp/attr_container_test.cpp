/*
 * Exercises the reader of container attributes on its own: an item is parsed from text, its record
 * is built within a context, and the messages recorded on the way are taken out of that context.
 * The later checks do not run, so some combinations pass here that are rejected further on. The
 * first tests compare messages by text, place and order; the rest compare the values in the
 * record. Faulty input yields a record too, and several cases pin down the fallback values it then
 * holds.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/internals/attr.h"
#include "src/internals/ctxt.h"
#include "tests/cpp/attr_test_util.h"

namespace korvo::internals::attr {
namespace {

using attr_testing::At;
using attr_testing::covered;
using attr_testing::expect_messages;
using attr_testing::kAbsent;
using attr_testing::list_of;
using attr_testing::normalized;
using attr_testing::parse_source;
using attr_testing::ParsedItem;
using attr_testing::printed;
using attr_testing::printed_list;
using attr_testing::rule_message;
using attr_testing::Want;

// Result of one reading. If the source does not parse, `parsed` is null and the other two stay
// empty; otherwise `record` is set, with or without `error`. The item sits behind a pointer, so
// its address survives a move of Read, and it is declared first, so it is destroyed after the
// record.
struct Read {
  std::unique_ptr<ParsedItem> parsed;
  Optional<Container> record;
  Optional<SpannedError> error;
};

Read read(const std::string& source) {
  Read r;
  r.parsed = parse_source(source);
  if (!r.parsed) return r;
  with_ctxt([&](Ctxt& cx) {
    r.record.emplace(Container::from_ast(cx, r.parsed->item));
    // check consumes the context and yields its messages, so it has to come after from_ast, which
    // records them.
    r.error = std::move(cx).check();
  });
  return r;
}

// Binds the shared case runner to `read`. In a case, a pair such as `{"rename", 2}` places the
// message at the second occurrence of that text in the source, and `"*"` leaves the wording or the
// place of a syntax error open.
void run_message_cases(const Vec<attr_testing::MessageCase>& cases) {
  attr_testing::run_message_cases(read, cases);
}

// ---------------------------------------------------------------------------
// Messages, their spans and their order, key by key

TEST(ContainerAttrTest, WalkAndUnknownKeys) {
  // A key is matched as a whole path: `r#rename` and `korvo::rename` are unknown although they end
  // in a known word. The message prints the path without spaces, while the span covers it as
  // written, here `korvo :: rename`. Attributes with another name, such as `serde`, are passed
  // over even with a bogus key inside. `non_exhaustive` is read as an attribute of its own, so it
  // is unknown inside the list.
  run_message_cases({
      {"#[korvo()] struct S;", {}},
      // Only parentheses make the list form.
      {"#[korvo[]] struct S;", {{"*", {"*"}}}},
      {"#[korvo{transparent}] struct S {}", {{"*", {"*"}}}},
      {"#[derive(Debug)] #[doc = \"x\"] #[serde(bogus)] struct S;", {}},
      // No list: the walk's own syntax error.
      {"#[korvo] struct S;", {{"*", {"*"}}}},
      {"#[korvo = \"x\"] struct S;", {{"*", {"*"}}}},
      // The unknown key ends its attribute (no duplicate `transparent`); the
      // next attribute is read.
      {"#[korvo(rename = \"a\", bogus, transparent)] #[korvo(transparent)] struct S {}",
       {{"unknown korvo container attribute `bogus`", {"bogus"}}}},
      {"#[korvo(crate::x = \"y\")] struct S;",
       {{"unknown korvo container attribute `crate::x`", {"crate::x"}}}},
      {"#[korvo(korvo :: rename = \"y\")] struct S;",
       {{"unknown korvo container attribute `korvo::rename`", {"korvo :: rename"}}}},
      // The span starts at the first identifier, not at the leading `::`.
      {"#[korvo(::rename = \"y\")] struct S;",
       {{"unknown korvo container attribute `::rename`", {"rename"}}}},
      {"#[korvo(r#rename = \"y\")] struct S;",
       {{"unknown korvo container attribute `r#rename`", {"r#rename"}}}},
      {"#[korvo(non_exhaustive)] struct S;",
       {{"unknown korvo container attribute `non_exhaustive`", {"non_exhaustive"}}}},
      // Keys of variants and fields are unknown here.
      {"#[korvo(alias = \"a\")] struct S;",
       {{"unknown korvo container attribute `alias`", {"alias"}}}},
      // Syntax errors of the walk end the attribute too.
      {"#[korvo(rename = \"a\" \"b\", transparent)] #[korvo(bogus)] struct S;",
       {{"*", {"*"}}, {"unknown korvo container attribute `bogus`", {"bogus"}}}},
      {"#[korvo(transparent,, deny_unknown_fields)] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(\"a\")] struct S;", {{"*", {"*"}}}},
      // A union gets every key message (its own rejection comes later).
      {"#[korvo(bogus)] #[korvo(untagged)] union U { a: u8 }",
       {{"unknown korvo container attribute `bogus`", {"bogus"}},
        {"#[korvo(untagged)] can only be used on enums", {"untagged"}}}},
  });
}

TEST(ContainerAttrTest, Duplicates) {
  // Duplicates are counted per slot, not per key. A second `rename = "b"` hits the serialize and
  // the deserialize slot and is reported twice, whereas three `serialize` values inside one list
  // give a single message, at the second of them. `rename_all = ...` followed by
  // `rename_all(serialize = ...)` meets one filled slot and gives one message. For `bound`, the
  // serialize side is reported first although the repeated `deserialize` stands earlier in the
  // source.
  run_message_cases({
      {"#[korvo(transparent, transparent)] struct S {}",
       {{"duplicate korvo attribute `transparent`", {"transparent", 2}}}},
      // Both name slots already hold `a`: two messages at the second key.
      {"#[korvo(rename = \"a\")] #[korvo(rename = \"b\")] struct S;",
       {{"duplicate korvo attribute `rename`", {"rename", 2}},
        {"duplicate korvo attribute `rename`", {"rename", 2}}}},
      {"#[korvo(rename(deserialize = \"a\", deserialize = \"b\"))] struct S;",
       {{"duplicate korvo attribute `rename`", {"deserialize", 2}}}},
      {"#[korvo(rename(serialize = \"a\", serialize = \"b\", serialize = \"c\"))] struct S;",
       {{"duplicate korvo attribute `rename`", {"serialize", 2}}}},
      // The serialize side's duplicate first, then the deserialize side's.
      {"#[korvo(bound(deserialize = \"\", serialize = \"\", deserialize = \"\", serialize = "
       "\"\"))] struct S;",
       {{"duplicate korvo attribute `bound`", {"serialize", 2}},
        {"duplicate korvo attribute `bound`", {"deserialize", 2}}}},
      {"#[korvo(tag = \"a\", tag = \"b\")] enum E {}",
       {{"duplicate korvo attribute `tag`", {"tag", 2}}}},
      {"#[korvo(from = \"A\")] #[korvo(from = \"B\", into = \"C\", into = \"D\")] struct S;",
       {{"duplicate korvo attribute `from`", {"from", 2}},
        {"duplicate korvo attribute `into`", {"into", 2}}}},
      {"#[korvo(default, default = \"f\")] struct S {}",
       {{"duplicate korvo attribute `default`", {"default", 2}}}},
      {"#[korvo(rename_all = \"camelCase\", rename_all(serialize = \"snake_case\"))] struct S;",
       {{"duplicate korvo attribute `rename_all`", {"rename_all", 2}}}},
      {"#[korvo(expecting = \"a\", expecting = \"b\", crate = \"x\", crate = \"y\")] struct S;",
       {{"duplicate korvo attribute `expecting`", {"expecting", 2}},
        {"duplicate korvo attribute `crate`", {"crate", 2}}}},
      // Tag decisions place their messages at the first key.
      {"#[korvo(untagged, untagged, tag = \"t\")] enum E {}",
       {{"duplicate korvo attribute `untagged`", {"untagged", 2}},
        {"enum cannot be both untagged and internally tagged", {"untagged", 1}},
        {"enum cannot be both untagged and internally tagged", {"tag"}}}},
  });
}

TEST(ContainerAttrTest, StringValues) {
  // Three grades of fault are told apart. A value that is not a string is recorded and reading
  // continues, which the duplicate `transparent` after `rename = 5` proves. A suffix is recorded
  // too, and `from = "u8"y` then also fails as a type, which makes two messages. A missing `=` or
  // value, or a wrong word inside `rename(...)`, ends the attribute, so the keys after it are not
  // read. Inside a list the message shows the inner key, as in `serialize = "..."`.
  run_message_cases({
      // Not a string: recorded, reading goes on.
      {"#[korvo(rename = 5, transparent, transparent)] struct S {}",
       {{"expected korvo rename attribute to be a string: `rename = \"...\"`", {"5"}},
        {"duplicate korvo attribute `transparent`", {"transparent", 2}}}},
      {"#[korvo(rename = b\"a\")] struct S;",
       {{"expected korvo rename attribute to be a string: `rename = \"...\"`", {"b\"a\""}}}},
      {"#[korvo(rename = 1 + 2)] struct S;",
       {{"expected korvo rename attribute to be a string: `rename = \"...\"`", {"1 + 2"}}}},
      {"#[korvo(rename(serialize = 5))] struct S;",
       {{"expected korvo rename attribute to be a string: `serialize = \"...\"`", {"5"}}}},
      {"#[korvo(expecting = 'c')] struct S;",
       {{"expected korvo expecting attribute to be a string: `expecting = \"...\"`", {"'c'"}}}},
      {"#[korvo(tag = true)] enum E {}",
       {{"expected korvo tag attribute to be a string: `tag = \"...\"`", {"true"}}}},
      // A non-string `tag` or `content` makes no shape test.
      {"#[korvo(content = 1)] struct S;",
       {{"expected korvo content attribute to be a string: `content = \"...\"`", {"1"}}}},
      {"#[korvo(default = 5)] enum E {}",
       {{"expected korvo default attribute to be a string: `default = \"...\"`", {"5"}}}},
      // Suffixes: recorded, the literal is still used.
      {"#[korvo(expecting = \"x\"y)] struct S;",
       {{"unexpected suffix `y` on string literal", {"\"x\"y"}}}},
      {"#[korvo(from = \"u8\"y)] struct S;",
       {{"unexpected suffix `y` on string literal", {"\"u8\"y"}},
        {"failed to parse type: from = \"u8\"", {"\"u8\"y"}}}},
      {"#[korvo(bound = \"T: Clone\"y)] struct S;",
       {{"unexpected suffix `y` on string literal", {"\"T: Clone\"y"}}, {"*", {"\"T: Clone\"y"}}}},
      // No `=`, no value, neither `=` nor `(`: the attribute ends.
      {"#[korvo(expecting, transparent)] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(expecting =, transparent)] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(rename, transparent)] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(rename)] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(rename[x])] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(rename(), transparent)] struct S {}", {{"*", {"*"}}}},
      {"#[korvo(rename(other = \"a\"), transparent)] struct S {}",
       {{"malformed rename attribute, expected `rename(serialize = ..., deserialize = ...)`",
         {"other"}}}},
      {"#[korvo(bound(serialize = \"\", ser::ialize = \"\"))] struct S {}",
       {{"malformed bound attribute, expected `bound(serialize = ..., deserialize = ...)`",
         {"ser::ialize"}}}},
      // A flag with a value: the walk fails after the flag.
      {"#[korvo(transparent = 1)] #[korvo(transparent)] struct S {}",
       {{"*", {"*"}}, {"duplicate korvo attribute `transparent`", {"transparent", 2}}}},
  });
}

TEST(ContainerAttrTest, ParsedValues) {
  // The content of the literal is parsed again as a type, a path or a list of predicates, and a
  // failure is placed on the whole literal. The message quotes the value in escaped form, so a tab
  // comes out as `\t`. `bound = "T Clone"` serves both sides but is reported once, while two bad
  // values in `bound(serialize = ..., deserialize = ...)` give two messages. `remote` accepts
  // `a::B<T>`, but `default` needs the form `Vec::<u8>::new`.
  run_message_cases({
      {"#[korvo(from = \"Vec<\")] struct S;",
       {{"failed to parse type: from = \"Vec<\"", {"\"Vec<\""}}}},
      {"#[korvo(try_from = \"a\\tb\")] struct S;",
       {{"failed to parse type: try_from = \"a\\tb\"", {"\"a\\tb\""}}}},
      {"#[korvo(into = \"\")] struct S;", {{"failed to parse type: into = \"\"", {"\"\""}}}},
      {"#[korvo(remote = \"a b\")] struct S;", {{"failed to parse path: \"a b\"", {"\"a b\""}}}},
      {"#[korvo(crate = \"x::\")] struct S;", {{"failed to parse path: \"x::\"", {"\"x::\""}}}},
      {"#[korvo(default = \"f(\")] struct S {}", {{"failed to parse path: \"f(\"", {"\"f(\""}}}},
      {"#[korvo(bound = \"T Clone\")] struct S;", {{"*", {"\"T Clone\""}}}},
      // An expression path takes arguments only after `::`.
      {"#[korvo(default = \"Vec<u8>::new\")] struct S {}",
       {{"failed to parse path: \"Vec<u8>::new\"", {"\"Vec<u8>::new\""}}}},
      {"#[korvo(bound(serialize = \"T\", deserialize = \",\"))] struct S;",
       {{"*", {"\"T\""}}, {"*", {"\",\""}}}},
      {"#[korvo(bound = \"T: A,,\")] struct S;", {{"*", {"\"T: A,,\""}}}},
  });
}

TEST(ContainerAttrTest, RuleWords) {
  // Words are compared exactly: `Lowercase` and `camel` are rejected rather than mapped to a near
  // match. A bad word given for both sides at once is reported once, at the literal. On a struct
  // or union `rename_all_fields` is refused for the item's shape and the word `bad` gets no
  // message, but `3` still gets one, because the test for a string comes before the shape test.
  run_message_cases({
      {"#[korvo(rename_all = \"camel\")] struct S;", {{rule_message("camel"), {"\"camel\""}}}},
      {"#[korvo(rename_all(serialize = \"camel\", deserialize = \"snake\"))] struct S;",
       {{rule_message("camel"), {"\"camel\""}}, {rule_message("snake"), {"\"snake\""}}}},
      {"#[korvo(rename_all(deserialize = \"x\\\"y\"))] struct S;",
       {{rule_message("x\\\"y"), {"\"x\\\"y\""}}}},
      {"#[korvo(rename_all_fields = \"Lowercase\")] enum E {}",
       {{rule_message("Lowercase"), {"\"Lowercase\""}}}},
      {"#[korvo(rename_all_fields(serialize = \"a\", deserialize = \"b\"))] enum E {}",
       {{rule_message("a"), {"\"a\""}}, {rule_message("b"), {"\"b\""}}}},
      // On a struct: the value is read, the word is not; the message spans the
      // key and its value.
      {"#[korvo(rename_all_fields = \"camelCase\")] struct S;",
       {{"#[korvo(rename_all_fields)] can only be used on enums",
         {"rename_all_fields = \"camelCase\""}}}},
      {"#[korvo(rename_all_fields(serialize = \"bad\"))] union U { a: u8 }",
       {{"#[korvo(rename_all_fields)] can only be used on enums",
         {"rename_all_fields(serialize = \"bad\")"}}}},
      {"#[korvo(rename_all_fields = 3)] struct S;",
       {{"expected korvo rename_all_fields attribute to be a string: `rename_all_fields = "
         "\"...\"`",
         {"3"}},
        {"#[korvo(rename_all_fields)] can only be used on enums", {"rename_all_fields = 3"}}}},
  });
}

TEST(ContainerAttrTest, ItemShapes) {
  // `default` looks at the form of the struct, not at its field count: `struct S;` is refused, but
  // `struct S();` and `struct S {}` pass without a single field. `tag` needs an enum or named
  // fields, so `struct S {}` passes and `struct S(u8);` does not, while `content` is refused even
  // on `struct S {}`. For `untagged` the span is the key alone, for `tag = "t"` the key with its
  // value. The last case includes `transparent` on an enum, which only the later checks reject.
  run_message_cases({
      {"#[korvo(default)] struct S;",
       {{"#[korvo(default)] can only be used on structs that have fields", {""}}}},
      {"#[korvo(default)] struct S();", {}},
      {"#[korvo(default)] struct S {}", {}},
      {"#[korvo(default)] enum E { A }",
       {{"#[korvo(default)] can only be used on structs", {"default"}}}},
      {"#[korvo(default)] union U { a: u8 }",
       {{"#[korvo(default)] can only be used on structs", {"default"}}}},
      {"#[korvo(default = \"f\")] struct S;",
       {{"#[korvo(default = \"...\")] can only be used on structs that have fields",
         {"default = \"f\""}}}},
      {"#[korvo(default = \"f\")] enum E {}",
       {{"#[korvo(default = \"...\")] can only be used on structs", {"default = \"f\""}}}},
      {"#[korvo(untagged)] struct S;",
       {{"#[korvo(untagged)] can only be used on enums", {"untagged"}}}},
      {"#[korvo(tag = \"t\")] struct S {}", {}},
      {"#[korvo(tag = \"t\")] struct S(u8);",
       {{"#[korvo(tag = \"...\")] can only be used on enums and structs with named fields",
         {"tag = \"t\""}}}},
      {"#[korvo(tag = \"t\")] struct S;",
       {{"#[korvo(tag = \"...\")] can only be used on enums and structs with named fields",
         {"tag = \"t\""}}}},
      {"#[korvo(content = \"c\")] struct S {}",
       {{"#[korvo(content = \"...\")] can only be used on enums", {"content = \"c\""}}}},
      // Checked later, not here.
      {"#[korvo(transparent, deny_unknown_fields, from = \"A\", remote = \"R\")] enum E {}", {}},
  });
}

TEST(ContainerAttrTest, TagDecisions) {
  // With an internal tag, unit, struct and one-field variants pass. In `A(u8), B(u8, u8), C()` B
  // is reported and C is not, although zero fields are wrong too, as `D()` in the next case shows.
  // Adding `content` makes the two-field tuple acceptable. Contradicting keys each get the same
  // text, so `untagged`, `tag` and `content` together give three messages. `bogus` is written last
  // but reported first, because the decisions are made after the walk, and `field_identifier` is
  // reported before `variant_identifier` against their source order.
  run_message_cases({
      // Only the first tuple variant of the wrong arity, written with its
      // attributes.
      {"#[korvo(tag = \"t\")] enum E { A(u8), #[doc = \"b\"] B(u8, u8), C() }",
       {{"#[korvo(tag = \"...\")] cannot be used with tuple variants",
         {"#[doc = \"b\"] B(u8, u8)"}}}},
      {"#[korvo(tag = \"t\")] enum E { A, B {}, C(u8), D() }",
       {{"#[korvo(tag = \"...\")] cannot be used with tuple variants", {"D()"}}}},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { A(u8, u8) }", {}},
      {"#[korvo(content = \"c\")] enum E {}",
       {{"#[korvo(tag = \"...\", content = \"...\")] must be used together", {"content"}}}},
      {"#[korvo(untagged, tag = \"t\", content = \"c\")] enum E {}",
       {{"untagged enum cannot have #[korvo(tag = \"...\", content = \"...\")]", {"untagged"}},
        {"untagged enum cannot have #[korvo(tag = \"...\", content = \"...\")]", {"tag"}},
        {"untagged enum cannot have #[korvo(tag = \"...\", content = \"...\")]", {"content"}}}},
      {"#[korvo(content = \"c\")] #[korvo(untagged)] enum E {}",
       {{"untagged enum cannot have #[korvo(content = \"...\")]", {"untagged"}},
        {"untagged enum cannot have #[korvo(content = \"...\")]", {"content"}}}},
      // Key messages first, then the tag decision, then the identifier one.
      {"#[korvo(variant_identifier, field_identifier, content = \"c\", bogus)] enum E {}",
       {{"unknown korvo container attribute `bogus`", {"bogus"}},
        {"#[korvo(tag = \"...\", content = \"...\")] must be used together", {"content"}},
        {"#[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set",
         {"field_identifier"}},
        {"#[korvo(field_identifier)] and #[korvo(variant_identifier)] cannot both be set",
         {"variant_identifier"}}}},
      {"#[korvo(field_identifier)] struct S;",
       {{"#[korvo(field_identifier)] can only be used on an enum", {"struct"}}}},
      {"#[korvo(variant_identifier)] pub union U { a: u8 }",
       {{"#[korvo(variant_identifier)] can only be used on an enum", {"union"}}}},
  });
}

// ---------------------------------------------------------------------------
// The record of clean items

TEST(ContainerAttrTest, NamesAndRules) {
  Read r = read(
      "#[korvo(rename(serialize = \"ser\"), rename_all = \"camelCase\")]\n"
      "#[korvo(rename_all_fields(deserialize = \"kebab-case\"))] enum r#Thing {}");
  ASSERT_TRUE(r.record);
  EXPECT_FALSE(r.error.has_value());
  const MultiName& name = r.record->name();
  // Only the serialize side was given, so its name comes from the literal and has the literal's
  // span, while the deserialize side below falls back to the identifier.
  EXPECT_EQ(name.serialize_name().value, "ser");
  EXPECT_TRUE(name.serialize_given());
  EXPECT_EQ(covered(*r.parsed, tokens_of(name.serialize_name())), "\"ser\"");
  // The source name loses its `r#` and keeps the identifier's span.
  EXPECT_EQ(name.deserialize_name().value, "Thing");
  EXPECT_FALSE(name.deserialize_given());
  EXPECT_EQ(covered(*r.parsed, tokens_of(name.deserialize_name())), "r#Thing");
  EXPECT_TRUE(name.deserialize_aliases().empty());
  // One word without a list sets both sides; the list form below sets only the side it names.
  EXPECT_EQ(r.record->rename_all_rules(),
            (RenameAllRules{RenameRule::CamelCase, RenameRule::CamelCase}));
  EXPECT_EQ(r.record->rename_all_fields_rules(),
            (RenameAllRules{RenameRule::None, RenameRule::KebabCase}));

  // The Rust escape is decoded before the name is stored, so the record holds the character
  // itself, and one plain value serves both sides.
  Read plain = read("#[korvo(rename = \"x\\u{e9}\")] struct S;");
  ASSERT_TRUE(plain.record);
  EXPECT_EQ(plain.record->name().serialize_name().value, "x\u00e9");
  EXPECT_EQ(plain.record->name().deserialize_name().value, "x\u00e9");
  EXPECT_TRUE(plain.record->name().deserialize_given());
  EXPECT_EQ(plain.record->rename_all_rules(), (RenameAllRules{}));

  // A rejected word leaves both sides None; a repeated side leaves its own
  // side alone.
  Read bad = read(
      "#[korvo(rename_all = \"camel\", rename(serialize = \"a\", serialize = \"b\", "
      "deserialize = \"d\"))] struct S;");
  ASSERT_TRUE(bad.record);
  EXPECT_EQ(bad.record->rename_all_rules(), (RenameAllRules{}));
  // Two values for one side cancel each other: neither `a` nor `b` is taken and the name falls
  // back to the identifier, while `d` on the other side stands.
  EXPECT_EQ(bad.record->name().serialize_name().value, "S");
  EXPECT_EQ(bad.record->name().deserialize_name().value, "d");
}

TEST(ContainerAttrTest, FlagsAndDefaults) {
  // `default_path` counts only for the kind Path. The last two flags are read from plain Rust
  // attributes, `non_exhaustive` and `repr`, and not from the korvo list.
  struct Case {
    std::string source;
    Default::Kind default_kind;
    std::string default_path;
    bool transparent, deny_unknown_fields, non_exhaustive, is_packed;
  };
  // `packed` must be a direct argument of `repr`, with or without a value: `packed(4)` counts, but
  // `align(packed)` has the word one level down, `r#packed` does not match, and `repr = "packed"`
  // is no list. It is also found in a second `repr` after `repr(u8)`. `default = 5` is a faulty
  // value and leaves the kind at None.
  const Vec<Case> cases = {
      {"struct S;", Default::Kind::None, "", false, false, false, false},
      {"#[korvo(default)] struct S(u8);", Default::Kind::Default, "", false, false, false, false},
      {"#[korvo(default = \"my::func\")] struct S {}", Default::Kind::Path, "my::func", false,
       false, false, false},
      {"#[korvo(default = \"Vec::<u8>::new\", transparent)] struct S();", Default::Kind::Path,
       "Vec::<u8>::new", true, false, false, false},
      {"#[korvo(default = 5)] struct S {}", Default::Kind::None, "", false, false, false, false},
      {"#[korvo(default = \"<T as Trait>::f\")] struct S {}", Default::Kind::Path,
       "<T as Trait>::f", false, false, false, false},
      {"#[korvo(deny_unknown_fields)] #[non_exhaustive] enum E {}", Default::Kind::None, "", false,
       true, true, false},
      // Only the bare form counts.
      {"#[non_exhaustive(x)] #[korvo::non_exhaustive] struct S;", Default::Kind::None, "", false,
       false, false, false},
      {"#[repr(C, packed)] struct S;", Default::Kind::None, "", false, false, false, true},
      {"#[repr(packed(4))] struct S;", Default::Kind::None, "", false, false, false, true},
      {"#[repr(align(8))] #[repr] #[repr = \"packed\"] struct S;", Default::Kind::None, "", false,
       false, false, false},
      {"#[repr(align(packed))] #[repr(r#packed)] struct S;", Default::Kind::None, "", false, false,
       false, false},
      {"#[repr(u8)] #[repr(packed)] union U { a: u8 }", Default::Kind::None, "", false, false,
       false, true},
      {"#[packed] #[korvo(transparent)] struct S(u8);", Default::Kind::None, "", true, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Read r = read(c.source);
    // Ends the whole test, not just this case, so later cases are not tried after a source that
    // fails to parse.
    ASSERT_TRUE(r.record);
    const Container& rec = *r.record;
    EXPECT_EQ(rec.default_().kind(), c.default_kind);
    EXPECT_EQ(rec.default_().is_none(), c.default_kind == Default::Kind::None);
    if (c.default_kind == Default::Kind::Path) {
      ASSERT_NE(rec.default_().path(), nullptr);
      // The expected text is normalized so that spacing does not decide the comparison.
      EXPECT_EQ(printed(*rec.default_().path()), normalized(c.default_path));
    } else {
      // The path is null for None and for Default alike, so a caller must look at the kind to tell
      // them apart.
      EXPECT_EQ(rec.default_().path(), nullptr);
    }
    EXPECT_EQ(rec.transparent(), c.transparent);
    EXPECT_EQ(rec.deny_unknown_fields(), c.deny_unknown_fields);
    EXPECT_EQ(rec.non_exhaustive(), c.non_exhaustive);
    EXPECT_EQ(rec.is_packed(), c.is_packed);
  }
}

TEST(ContainerAttrTest, Tagging) {
  struct Case {
    std::string source;
    TagType tag;
    Identifier identifier;
  };
  // Contradictory or misplaced keys fall back to external tagging: `untagged` with `content`,
  // `content` alone, and `tag` on a tuple struct all end up there. A tuple variant under `tag` is
  // different: `B(u8, u8)` earns a message, but the record stays internal. The identifier is
  // decided apart from the tag, so `variant_identifier, untagged` sets both, while the two
  // identifier keys together give None. Tag and content are the decoded literals, so the raw
  // string yields `a"b`, and `content` may be written before `tag`.
  const Vec<Case> cases = {
      {"enum E {}", TagType::external(), Identifier::None},
      {"#[korvo(untagged)] enum E {}", TagType::untagged(), Identifier::None},
      {"#[korvo(tag = \"t\")] enum E { A(u8), B(u8, u8) }", TagType::internal("t"),
       Identifier::None},
      {"#[korvo(tag = \"t\")] struct S {}", TagType::internal("t"), Identifier::None},
      {"#[korvo(tag = \"t\")] struct S(u8);", TagType::external(), Identifier::None},
      {"#[korvo(content = \"c\")] #[korvo(tag = \"t\")] enum E {}", TagType::adjacent("t", "c"),
       Identifier::None},
      {"#[korvo(tag = r#\"a\"b\"#, content = \"\\u{1F600}\")] enum E {}",
       TagType::adjacent("a\"b", "\U0001F600"), Identifier::None},
      {"#[korvo(content = \"c\")] enum E {}", TagType::external(), Identifier::None},
      {"#[korvo(untagged, content = \"c\")] enum E {}", TagType::external(), Identifier::None},
      {"#[korvo(untagged)] struct S {}", TagType::external(), Identifier::None},
      {"#[korvo(field_identifier)] enum E {}", TagType::external(), Identifier::Field},
      {"#[korvo(variant_identifier, untagged)] enum E {}", TagType::untagged(),
       Identifier::Variant},
      {"#[korvo(variant_identifier, field_identifier)] enum E {}", TagType::external(),
       Identifier::None},
      {"#[korvo(field_identifier)] struct S;", TagType::external(), Identifier::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Read r = read(c.source);
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.record->tag().kind(), c.tag.kind());
    EXPECT_EQ(r.record->tag().tag(), c.tag.tag());
    EXPECT_EQ(r.record->tag().content(), c.tag.content());
    EXPECT_EQ(r.record->identifier(), c.identifier);
  }
}

TEST(ContainerAttrTest, TypesPathsBoundsAndTexts) {
  // An absent value and an empty list are different expectations: `none` says that the side has no
  // bound of its own, `list_of({})` that a bound was given but holds no predicate.
  struct Case {
    std::string source;
    std::string from, try_from, into, remote, crate, ser_bound, de_bound;
    Optional<std::string> expecting;
  };
  const std::string none = kAbsent;
  // Repeating a side drops it: two `serialize` bounds leave that side absent, not set to the first
  // of them, while the faulty `deserialize = 1` beside them gives an empty list. A suffix makes
  // `from` and `crate` absent, yet `expecting = "x"y` still holds `x`. In the raw string, `\n`
  // stays a backslash and an `n`. `self::Self` is kept as written, unlike a bare `Self`, which the
  // span test below sees replaced.
  const Vec<Case> cases = {
      {"struct S;", none, none, none, none, none, none, none, nullopt},
      {"#[korvo(from = \"Vec<String>\", try_from = \"&'static str\", into = \"(u8, [u16; 4])\")] "
       "struct S;",
       "Vec<String>", "&'static str", "(u8, [u16; 4])", none, none, none, none, nullopt},
      {"#[korvo(from = \"<T as Tr>::X\", into = \"fn(u8) -> u8\")] struct S;", "<T as Tr>::X", none,
       "fn(u8) -> u8", none, none, none, none, nullopt},
      {"#[korvo(remote = \"other::Thing\", crate = \"::k::v\")] struct S;", none, none, none,
       "other::Thing", "::k::v", none, none, nullopt},
      {"#[korvo(remote = \"self::Self\")] struct S;", none, none, none, "self::Self", none, none,
       none, nullopt},
      {"#[korvo(remote = \"a::B<T>\", crate = \"crate::x\")] struct S;", none, none, none,
       "a::B<T>", "crate::x", none, none, nullopt},
      {"#[korvo(remote = \"B::<T, U>\")] struct S;", none, none, none, "B::<T, U>", none, none,
       none, nullopt},
      {"#[korvo(bound = \"\")] struct S;", none, none, none, none, none, list_of({}), list_of({}),
       nullopt},
      {"#[korvo(bound = \"T: Clone,\")] struct S;", none, none, none, none, none,
       list_of({"T: Clone"}), list_of({"T: Clone"}), nullopt},
      {"#[korvo(bound(serialize = \"T: A + 'a, 'a: 'b\"))] struct S;", none, none, none, none, none,
       list_of({"T: A + 'a", "'a: 'b"}), none, nullopt},
      {"#[korvo(bound(deserialize = \"for<'x> F: Fn(&'x str), <T as X>::Y: Z\"))] struct S;", none,
       none, none, none, none, none, list_of({"for<'x> F: Fn(&'x str)", "<T as X>::Y: Z"}),
       nullopt},
      // Failing values still give their side an empty list.
      {"#[korvo(bound = \"T Clone\")] struct S;", none, none, none, none, none, list_of({}),
       list_of({}), nullopt},
      {"#[korvo(bound = 5)] struct S;", none, none, none, none, none, list_of({}), list_of({}),
       nullopt},
      {"#[korvo(bound(serialize = \"T: A\", serialize = \"T: B\", deserialize = 1))] struct S;",
       none, none, none, none, none, none, list_of({}), nullopt},
      {"#[korvo(from = \"u8\"y, crate = \"x\"s)] struct S;", none, none, none, none, none, none,
       none, nullopt},
      {"#[korvo(expecting = \"a \\\"quoted\\\" thing\")] struct S;", none, none, none, none, none,
       none, none, "a \"quoted\" thing"},
      {"#[korvo(expecting = \"x\"y)] struct S;", none, none, none, none, none, none, none, "x"},
      {"#[korvo(expecting = r\"\\n\")] struct S;", none, none, none, none, none, none, none, "\\n"},
  };
  // Accessors return a null pointer for an absent value, which is mapped to the same marker that
  // the table uses.
  auto opt = [](const auto* node) { return node ? printed(*node) : kAbsent; };
  // The marker must not be normalized, as it is compared with the marker from `opt` and is not
  // Rust source.
  auto want = [&](const std::string& rust) { return rust == kAbsent ? kAbsent : normalized(rust); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Read r = read(c.source);
    ASSERT_TRUE(r.record);
    const Container& rec = *r.record;
    EXPECT_EQ(opt(rec.type_from()), want(c.from));
    EXPECT_EQ(opt(rec.type_try_from()), want(c.try_from));
    EXPECT_EQ(opt(rec.type_into()), want(c.into));
    EXPECT_EQ(opt(rec.remote()), want(c.remote));
    EXPECT_EQ(opt(rec.custom_korvo_path()), want(c.crate));
    EXPECT_EQ(printed_list(rec.ser_bound()), c.ser_bound);
    EXPECT_EQ(printed_list(rec.de_bound()), c.de_bound);
    EXPECT_EQ(rec.expecting() ? Optional<std::string>(*rec.expecting()) : nullopt, c.expecting);
  }
}

// Tokens read from a string carry the literal's span; `remote = "Self"`
// carries the item's name.
TEST(ContainerAttrTest, SpansOfParsedValues) {
  Read r =
      read("#[korvo(from = \"Vec<u8>\", remote = \"Self\", bound = \"T: A\")] pub struct Local;");
  ASSERT_TRUE(r.record);
  EXPECT_FALSE(r.error.has_value());
  // Every token, the brackets included, at the literal.
  auto literal = attr_testing::locate(r.parsed->source, {"\"Vec<u8>\""});
  ASSERT_TRUE(literal);
  TokenStream from = tokens_of(*r.record->type_from());
  // Four tokens: `Vec`, `<`, `u8` and `>`. The size is asserted first so that the loop cannot pass
  // on an empty stream.
  ASSERT_EQ(from.size(), 4u);
  for (const TokenTree& t : from) EXPECT_EQ(r.parsed->map.range(t.span()), *literal);
  TokenStream remote = tokens_of(*r.record->remote());
  ASSERT_EQ(remote.size(), 1u);
  EXPECT_EQ(remote[0].text(), "Local");
  // The place is the name after `struct`, not the literal `"Self"`, so a message placed on the
  // remote path points at the item.
  EXPECT_EQ(covered(*r.parsed, remote), "Local");
  EXPECT_EQ(covered(*r.parsed, tokens_of(r.record->ser_bound()->front())), "\"T: A\"");

  Read raw = read("#[korvo(remote = \"Self\")] struct r#Local;");
  ASSERT_TRUE(raw.record);
  // The replacement is the identifier as written, so `r#` survives here, unlike in name(), which
  // drops it.
  EXPECT_EQ(tokens_of(*raw.record->remote()).to_string(), "r#Local");
}

}  // namespace
}  // namespace korvo::internals::attr
