/*
 * Checks the Rust deserializing code generated for structs with named fields and for struct
 * variants. with_de_params parses a source item and hands the test its container and parameters;
 * the test runs the generator, and split_body separates the key enum's items from the visitor.
 * String builders such as slot, key_loop and slot_read supply the expected Rust piece by piece, in
 * the order it should be emitted, and SameTokens compares the two. Later tests call the map or key
 * generator alone, search the compact text or look at the source spans of single tokens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/struct_.h"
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

// Copies the half-open range [begin, end) and clamps end to the stream's size, so a range past the
// end gives a shorter or empty stream.
TokenStream slice(const TokenStream& s, size_t begin, size_t end) {
  TokenStream out;
  for (size_t i = begin; i < end && i < s.size(); ++i) out.push(s[i]);
  return out;
}

// The body split where the visitor type starts: the identifier items
// before it (whose insides are the identifier module's), and the rest.
struct Split {
  TokenStream key_items, rest;
};

// Looks for `#`, one more tree, `struct` and `__Visitor` in a row. A bracketed group is one tree,
// so in `#[doc(hidden)] struct __Visitor` the keyword stands at i + 2 and the name at i + 3.
Split split_body(const TokenStream& body) {
  // Written as i + 3 < size, not i < size - 3: sizes are unsigned, and with fewer than three trees
  // the subtraction would wrap around.
  for (size_t i = 0; i + 3 < body.size(); ++i) {
    if (body[i].is_punct('#') && body[i + 2].is_ident("struct") &&
        body[i + 3].is_ident("__Visitor")) {
      return {slice(body, 0, i), slice(body, i, body.size())};
    }
  }
  // ASSERT macros need a void function, so a missing visitor is a non-fatal failure here and the
  // caller goes on with two empty streams.
  ADD_FAILURE() << "no __Visitor in " << body.to_string();
  return {};
}

// `#[allow(..)] #[doc(hidden)] enum __Field <..>? {..}`: the tokens up to its
// variant list.
TokenStream field_enum(const TokenStream& key_items) {
  // The attributes are bracket groups and the lifetime list is loose punctuation, so the first
  // brace group at this level is the variant list. It is kept, hence i + 1.
  for (size_t i = 0; i < key_items.size(); ++i) {
    if (key_items[i].is_group(Delimiter::Brace)) return slice(key_items, 0, i + 1);
  }
  return key_items;
}

// Leaves the method's brace open. The text after the constructor ends in `} }`, which closes
// visit_map and then the visitor's impl block.
const char* const kMapHead =
    "#[inline] fn visit_map<__A>(self, mut __map: __A) -> "
    "_korvo::__private229::Result<Self::Value, __A::Error> where __A: "
    "_korvo::de::MapAccess<'de>, { ";

// A slot starts as None so that the loop can recognise a repeated key and the code after it a
// missing one. The number i is the field's position in the declaration, skipped fields included.
std::string slot(int i, const std::string& ty) {
  return "let mut __field" + std::to_string(i) + ": _korvo::__private229::Option<" + ty +
         "> = _korvo::__private229::None; ";
}

// The duplicate test stands before next_value, so a repeated key returns an error without its
// value being read. i picks the slot and name goes into the error: key_arm(2, "see", "u32") fills
// __field2 and reports "see".
std::string key_arm(int i, const std::string& name, const std::string& ty) {
  std::string var = "__field" + std::to_string(i);
  return "__Field::" + var + " => { if _korvo::__private229::Option::is_some(&" + var +
         ") { return _korvo::__private229::Err(<__A::Error as "
         "_korvo::de::Error>::duplicate_field(\"" +
         name + "\")); } " + var +
         " = _korvo::__private229::Some(_korvo::de::MapAccess::next_value::<" + ty +
         ">(&mut __map)?); } ";
}

// The closing text ends the match and the while but not visit_map, because the slots still have to
// be read after the loop.
std::string key_loop(const std::string& arms) {
  return "while let _korvo::__private229::Some(__key) = "
         "_korvo::de::MapAccess::next_key::<__Field>(&mut __map)? { match __key { " +
         arms + "} } ";
}

// The value of an unknown key is still read, as IgnoredAny, so that the input moves on to the next
// key.
const char* const kIgnoreArm =
    "_ => { let _ = _korvo::de::MapAccess::next_value::<_korvo::de::IgnoredAny>(&mut __map)?; } ";

// Keeps an entry that matches no ordinary field for the flattened ones. The pair is wrapped in
// Some so that a claimed entry can be told from one left over, which kLeftover relies on.
const char* const kOtherArm =
    "__Field::__other(__name) => { __collect.push(_korvo::__private229::Some((__name, "
    "_korvo::de::MapAccess::next_value_seed(&mut __map, "
    "_korvo::__private229::de::ContentVisitor::new())?))); } ";

const char* const kCollect =
    "let mut __collect = _korvo::__private229::Vec::<_korvo::__private229::Option<("
    "_korvo::__private229::de::Content, _korvo::__private229::de::Content)>>::new(); ";

// Shadows the optional slot with a plain value of the same name, so the constructor can use
// __field0 directly. The text in `missing` must bring its own trailing comma, as in "mk_b(),",
// since none is added here.
std::string slot_read(int i, const std::string& missing) {
  std::string var = "__field" + std::to_string(i);
  return "let " + var + " = match " + var + " { _korvo::__private229::Some(" + var + ") => " + var +
         ", _korvo::__private229::None => " + missing + " }; ";
}

std::string missing_field(const std::string& name) {
  return "_korvo::__private229::de::missing_field(\"" + name + "\")?,";
}

// A flattened field has no slot and no missing arm. It is read after the loop from the collected
// entries, passed as &mut so that several flattened fields can work through the same collection in
// turn.
std::string flat_read(int i, const std::string& ty, const std::string& fn) {
  return "let __field" + std::to_string(i) + ": " + ty + " = " + fn +
         "(_korvo::__private229::de::FlatMapDeserializer(&mut __collect, "
         "_korvo::__private229::PhantomData))?; ";
}

// Must come after the flattened reads, because an entry still Some at that point was claimed by
// none of them. The first such entry fails the method, with the key in the message if
// content_as_str gives a string and a general message otherwise.
const char* const kLeftover =
    "if let _korvo::__private229::Some(_korvo::__private229::Some((__key, _))) = "
    "__collect.into_iter().filter(_korvo::__private229::Option::is_some).next() { "
    "if let _korvo::__private229::Some(__key) = _korvo::__private229::de::content_as_str(&__key) "
    "{ return _korvo::__private229::Err(_korvo::de::Error::custom(format_args!(\"unknown field "
    "`{}`\", &__key))); } else { return "
    "_korvo::__private229::Err(_korvo::de::Error::custom(format_args!(\"unexpected map key\"))); "
    "} } ";

// var is the position in the declaration and names the variable; index counts the elements read
// before and goes into invalid_length. They differ after a skipped field: seq_element(2, "u32", 1,
// ..) binds __field2 and reports 1usize.
std::string seq_element(int var, const std::string& ty, int index, const std::string& expecting) {
  return "let __field" + std::to_string(var) + " = match _korvo::de::SeqAccess::next_element::<" +
         ty +
         ">(&mut __seq)? { _korvo::__private229::Some(__value) => __value, "
         "_korvo::__private229::None => return "
         "_korvo::__private229::Err(_korvo::de::Error::invalid_length(" +
         std::to_string(index) + "usize, &\"" + expecting + "\")), }; ";
}

const char* const kSeqHead =
    "#[inline] fn visit_seq<__A>(self, mut __seq: __A) -> "
    "_korvo::__private229::Result<Self::Value, __A::Error> where __A: "
    "_korvo::de::SeqAccess<'de>, { ";

// ---------------------------------------------------------------------------
// Whole struct bodies

TEST(DeStruct, PlainStructWithSkippedAndAliasedFields) {
  with_de_params(
      "struct S { a: u8, #[korvo(skip_deserializing)] b: u16, "
      "#[korvo(rename = \"see\", alias = \"c2\")] c: u32 }",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::struct_::deserialize(params, struct_fields(cont), cont.attrs,
                                                 de::StructContext::struct_());
        EXPECT_EQ(body.kind, Fragment::Kind::Block);
        Split split = split_body(body.tokens);
        // The skipped field is no key, but the third field is still `__field2`.
        EXPECT_TRUE(SameTokens(field_enum(split.key_items),
                               "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { "
                               "__field0, __field2, __ignore, }"));
        // The count covers the fields read from a sequence, so three declared fields with one
        // skipped give 2.
        const std::string seq_text = "struct S with 2 elements";
        // The skipped b is filled in two ways: visit_seq binds __field1 to a default between the
        // two reads, while visit_map has no slot for it and writes the default into the
        // constructor. Errors about c say "see", not the alias, but FIELDS lists both.
        EXPECT_TRUE(SameTokens(
            split.rest,
            visitor_head("S", "struct S") + kSeqHead + seq_element(0, "u8", 0, seq_text) +
                "let __field1 = _korvo::__private229::Default::default(); " +
                seq_element(2, "u32", 1, seq_text) +
                "_korvo::__private229::Ok(S { a: __field0, b: __field1, c: __field2 }) } " +
                kMapHead + slot(0, "u8") + slot(2, "u32") +
                key_loop(key_arm(0, "a", "u8") + key_arm(2, "see", "u32") + kIgnoreArm) +
                slot_read(0, missing_field("a")) + slot_read(2, missing_field("see")) +
                "_korvo::__private229::Ok(S { a: __field0, b: "
                "_korvo::__private229::Default::default(), c: __field2 }) } } "
                // Every accepted name, sorted by text.
                "#[doc(hidden)] const FIELDS: &'static [&'static str] = &[\"a\", \"c2\", \"see\"]; "
                "_korvo::Deserializer::deserialize_struct(__deserializer, \"S\", FIELDS, " +
                visitor_value("S") + ")"));
      });
}

// The rename to "Eff" leaves no trace in the visitor half: the expecting text and the constructor
// use F, and deserialize_map takes no name.
TEST(DeStruct, FlattenWithDenyUnknownFieldsReadsAMap) {
  with_de_params(
      "#[korvo(deny_unknown_fields, rename = \"Eff\")] struct F { a: u8, #[korvo(flatten)] rest: M "
      "}",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::struct_::deserialize(params, struct_fields(cont), cont.attrs,
                                                 de::StructContext::struct_());
        Split split = split_body(body.tokens);
        // With a flattened field an unknown key is kept instead of ignored, even under
        // deny_unknown_fields. __other holds it as Content<'de>, which is why the enum gains a
        // lifetime.
        EXPECT_TRUE(SameTokens(field_enum(split.key_items),
                               "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field<'de> { "
                               "__field0, __other(_korvo::__private229::de::Content<'de>), }"));
        // No visit_seq, no FIELDS.
        EXPECT_TRUE(SameTokens(
            split.rest, visitor_head("F", "struct F") + kMapHead + slot(0, "u8") + kCollect +
                            key_loop(key_arm(0, "a", "u8") + kOtherArm) +
                            slot_read(0, missing_field("a")) +
                            flat_read(1, "M", "_korvo::de::Deserialize::deserialize") + kLeftover +
                            "_korvo::__private229::Ok(F { a: __field0, rest: __field1 }) } } "
                            "_korvo::Deserializer::deserialize_map(__deserializer, " +
                            visitor_value("F") + ")"));
      });
}

TEST(DeStruct, VariantContexts) {
  struct Case {
    const char* source;
    de::StructContext::Kind kind;
    // seq says whether visit_seq is expected. seed says whether the visitor must also implement
    // DeserializeSeed, which in these rows is needed just for the flattened, externally tagged
    // variant.
    bool seq, seed;
    std::string expecting, entry;
  };
  // The table keeps c_str() pointers into these two strings, so they have to outlive the loop.
  const std::string flat = "enum E { V { a: u8, #[korvo(flatten)] r: M } }";
  const std::string plain = "enum E { V { a: u8 } }";
  // An externally tagged variant is read through __variant, the other kinds through
  // __deserializer. struct_variant takes a FIELDS list, which a flattened variant does not have,
  // so that row expects newtype_variant_seed. In the last row the enum's expecting text replaces
  // "struct variant E::V".
  for (const Case& c : Vec<Case>{
           {plain.c_str(), de::StructContext::Kind::ExternallyTaggedVariant, true, false,
            "struct variant E::V", "_korvo::de::VariantAccess::struct_variant(__variant, FIELDS, "},
           {flat.c_str(), de::StructContext::Kind::ExternallyTaggedVariant, false, true,
            "struct variant E::V", "_korvo::de::VariantAccess::newtype_variant_seed(__variant, "},
           {plain.c_str(), de::StructContext::Kind::InternallyTaggedVariant, true, false,
            "struct variant E::V", "_korvo::Deserializer::deserialize_any(__deserializer, "},
           {flat.c_str(), de::StructContext::Kind::InternallyTaggedVariant, false, false,
            "struct variant E::V", "_korvo::Deserializer::deserialize_any(__deserializer, "},
           {plain.c_str(), de::StructContext::Kind::UntaggedVariant, false, false,
            "struct variant E::V", "_korvo::Deserializer::deserialize_any(__deserializer, "},
           {"#[korvo(expecting = \"an E\")] enum E { V { a: u8 } }",
            de::StructContext::Kind::UntaggedVariant, false, false, "an E",
            "_korvo::Deserializer::deserialize_any(__deserializer, "},
       }) {
    with_de_params(c.source, [&](const Parsed&, const Container& cont,
                                 const de::Parameters& params) {
      const internals::Variant& v = cont.data.as_enum()->variants.front();
      de::StructContext context{c.kind, &v.ident};
      // The fields come from the variant but the attributes from the enum, which is how the enum's
      // expecting text reaches the visitor.
      Fragment body = de::struct_::deserialize(params, v.fields, cont.attrs, context);
      Split split = split_body(body.tokens);
      bool flatten = v.fields.size() == 2;
      std::string want = visitor_head("E", c.expecting);
      if (c.seq) {
        want += std::string(kSeqHead) +
                seq_element(0, "u8", 0,
                            c.expecting == "an E" ? "an E" : c.expecting + " with 1 element") +
                "_korvo::__private229::Ok(E::V { a: __field0 }) } ";
      }
      want += kMapHead + slot(0, "u8");
      if (flatten) {
        want += kCollect + key_loop(key_arm(0, "a", "u8") + kOtherArm) +
                slot_read(0, missing_field("a")) +
                flat_read(1, "M", "_korvo::de::Deserialize::deserialize") +
                "_korvo::__private229::Ok(E::V { a: __field0, r: __field1 }) } } ";
      } else {
        want += key_loop(key_arm(0, "a", "u8") + kIgnoreArm) + slot_read(0, missing_field("a")) +
                "_korvo::__private229::Ok(E::V { a: __field0 }) } } ";
      }
      if (c.seed) {
        // newtype_variant_seed is handed the visitor as its seed, so the visitor needs this second
        // impl. Its deserialize passes self on to deserialize_map, and the data then arrives in
        // visit_map.
        want +=
            "#[automatically_derived] impl<'de> _korvo::de::DeserializeSeed<'de> for "
            "__Visitor<'de> { type Value = E; fn deserialize<__D>(self, __deserializer: __D) -> "
            "_korvo::__private229::Result<Self::Value, __D::Error> where __D: "
            "_korvo::Deserializer<'de>, { _korvo::Deserializer::deserialize_map(__deserializer, "
            "self) } } ";
      }
      // FIELDS depends on flattening, not on the entry call: it is also expected in the rows where
      // deserialize_any takes no field list.
      if (!flatten) {
        want += "#[doc(hidden)] const FIELDS: &'static [&'static str] = &[\"a\"]; ";
      }
      want += c.entry + visitor_value("E") + ")";
      EXPECT_TRUE(SameTokens(split.rest, want)) << c.source << " kind " << int(c.kind);
    });
  }
}

TEST(DeStruct, EverythingSkipped) {
  struct Case {
    const char* source;
    // These members share their names with helper functions. The table's initializers stand
    // outside the struct, so key_loop(kIgnoreArm) there still calls the function.
    std::string field_enum, key_loop;
  };
  const std::string all_skipped = "{ #[korvo(skip_deserializing)] a: u8 }";
  // In the two denying rows __Field has no variants, so no value of it can exist and a key loop
  // would have nothing to match. next_key is called once instead, and `match __impossible {}`
  // covers the Some case without any arm. An empty map gives None and goes on to the constructor.
  for (const Case& c : Vec<Case>{
           // The whole map is still read, every entry discarded.
           {"struct Z { #[korvo(skip_deserializing)] a: u8 }",
            "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { __ignore, }",
            key_loop(kIgnoreArm)},
           // No key is known: an empty map passes, any key fails in the
           // identifier visitor.
           {"#[korvo(deny_unknown_fields)] struct Z { #[korvo(skip_deserializing)] a: u8 }",
            "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { }",
            "_korvo::__private229::Option::map(_korvo::de::MapAccess::next_key::<__Field>(&mut "
            "__map)?, |__impossible| match __impossible {}); "},
           {"#[korvo(deny_unknown_fields)] struct Z {}",
            "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { }",
            "_korvo::__private229::Option::map(_korvo::de::MapAccess::next_key::<__Field>(&mut "
            "__map)?, |__impossible| match __impossible {}); "},
       }) {
    with_de_params(
        c.source, [&](const Parsed&, const Container& cont, const de::Parameters& params) {
          Fragment body = de::struct_::deserialize(params, struct_fields(cont), cont.attrs,
                                                   de::StructContext::struct_());
          Split split = split_body(body.tokens);
          EXPECT_TRUE(SameTokens(field_enum(split.key_items), c.field_enum)) << c.source;
          bool empty = struct_fields(cont).empty();
          std::string value = empty ? "Z {}" : "Z { a: _korvo::__private229::Default::default() }";
          std::string seq_body =
              empty ? "" : "let __field0 = _korvo::__private229::Default::default(); ";
          std::string seq_value = empty ? "Z {}" : "Z { a: __field0 }";
          // FIELDS is expected even as an empty list, because deserialize_struct takes it as an
          // argument. The sequence parameter is `_`, since no element is read.
          EXPECT_TRUE(SameTokens(
              split.rest,
              visitor_head("Z", "struct Z") +
                  "#[inline] fn visit_seq<__A>(self, _: __A) -> "
                  "_korvo::__private229::Result<Self::Value, __A::Error> where __A: "
                  "_korvo::de::SeqAccess<'de>, { " +
                  seq_body + "_korvo::__private229::Ok(" + seq_value + ") } " + kMapHead +
                  c.key_loop + "_korvo::__private229::Ok(" + value + ") } } " +
                  "#[doc(hidden)] const FIELDS: &'static [&'static str] = &[]; "
                  "_korvo::Deserializer::deserialize_struct(__deserializer, \"Z\", FIELDS, " +
                  visitor_value("Z") + ")"))
              << c.source;
        });
  }
}

TEST(DeStruct, StaticBorrowKeepsTheIdentifierTypesDeLifetime) {
  // s can borrow just from input that lives for 'static. That outweighs the shorter borrow of t,
  // so the visitor is written for 'static and keeps 'a merely as a parameter of St. The flattened
  // m brings 'de into the key enum.
  with_de_params(
      "struct St<'a> { s: &'static str, #[korvo(borrow)] t: &'a str, #[korvo(flatten)] m: M }",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::struct_::deserialize(params, struct_fields(cont), cont.attrs,
                                                 de::StructContext::struct_());
        Split split = split_body(body.tokens);
        // The enum declares 'de as a parameter of its own, so the name stays here although the
        // visitor half no longer uses it.
        EXPECT_TRUE(SameTokens(field_enum(split.key_items),
                               "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field<'de> { "
                               "__field0, __field1, "
                               "__other(_korvo::__private229::de::Content<'de>), }"));
        std::string text = split.rest.to_compact_string();
        // rfind with position 0 can match at the start alone, so a result of 0 means that the text
        // begins with this prefix.
        EXPECT_EQ(text.rfind("#[doc(hidden)]struct__Visitor<'a>{marker:_korvo::__private229::"
                             "PhantomData<St<'a>>,lifetime:_korvo::__private229::PhantomData<&'"
                             "static()>,}#[automatically_derived]impl<'a>_korvo::de::Visitor<'"
                             "static>for__Visitor<'a>{typeValue=St<'a>;",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("__A:_korvo::de::MapAccess<'static>,"), std::string::npos) << text;
        // Searches the visitor half alone; the key items would match, as their enum carries 'de.
        EXPECT_EQ(text.find("'de"), std::string::npos) << text;
      });
}

// ---------------------------------------------------------------------------
// visit_map on its own

TEST(DeStructMap, ContainerDefaultAndDeserializeWith) {
  with_de_params(
      "#[korvo(default = \"make\")] struct D { #[korvo(deserialize_with = \"de_a\")] a: u8, b: "
      "u16 }",
      [](const Parsed& p, const Container& cont, const de::Parameters& params) {
        // Called directly, the map generator returns the body of visit_map without the method
        // around it. The quoted path is the type to construct, and the last argument says whether
        // fields are flattened.
        Fragment map = de::struct_::deserialize_map(quote<"D">(), params, struct_fields(cont),
                                                    cont.attrs, false);
        EXPECT_EQ(map.kind, Fragment::Kind::Block);
        // next_value takes a type, not a function, so de_a is wrapped in a local type whose
        // Deserialize impl calls it. The arm takes __wrapper.value on success and returns from
        // visit_map on error. The type lives in the block inside Some({ .. }), so its name cannot
        // clash with a wrapper for another field.
        EXPECT_TRUE(SameTokens(
            map.tokens,
            slot(0, "u8") + slot(1, "u16") +
                key_loop(
                    "__Field::__field0 => { if _korvo::__private229::Option::is_some(&__field0) { "
                    "return _korvo::__private229::Err(<__A::Error as "
                    "_korvo::de::Error>::duplicate_field(\"a\")); } __field0 = "
                    "_korvo::__private229::Some({ "
                    "#[doc(hidden)] struct __DeserializeWith<'de> { value: u8, phantom: "
                    "_korvo::__private229::PhantomData<D>, lifetime: "
                    "_korvo::__private229::PhantomData<&'de ()>, } "
                    "#[automatically_derived] impl<'de> _korvo::Deserialize<'de> for "
                    "__DeserializeWith<'de> { fn deserialize<__D>(__deserializer: __D) -> "
                    "_korvo::__private229::Result<Self, __D::Error> where __D: "
                    "_korvo::Deserializer<'de>, { _korvo::__private229::Ok(__DeserializeWith { "
                    "value: de_a(__deserializer)?, phantom: _korvo::__private229::PhantomData, "
                    "lifetime: _korvo::__private229::PhantomData, }) } } "
                    "match _korvo::de::MapAccess::next_value::<__DeserializeWith<'de>>(&mut "
                    "__map) { _korvo::__private229::Ok(__wrapper) => __wrapper.value, "
                    "_korvo::__private229::Err(__err) => { return "
                    "_korvo::__private229::Err(__err); } } }); } " +
                    key_arm(1, "b", "u16") + kIgnoreArm) +
                // After the loop, before the first missing value.
                "let __default: Self::Value = make(); " + slot_read(0, "__default.a,") +
                slot_read(1, "__default.b,") +
                "_korvo::__private229::Ok(D { a: __field0, b: __field1 })"));
        // The default statement stands at the path in the attribute.
        Vec<TokenTree> all = gen_testing::flatten(map.tokens);
        // Offsets from __default at i: `:` is 1, Self 2, the two colons of `::` 3 and 4, Value 5,
        // `=` 6, make 7, the empty parentheses 8 and `;` 9.
        size_t i = 0;
        while (i < all.size() && !all[i].is_ident("__default")) ++i;
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 9, all.size());
        EXPECT_TRUE(all[i - 1].is_ident("let"));
        EXPECT_TRUE(all[i + 7].is_ident("make"));
        EXPECT_TRUE(all[i + 8].is_group(Delimiter::Parenthesis));
        // `let __default: Self::Value = make();`, the path with its own span.
        for (size_t k = i - 1; k <= i + 9; ++k) {
          // The quotes belong to the expected text, because the span is that of the string literal
          // in the attribute.
          EXPECT_EQ(p.text_at(all[k].span()), "\"make\"") << all[k].to_string();
        }
      });
}

TEST(DeStructMap, BareContainerDefaultAndFieldDefaults) {
  // A field's own default goes before the container's: a uses Default::default(), b calls mk_b(),
  // and c, which has none, takes __default.c.
  with_de_params(
      "#[korvo(default)] struct D { #[korvo(default)] a: u8, #[korvo(default = \"mk_b\")] b: u16, "
      "c: u32 }",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment map = de::struct_::deserialize_map(quote<"D">(), params, struct_fields(cont),
                                                    cont.attrs, false);
        EXPECT_TRUE(SameTokens(
            map.tokens,
            slot(0, "u8") + slot(1, "u16") + slot(2, "u32") +
                key_loop(key_arm(0, "a", "u8") + key_arm(1, "b", "u16") + key_arm(2, "c", "u32") +
                         kIgnoreArm) +
                "let __default: Self::Value = _korvo::__private229::Default::default(); " +
                slot_read(0, "_korvo::__private229::Default::default(),") +
                slot_read(1, "mk_b(),") + slot_read(2, "__default.c,") +
                "_korvo::__private229::Ok(D { a: __field0, b: __field1, c: __field2 })"));
      });
}

TEST(DeStructMap, FlattenWithoutDenyDropsLeftovers) {
  // With all three fields flattened there are no slots and no arms for named keys; each key goes
  // into the collection.
  with_de_params(
      "struct F { #[korvo(flatten, deserialize_with = \"de_m\")] m: M, #[korvo(flatten)] n: N, "
      "#[korvo(skip_deserializing, flatten)] o: O }",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        // The last argument is true because of the flattened fields. de_m receives the
        // FlatMapDeserializer directly, without the wrapper type that next_value needs, and no
        // check of the remaining entries follows.
        Fragment map = de::struct_::deserialize_map(quote<"F">(), params, struct_fields(cont),
                                                    cont.attrs, true);
        // Flattened fields in declaration order, each from the same
        // collection; a skipped one takes its missing value.
        EXPECT_TRUE(
            SameTokens(map.tokens, kCollect + key_loop(kOtherArm) + flat_read(0, "M", "de_m") +
                                       flat_read(1, "N", "_korvo::de::Deserialize::deserialize") +
                                       "_korvo::__private229::Ok(F { m: __field0, n: __field1, o: "
                                       "_korvo::__private229::Default::default() })"));
      });
}

TEST(DeStructMap, DenyUnknownFieldsHasOnlyValueArms) {
  // The match is complete without a catch-all arm, because under deny_unknown_fields the key enum
  // has no __ignore variant. An unknown key already fails inside next_key, before the match.
  with_de_params(
      "#[korvo(deny_unknown_fields)] struct S { a: u8 }",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment map = de::struct_::deserialize_map(quote<"S">(), params, struct_fields(cont),
                                                    cont.attrs, false);
        EXPECT_TRUE(SameTokens(map.tokens, slot(0, "u8") + key_loop(key_arm(0, "a", "u8")) +
                                               slot_read(0, missing_field("a")) +
                                               "_korvo::__private229::Ok(S { a: __field0 })"));
      });
}

TEST(DeStructMap, RemoteGetterConvertsIntoTheRemoteType) {
  // Because of the getter, the local RDef is filled in first and then converted through Into. T
  // carries over to the target, which becomes other::R<T>.
  with_de_params(
      "#[korvo(remote = \"other::R\")] struct RDef<T> { #[korvo(getter = \"other::R::a\")] a: T }",
      [](const Parsed&, const Container& cont, const de::Parameters& params) {
        Fragment body = de::struct_::deserialize(params, struct_fields(cont), cont.attrs,
                                                 de::StructContext::struct_());
        std::string text = body.tokens.to_compact_string();
        const std::string converted =
            "_korvo::__private229::Ok(_korvo::__private229::Into::<other::R<T>>::into(RDef{a:__"
            "field0}))";
        size_t first = text.find(converted);
        ASSERT_NE(first, std::string::npos) << text;
        // Both visit_seq and visit_map build the local item.
        EXPECT_NE(text.find(converted, first + 1), std::string::npos) << text;
        EXPECT_NE(text.find("typeValue=other::R<T>;"), std::string::npos) << text;
        EXPECT_NE(text.find("deserialize_struct(__deserializer,\"RDef\",FIELDS,"),
                  std::string::npos)
            << text;
      });
}

TEST(DeStructMap, ValueReadIsSpannedAtTheField) {
  // The doc attribute makes `#` the first token of the field, so a span on the whole field can be
  // told from one on its type u8.
  with_de_params("struct S { #[doc = \"d\"] a: u8 }",
                 [](const Parsed& p, const Container& cont, const de::Parameters& params) {
                   Fragment map = de::struct_::deserialize_map(
                       quote<"S">(), params, struct_fields(cont), cont.attrs, false);
                   Vec<TokenTree> all = gen_testing::flatten(map.tokens);
                   // Nine trees precede next_value: _korvo, de, MapAccess and three pairs of
                   // colons. After it come two colons, `<`, u8 at i + 4, `>` and the arguments at
                   // i + 6.
                   size_t i = 0;
                   while (i < all.size() && !all[i].is_ident("next_value")) ++i;
                   // `_korvo::de::MapAccess::next_value::<u8>(&mut __map)?`
                   ASSERT_GE(i, 9u);
                   ASSERT_LT(i + 6, all.size());
                   for (size_t k = i - 9; k <= i + 3; ++k) {
                     if (all[k].is_ident("u8")) continue;
                     EXPECT_EQ(p.text_at(all[k].span()), "#") << all[k].to_string();
                   }
                   EXPECT_TRUE(all[i - 9].is_ident("_korvo"));
                   EXPECT_EQ(p.text_at(all[i + 4].span()), "u8");
                   EXPECT_TRUE(all[i + 6].is_group(Delimiter::Parenthesis));
                   EXPECT_TRUE(all[i + 6].span().is_call_site());
                 });
}

TEST(DeStructMap, FieldIdentifierCatchAll) {
  struct Case {
    const char* source;
    // Passed straight to the key generator, so it need not agree with the source: the third row
    // sets it for a struct without flattened fields and shows that it goes before
    // deny_unknown_fields.
    bool has_flatten;
    std::string field_enum;
  };
  for (const Case& c : Vec<Case>{
           {"struct S { a: u8 }", false,
            "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { __field0, __ignore, }"},
           {"#[korvo(deny_unknown_fields)] struct S { a: u8 }", false,
            "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { __field0, }"},
           {"#[korvo(deny_unknown_fields)] struct S { a: u8 }", true,
            "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field<'de> { __field0, "
            "__other(_korvo::__private229::de::Content<'de>), }"},
       }) {
    with_de_params(c.source, [&](const Parsed&, const Container& cont, const de::Parameters&) {
      const Field& a = struct_fields(cont)[0];
      // The key holds a pointer to the accepted names, which belong to cont, so keys must not
      // outlive it.
      Vec<de::identifier::FieldWithAliases> keys{{SyntaxToken(de::field_i(0)), &a.attrs.aliases()}};
      fragment::Stmts items =
          de::struct_::deserialize_field_identifier(keys, cont.attrs, c.has_flatten);
      TokenStream tokens = tokens_of(items);
      EXPECT_TRUE(SameTokens(field_enum(tokens), c.field_enum)) << c.source;
      std::string text = tokens.to_compact_string();
      // What an unknown key becomes.
      if (c.has_flatten) {
        EXPECT_NE(text.find("_korvo::__private229::Ok(__Field::__other(__value))"),
                  std::string::npos)
            << text;
      } else if (c.field_enum.find("__ignore") != std::string::npos) {
        EXPECT_NE(text.find("_korvo::__private229::Ok(__Field::__ignore)"), std::string::npos)
            << text;
      } else {
        // FIELDS is the constant that deserialize puts after the visitor; it gives the error its
        // list of accepted names.
        EXPECT_NE(text.find("unknown_field(__value,FIELDS)"), std::string::npos) << text;
      }
    });
  }
}

}  // namespace
}  // namespace korvo
