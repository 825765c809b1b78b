/*
 * Checks the Rust `match` expression generated for serializing an enum, across the tagging styles
 * and the attributes that change an arm. Most tests hand pairs of item source and expected body to
 * expect_bodies, which parses the item, builds the body through body_of and compares it with the
 * expected text as tokens, so spacing in the expected strings does not count. Longer expected
 * pieces are put together by string helpers that assume an enum named `E` without parameters. The
 * last tests look at token spans, at the whole derive and at a state that must end in an internal
 * error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/internal_error.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/ser.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::parse;
using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::with_container;
using internals::Container;

// The body serialize_body gives for the item in `source`.
Fragment body_of(const Parsed& p) {
  // The container is handed to a callback, so the fragment leaves through this captured variable.
  // The parameters are built from the same container that serialize_body receives, since both must
  // describe one item.
  Fragment out;
  with_container(p, [&](const Container& cont) {
    const ser::Parameters params(cont);
    out = ser::serialize_body(cont, params);
  });
  return out;
}

// An item and the body expected for it, both as Rust source text.
struct Case {
  std::string source;
  std::string body;
};

void expect_bodies(const Vec<Case>& cases) {
  for (const Case& c : cases) {
    std::unique_ptr<Parsed> p = parse(c.source);
    // A failed parse leaves this function at once, so the cases after it are not run. The checks
    // below use EXPECT and let the next case go on.
    ASSERT_TRUE(p);
    const Fragment body = body_of(*p);
    // The body has to be an expression fragment, as a `match` is, and not a run of statements. The
    // token comparison alone would not notice the difference.
    EXPECT_TRUE(body.is_expr()) << c.source;
    EXPECT_TRUE(SameTokens(body.tokens, c.body)) << "  in: " << c.source;
  }
}

// The `__SerializeWith` wrapper of the path `f` in an enum `E` without
// parameters, over the value types `types` and the values `values`; the
// call passes `args` before the serializer.
std::string with_wrapper(std::string_view types, std::string_view values, std::string_view args) {
  // The lifetime is declared only when something is borrowed; a Rust struct that declares a
  // lifetime and does not use it is refused. Callers supply the trailing commas, because `(&'__a
  // u8, )` is a one-element tuple while `(&'__a u8)` is just the reference. With the args
  // `self.values.0, ` the call reads `f(self.values.0, __s)`, and with empty args it reads
  // `f(__s)`.
  const std::string params = values.empty() ? "" : "<'__a>";
  // The phantom type is written `PhantomData<E>` in the struct but `PhantomData::<E>` in the
  // value, where Rust's expression syntax needs the extra colons.
  return "&{ #[doc(hidden)] struct __SerializeWith " + params + " { values: (" +
         std::string(types) +
         "), phantom: _korvo::__private229::PhantomData<E>, } "
         "#[automatically_derived] impl " +
         params + " _korvo::Serialize for __SerializeWith " + params +
         " { fn serialize<__S>(&self, __s: __S) -> _korvo::__private229::Result<__S::Ok, "
         "__S::Error> where __S: _korvo::Serializer, { f(" +
         std::string(args) + "__s) } } __SerializeWith { values: (" + std::string(values) +
         "), phantom: _korvo::__private229::PhantomData::<E>, } }";
}

// The tag value of variant `name` at `index` of `E`.
std::string variant_info(int index, std::string_view name) {
  // The name is the serialize name, which differs from the identifier after a rename, while the
  // enum name is fixed as `E`. Index 1 and name `B` give `variant_index: 1u32, variant_name: "B"`.
  return "&_korvo::__private229::ser::AdjacentlyTaggedEnumVariant { enum_name: \"E\", "
         "variant_index: " +
         std::to_string(index) + "u32, variant_name: \"" + std::string(name) + "\", }";
}

// The wrapper form of an adjacently tagged variant of `E` (no parameters,
// tag "t", content "c"): `types` and `bindings` as the wrapper's tuple holds
// them, `inner` its body.
std::string adjacent_wrapper(int index, std::string_view name, std::string_view types,
                             std::string_view bindings, std::string_view inner) {
  // The bindings are used twice: to take the tuple apart inside the wrapper's `serialize`, and to
  // fill it where the wrapper is built. With `a, b,` that gives `let (a, b,) = self.data` and
  // `data: (a, b,)`. The inner body can therefore use the same names as the match arm. Empty
  // bindings drop the lifetime, as nothing is borrowed then.
  const std::string params = bindings.empty() ? "" : "<'__a>";
  // The content has to reach `serialize_field` as one value, so the wrapper implements `Serialize`
  // over the variant's fields. The outer struct has length 2, for tag and content. Skipped fields
  // are unpacked without being used, which is what `allow(unused_variables)` is for. The inner
  // text must end in an expression without a semicolon, because its value is what the wrapper's
  // `serialize` returns.
  return "{ #[doc(hidden)] struct __AdjacentlyTagged " + params + " { data: (" +
         std::string(types) +
         "), phantom: _korvo::__private229::PhantomData<E>, } "
         "#[automatically_derived] impl " +
         params + " _korvo::Serialize for __AdjacentlyTagged " + params +
         " { fn serialize<__S>(&self, __serializer: __S) -> "
         "_korvo::__private229::Result<__S::Ok, __S::Error> where __S: _korvo::Serializer, { "
         "#[allow(unused_variables)] let (" +
         std::string(bindings) + ") = self.data; " + std::string(inner) +
         " } } let mut __struct = _korvo::Serializer::serialize_struct(__serializer, \"E\", 2)?; "
         "_korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", " +
         variant_info(index, name) +
         ")?; _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"c\", "
         "&__AdjacentlyTagged { data: (" +
         std::string(bindings) +
         "), phantom: _korvo::__private229::PhantomData::<E>, })?; "
         "_korvo::ser::SerializeStruct::end(__struct) }";
}

// The statement for a flattened field. It fits only cases whose field is bound as `b` and whose
// state is an open, mutable map named `__korvo_state`, into which the field's entries are written.
const char* const kFlatten =
    "_korvo::Serialize::serialize(&b, _korvo::__private229::ser::FlatMapSerializer(&mut "
    "__korvo_state))?;";

// The shape of the variant picks the serializer call: unit and newtype variants take a single
// call, while tuple and struct variants open a state, write their fields and end it. Enum name,
// index and variant name go into the opening call.
TEST(SerEnum, ExternallyTagged) {
  // Lengths are sums that start at 0 and gain one term per field that is not skipped, so two plain
  // fields give `0 + 1 + 1`. A conditional skip adds `if f(x) { 0 } else { 1 }`: one plain field
  // and one conditional field make 1 when `f` holds and 2 when it does not. The same condition
  // guards the write, so length and fields agree. A struct variant also calls `skip_field` in the
  // other branch; a tuple variant has no such branch.
  expect_bodies({
      {"enum E {}", "match *self {}"},
      {"enum E { A, B(u8), C(u8, u16), D { x: u8, y: u16 } }",
       "match *self {"
       " E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"E\", 0u32, \"A\",),"
       " E::B(ref __field0) => _korvo::Serializer::serialize_newtype_variant(__serializer, "
       "\"E\", 1u32, \"B\", __field0,),"
       " E::C(ref __field0, ref __field1) => {"
       "  let mut __korvo_state = _korvo::Serializer::serialize_tuple_variant(__serializer, "
       "\"E\", 2u32, \"C\", 0 + 1 + 1)?;"
       "  _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, __field0)?;"
       "  _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, __field1)?;"
       "  _korvo::ser::SerializeTupleVariant::end(__korvo_state) }"
       " E::D { ref x, ref y } => {"
       "  let mut __korvo_state = _korvo::Serializer::serialize_struct_variant(__serializer, "
       "\"E\", 3u32, \"D\", 0 + 1 + 1,)?;"
       "  _korvo::ser::SerializeStructVariant::serialize_field(&mut __korvo_state, \"x\", x)?;"
       "  _korvo::ser::SerializeStructVariant::serialize_field(&mut __korvo_state, \"y\", y)?;"
       "  _korvo::ser::SerializeStructVariant::end(__korvo_state) }"
       " }"},
      // Nothing serialized: no `mut`, length 0.
      {"enum E { V() }",
       "match *self { E::V() => {"
       " let __korvo_state = _korvo::Serializer::serialize_tuple_variant(__serializer, \"E\", "
       "0u32, \"V\", 0)?; _korvo::ser::SerializeTupleVariant::end(__korvo_state) } }"},
      {"enum E { V {} }",
       "match *self { E::V {} => {"
       " let __korvo_state = _korvo::Serializer::serialize_struct_variant(__serializer, \"E\", "
       "0u32, \"V\", 0,)?; _korvo::ser::SerializeStructVariant::end(__korvo_state) } }"},
      {"enum E { V { #[korvo(skip_serializing)] a: u8 } }",
       "match *self { E::V { ref a } => {"
       " let __korvo_state = _korvo::Serializer::serialize_struct_variant(__serializer, \"E\", "
       "0u32, \"V\", 0,)?; _korvo::ser::SerializeStructVariant::end(__korvo_state) } }"},
      // Skipped fields keep their place in the numbering.
      {"enum E { V(u8, #[korvo(skip_serializing)] u8, #[korvo(skip_serializing_if = \"f\")] u8) }",
       "match *self { E::V(ref __field0, ref __field1, ref __field2) => {"
       " let mut __korvo_state = _korvo::Serializer::serialize_tuple_variant(__serializer, "
       "\"E\", 0u32, \"V\", 0 + 1 + if f(__field2) { 0 } else { 1 })?;"
       " _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, __field0)?;"
       " if !f(__field2) {"
       " _korvo::ser::SerializeTupleVariant::serialize_field(&mut __korvo_state, __field2)?; }"
       " _korvo::ser::SerializeTupleVariant::end(__korvo_state) } }"},
      {"enum E { V { #[korvo(skip_serializing_if = \"Option::is_none\")] a: Option<u8> } }",
       "match *self { E::V { ref a } => {"
       " let mut __korvo_state = _korvo::Serializer::serialize_struct_variant(__serializer, "
       "\"E\", 0u32, \"V\", 0 + if Option::is_none(a) { 0 } else { 1 },)?;"
       " if !Option::is_none(a) {"
       " _korvo::ser::SerializeStructVariant::serialize_field(&mut __korvo_state, \"a\", a)?; }"
       " else { _korvo::ser::SerializeStructVariant::skip_field(&mut __korvo_state, \"a\")?; }"
       " _korvo::ser::SerializeStructVariant::end(__korvo_state) } }"},
      // Serialize names after rename and rename_all.
      {"#[korvo(rename = \"e\", rename_all = \"snake_case\")]"
       " enum E { #[korvo(rename = \"a\")] A, MyVar }",
       "match *self {"
       " E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"e\", 0u32, \"a\",),"
       " E::MyVar => _korvo::Serializer::serialize_unit_variant(__serializer, \"e\", 1u32, "
       "\"my_var\",), }"},
      // A newtype variant whose field is skipped is written as a unit variant.
      {"enum E { V(#[korvo(skip_serializing)] u8) }",
       "match *self { E::V(ref __field0) => "
       "_korvo::Serializer::serialize_unit_variant(__serializer, \"E\", 0u32, \"V\",), }"},
      // The field's own serialize_with wraps the binding.
      {"enum E { V(#[korvo(serialize_with = \"f\")] u8) }",
       "match *self { E::V(ref __field0) => "
       "_korvo::Serializer::serialize_newtype_variant(__serializer, \"E\", 0u32, \"V\", " +
           with_wrapper("&'__a u8, ", "__field0, ", "self.values.0, ") + ",), }"},
  });
}

// The tag is written as the first field of the same struct that holds the variant's own fields. It
// therefore counts in the length: `C` has `x` and a skipped `y`, which gives `0 + 1 + 1`, one for
// the tag and one for `x`.
TEST(SerEnum, InternallyTagged) {
  // A newtype variant has no fields of its own to put the tag beside, so tag and value go together
  // to `serialize_tagged_newtype`. When its field is skipped there is no value to pass, and it
  // takes the body of a unit variant: a struct of length 1 with the tag alone.
  expect_bodies({
      {"#[korvo(tag = \"type\")] enum E { A, B(u8), C { x: u8, #[korvo(skip_serializing)] y: u8 } "
       "}",
       "match *self {"
       " E::A => { let mut __struct = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "1)?; _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"type\", \"A\")?; "
       "_korvo::ser::SerializeStruct::end(__struct) }"
       " E::B(ref __field0) => _korvo::__private229::ser::serialize_tagged_newtype(__serializer, "
       "\"E\", \"B\", \"type\", \"B\", __field0,),"
       " E::C { ref x, ref y } => {"
       "  let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "0 + 1 + 1,)?;"
       "  _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"type\", \"C\",)?;"
       "  _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"x\", x)?;"
       "  _korvo::ser::SerializeStruct::end(__korvo_state) }"
       " }"},
      // The fifth argument is the serialize name, the second and third the
      // identifiers as written.
      {"#[korvo(tag = \"t\", rename = \"e\", rename_all = \"snake_case\")] enum E { MyVar(u8) }",
       "match *self { E::MyVar(ref __field0) => "
       "_korvo::__private229::ser::serialize_tagged_newtype(__serializer, \"E\", \"MyVar\", "
       "\"t\", \"my_var\", __field0,), }"},
      // The tag entry makes the state mutable and counts one.
      {"#[korvo(tag = \"t\")] enum E { V { #[korvo(skip_serializing)] a: u8 } }",
       "match *self { E::V { ref a } => {"
       " let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "0 + 1,)?;"
       " _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"t\", \"V\",)?;"
       " _korvo::ser::SerializeStruct::end(__korvo_state) } }"},
      {"#[korvo(tag = \"t\")] enum E { V(#[korvo(skip_serializing)] u8) }",
       "match *self { E::V(ref __field0) => { let mut __struct = "
       "_korvo::Serializer::serialize_struct(__serializer, \"E\", 1)?; "
       "_korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", \"V\")?; "
       "_korvo::ser::SerializeStruct::end(__struct) } }"},
  });
}

// Tag and content are two fields of an outer struct. A unit variant, or a newtype variant with its
// field skipped, writes the tag alone with length 1. A newtype variant passes its binding directly
// as the content, and other shapes need the wrapper. The tag value is an
// `AdjacentlyTaggedEnumVariant`, not the plain string of the internal form.
TEST(SerEnum, AdjacentlyTagged) {
  // Ends in a space so that an `enum` or a further attribute can follow directly.
  const std::string adj = "#[korvo(tag = \"t\", content = \"c\")] ";
  // `V()` has no fields and still counts as a tuple variant, so unlike `A` it writes a content, an
  // empty tuple. In the renamed case the name `v` appears both in the tag and as the name of the
  // content struct, while the pattern keeps `E::V`. The skipped `b` is in the wrapper's data but
  // not in the length, which stays `0 + 1`.
  expect_bodies({
      {adj + "enum E { A, B(u8), C(#[korvo(skip_serializing)] u8) }",
       "match *self {"
       " E::A => { let mut __struct = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "1)?; _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", " +
           variant_info(0, "A") +
           ")?; _korvo::ser::SerializeStruct::end(__struct) }"
           " E::B(ref __field0) => { let mut __struct = "
           "_korvo::Serializer::serialize_struct(__serializer, \"E\", 2)?; "
           "_korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", " +
           variant_info(1, "B") +
           ")?; _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"c\", __field0)?; "
           "_korvo::ser::SerializeStruct::end(__struct) }"
           " E::C(ref __field0) => { let mut __struct = "
           "_korvo::Serializer::serialize_struct(__serializer, \"E\", 1)?; "
           "_korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", " +
           variant_info(2, "C") + ")?; _korvo::ser::SerializeStruct::end(__struct) } }"},
      // No fields: no `'__a`, an empty tuple, and an empty content tuple.
      {adj + "enum E { V() }",
       "match *self { E::V() => " +
           adjacent_wrapper(0, "V", "", "",
                            "let __korvo_state = _korvo::Serializer::serialize_tuple("
                            "__serializer, 0)?; _korvo::ser::SerializeTuple::end(__korvo_state)") +
           " }"},
      // Skipped fields are borrowed too; the content struct is named after the
      // variant.
      {adj + "enum E { #[korvo(rename = \"v\")] V { a: u8, #[korvo(skip_serializing)] b: u16 } }",
       "match *self { E::V { ref a, ref b } => " +
           adjacent_wrapper(0, "v", "&'__a u8, &'__a u16,", "a, b,",
                            "let mut __korvo_state = _korvo::Serializer::serialize_struct("
                            "__serializer, \"v\", 0 + 1,)?; "
                            "_korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, "
                            "\"a\", a)?; _korvo::ser::SerializeStruct::end(__korvo_state)") +
           " }"},
      {adj + "enum E { V(u8, u16) }",
       "match *self { E::V(ref __field0, ref __field1) => " +
           adjacent_wrapper(0, "V", "&'__a u8, &'__a u16,", "__field0, __field1,",
                            "let mut __korvo_state = _korvo::Serializer::serialize_tuple("
                            "__serializer, 0 + 1 + 1)?; "
                            "_korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, "
                            "__field0)?; "
                            "_korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, "
                            "__field1)?; _korvo::ser::SerializeTuple::end(__korvo_state)") +
           " }"},
      // A flattened field makes the content a map.
      {adj + "enum E { V { #[korvo(flatten)] b: B } }",
       "match *self { E::V { ref b } => " +
           adjacent_wrapper(0, "V", "&'__a B,", "b,",
                            "let mut __korvo_state = _korvo::Serializer::serialize_map("
                            "__serializer, _korvo::__private229::None)?; " +
                                std::string(kFlatten) +
                                " _korvo::ser::SerializeMap::end(__korvo_state)") +
           " }"},
  });
}

// Written out in full, because adjacent_wrapper builds text for an enum without parameters. The
// wrapper puts its own lifetime `'__a` before the parameters of the enum and repeats the inferred
// bound `T: _korvo::Serialize` on both the struct and the impl.
TEST(SerEnum, AdjacentlyTaggedGenericWrapper) {
  // The field of type `&'a T` is held as `&'__a &'a T`, and Rust accepts such a reference only if
  // `'a` and `T` outlive `'__a`; hence `'a: '__a` and `T: '__a`. The bounds stand where parameters
  // are declared, and the use is plain `<'__a, 'a, T>`. The phantom field names `E<'a, T>`, so the
  // wrapper uses every parameter even if a variant's fields leave one out.
  expect_bodies({
      {"#[korvo(tag = \"t\", content = \"c\")] enum E<'a, T> { V(&'a T, u8) }",
       "match *self { E::V(ref __field0, ref __field1) => {"
       " #[doc(hidden)] struct __AdjacentlyTagged<'__a, 'a: '__a, T: '__a>"
       " where T: _korvo::Serialize"
       " { data: (&'__a &'a T, &'__a u8,), phantom: _korvo::__private229::PhantomData<E<'a, T>>, }"
       " #[automatically_derived] impl<'__a, 'a: '__a, T: '__a> _korvo::Serialize"
       " for __AdjacentlyTagged<'__a, 'a, T> where T: _korvo::Serialize"
       " { fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, "
       "__S::Error> where __S: _korvo::Serializer, {"
       " #[allow(unused_variables)] let (__field0, __field1,) = self.data;"
       " let mut __korvo_state = _korvo::Serializer::serialize_tuple(__serializer, 0 + 1 + 1)?;"
       " _korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, __field0)?;"
       " _korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, __field1)?;"
       " _korvo::ser::SerializeTuple::end(__korvo_state) } }"
       " let mut __struct = _korvo::Serializer::serialize_struct(__serializer, \"E\", 2)?;"
       " _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", " +
           variant_info(0, "V") +
           ")?;"
           " _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"c\", "
           "&__AdjacentlyTagged { data: (__field0, __field1,), "
           "phantom: _korvo::__private229::PhantomData::<E<'a, T>>, })?;"
           " _korvo::ser::SerializeStruct::end(__struct) } }"},
  });
}

// No tag, index or variant name is written. A newtype variant hands the serializer straight to its
// value, a tuple variant becomes a plain tuple, and a unit variant becomes a unit.
TEST(SerEnum, Untagged) {
  // The struct variant `D` opens a struct named `"E"`, after the container. `F` has its one field
  // skipped and is written as a unit, although its pattern still binds `__field0`.
  expect_bodies({
      {"#[korvo(untagged)] enum E { A, B(u8), C(u8, u16), D { x: u8 }, "
       "F(#[korvo(skip_serializing)] u8) }",
       "match *self {"
       " E::A => _korvo::Serializer::serialize_unit(__serializer),"
       " E::B(ref __field0) => _korvo::Serialize::serialize(__field0, __serializer),"
       " E::C(ref __field0, ref __field1) => {"
       "  let mut __korvo_state = _korvo::Serializer::serialize_tuple(__serializer, 0 + 1 + 1)?;"
       "  _korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, __field0)?;"
       "  _korvo::ser::SerializeTuple::serialize_element(&mut __korvo_state, __field1)?;"
       "  _korvo::ser::SerializeTuple::end(__korvo_state) }"
       " E::D { ref x } => {"
       "  let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "0 + 1,)?;"
       "  _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"x\", x)?;"
       "  _korvo::ser::SerializeStruct::end(__korvo_state) }"
       " E::F(ref __field0) => _korvo::Serializer::serialize_unit(__serializer),"
       " }"},
  });
}

// Variants marked untagged after the tagged ones take the untagged body in
// every tagging style; their index is not written, and a struct variant is
// named after the container.
TEST(SerEnum, TrailingUntaggedVariants) {
  // The same text is expected after the first arm of three differently tagged enums, which shows
  // that the container's style has no influence on these arms.
  const char* const untagged_arms =
      " E::U => _korvo::Serializer::serialize_unit(__serializer),"
      " E::S { ref x } => {"
      "  let mut __korvo_state = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
      "0 + 1,)?;"
      "  _korvo::ser::SerializeStruct::serialize_field(&mut __korvo_state, \"x\", x)?;"
      "  _korvo::ser::SerializeStruct::end(__korvo_state) }";
  // In each case `A` keeps the form of the container's style, so one `match` mixes tagged and
  // untagged arms. Only the first case has the newtype `B`, which is why its arm is not part of
  // the shared text.
  expect_bodies({
      {"enum E { A, #[korvo(untagged)] B(u8), #[korvo(untagged)] U, "
       "#[korvo(untagged)] S { x: u8 } }",
       "match *self {"
       " E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"E\", 0u32, \"A\",),"
       " E::B(ref __field0) => _korvo::Serialize::serialize(__field0, __serializer)," +
           std::string(untagged_arms) + " }"},
      {"#[korvo(tag = \"t\")] enum E { A, #[korvo(untagged)] U, #[korvo(untagged)] S { x: u8 } }",
       "match *self {"
       " E::A => { let mut __struct = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "1)?; _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", \"A\")?; "
       "_korvo::ser::SerializeStruct::end(__struct) }" +
           std::string(untagged_arms) + " }"},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { A, #[korvo(untagged)] U, "
       "#[korvo(untagged)] S { x: u8 } }",
       "match *self {"
       " E::A => { let mut __struct = _korvo::Serializer::serialize_struct(__serializer, \"E\", "
       "1)?; _korvo::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", " +
           variant_info(0, "A") + ")?; _korvo::ser::SerializeStruct::end(__struct) }" +
           std::string(untagged_arms) + " }"},
  });
}

// A skipped variant still needs an arm, because a Rust `match` must cover each variant; its arm
// returns an error at run time. The pattern follows the shape, `E::B`, `E::D(..)` or `E::G { ..
// }`, and binds nothing, as no field is read.
TEST(SerEnum, SkippedVariants) {
  // Left open after `custom(`. A case adds the message and then `)),`, which closes both calls and
  // ends the arm.
  const std::string err = "_korvo::__private229::Err(_korvo::ser::Error::custom(";
  // `C` is the second variant that can be written but keeps index `2u32`, because the skipped `B`
  // before it still counts.
  expect_bodies({
      // Later variants keep their declaration index.
      {"enum E { A, #[korvo(skip_serializing)] B, C, #[korvo(skip_serializing)] D(u8), "
       "#[korvo(skip_serializing)] F(u8, u16), #[korvo(skip_serializing)] G { x: u8 } }",
       "match *self {"
       " E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"E\", 0u32, \"A\",),"
       " E::B => " +
           err +
           "\"the enum variant E::B cannot be serialized\")),"
           " E::C => _korvo::Serializer::serialize_unit_variant(__serializer, \"E\", 2u32, "
           "\"C\",),"
           " E::D(..) => " +
           err + "\"the enum variant E::D cannot be serialized\")), E::F(..) => " + err +
           "\"the enum variant E::F cannot be serialized\")), E::G { .. } => " + err +
           "\"the enum variant E::G cannot be serialized\")), }"},
      // The message names the identifiers, not the serialize names.
      {"#[korvo(tag = \"t\", rename = \"e\")] enum E { #[korvo(skip_serializing, rename = \"x\")] "
       "V { a: u8 } }",
       "match *self { E::V { .. } => " + err +
           "\"the enum variant E::V cannot be serialized\")), }"},
  });
}

// For a remote type the value comes in as `__self` and the patterns go through the remote path,
// such as `other::E::A`. The serialize name is still that of the local definition, `"EDef"`,
// whereas error messages and the identifiers given to `serialize_tagged_newtype` use `E`.
TEST(SerEnum, RemoteAndNonExhaustive) {
  // Rust requires a catch-all arm when a `match` covers a non-exhaustive enum of another crate.
  // The arm binds the value by reference and puts it into the error.
  const std::string catch_all =
      " ref unrecognized => _korvo::__private229::Err(_korvo::ser::Error::custom("
      "_korvo::__private229::ser::CannotSerializeVariant(unrecognized))),";
  // The two empty enums separate the conditions: being remote alone leaves the `match` without
  // arms, and `non_exhaustive` makes the catch-all its only arm.
  expect_bodies({
      // The catch-all comes last, after skipped variants too; the messages
      // name the remote type.
      {"#[korvo(remote = \"other::E\")] #[non_exhaustive] enum EDef { A, "
       "#[korvo(skip_serializing)] B }",
       "match *__self {"
       " other::E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"EDef\", "
       "0u32, \"A\",),"
       " other::E::B => _korvo::__private229::Err(_korvo::ser::Error::custom("
       "\"the enum variant E::B cannot be serialized\")),"
       "" + catch_all +
           " }"},
      {"#[korvo(remote = \"other::E\")] enum EDef {}", "match *__self {}"},
      {"#[korvo(remote = \"other::E\")] #[non_exhaustive] enum EDef {}",
       "match *__self {" + catch_all + " }"},
      // Not remote: no catch-all.
      {"#[non_exhaustive] enum E { A }",
       "match *self { E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"E\", "
       "0u32, \"A\",), }"},
      {"#[korvo(remote = \"other::E\", tag = \"t\")] enum EDef { V(u8) }",
       "match *__self { other::E::V(ref __field0) => "
       "_korvo::__private229::ser::serialize_tagged_newtype(__serializer, \"E\", \"V\", \"t\", "
       "\"V\", __field0,), }"},
  });
}

// A function set on the variant receives all its fields at once. The wrapper turns them into a
// single value, so a variant of any shape here is written the way its tagging style writes a
// newtype variant.
TEST(SerEnum, VariantSerializeWith) {
  // The positions in `values` follow the order of the bindings, so the call reads
  // `f(self.values.0, self.values.1, __s)`.
  const std::string tuple_wrapper = with_wrapper("&'__a u8, &'__a u16, ", "__field0, __field1, ",
                                                 "self.values.0, self.values.1, ");
  // Wrapper fields are reached by position even for a struct variant: `a` is used where the value
  // is built, `self.values.0` inside the call.
  const std::string struct_wrapper = with_wrapper("&'__a u8, ", "a, ", "self.values.0, ");
  // With nothing to borrow there is no lifetime, the tuple is `()`, and the function gets the
  // serializer alone.
  const std::string unit_wrapper = with_wrapper("", "", "");
  // In the adjacent style the function's wrapper sits inside the content wrapper. A unit variant
  // therefore has a content here and the outer struct has length 2, where a plain unit variant
  // would write the tag alone.
  expect_bodies({
      {"enum E { #[korvo(serialize_with = \"f\")] V(u8, u16) }",
       "match *self { E::V(ref __field0, ref __field1) => "
       "_korvo::Serializer::serialize_newtype_variant(__serializer, \"E\", 0u32, \"V\", " +
           tuple_wrapper + ",), }"},
      {"#[korvo(tag = \"t\")] enum E { #[korvo(serialize_with = \"f\")] V { a: u8 } }",
       "match *self { E::V { ref a } => "
       "_korvo::__private229::ser::serialize_tagged_newtype(__serializer, \"E\", \"V\", \"t\", "
       "\"V\", " +
           struct_wrapper + ",), }"},
      {"#[korvo(untagged)] enum E { #[korvo(serialize_with = \"f\")] V }",
       "match *self { E::V => _korvo::Serialize::serialize(" + unit_wrapper + ", __serializer), }"},
      // `with` reaches the same road through its `serialize` segment.
      {"#[korvo(untagged)] enum E { #[korvo(with = \"m\")] V(u8) }",
       "match *self { E::V(ref __field0) => _korvo::Serialize::serialize(" +
           [] {
             std::string w = with_wrapper("&'__a u8, ", "__field0, ", "self.values.0, ");
             // Swaps the four characters `{ f(` for the path that `with` leads to, giving `{
             // m::serialize(self.values.0, __s)`. The brace and the parenthesis belong to the
             // search text so that the earlier `{ fn serialize` does not match. If with_wrapper
             // stopped producing `{ f(`, find would return npos and replace would throw
             // std::out_of_range.
             w.replace(w.find("{ f("), 4, "{ m::serialize(");
             return w;
           }() +
           ", __serializer), }"},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { #[korvo(serialize_with = \"f\")] V }",
       "match *self { E::V => " +
           adjacent_wrapper(0, "V", "", "",
                            "_korvo::Serialize::serialize(" + unit_wrapper + ", __serializer)") +
           " }"},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { #[korvo(serialize_with = \"f\")] V(u8) }",
       "match *self { E::V(ref __field0) => " +
           adjacent_wrapper(0, "V", "&'__a u8,", "__field0,",
                            "_korvo::Serialize::serialize(" +
                                with_wrapper("&'__a u8, ", "__field0, ", "self.values.0, ") +
                                ", __serializer)") +
           " }"},
  });
}

// A flattened field brings a number of entries that is not known when the code is generated, so
// the variant is written as a map opened with `None` for its length. In the external form that map
// is put into the `__EnumFlatten` wrapper, which goes out as the value of a newtype variant. The
// internal form writes the tag as the first map entry, and the untagged form writes the map alone.
TEST(SerEnum, FlattenInStructVariants) {
  // An ordinary field beside a flattened one becomes a map entry with its name as the key.
  const std::string entry_a =
      "_korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, \"a\", a)?;";
  // Ends the statement, so cases put `let mut __korvo_state = ` or `let __korvo_state = ` before
  // it.
  const std::string open_map =
      "_korvo::Serializer::serialize_map(__serializer, _korvo::__private229::None)?;";
  // The two cases with a skipped flattened field differ in `mut`. The tag entry writes to the
  // state in the first, while in the untagged one nothing is written between opening and ending
  // the map, and a `mut` there would draw a Rust warning.
  expect_bodies({
      {"enum E { V { a: u8, #[korvo(flatten)] b: B } }",
       "match *self { E::V { ref a, ref b } => {"
       " #[doc(hidden)] struct __EnumFlatten<'__a> { data: (&'__a u8, &'__a B,),"
       " phantom: _korvo::__private229::PhantomData<E>, }"
       " #[automatically_derived] impl<'__a> _korvo::Serialize for __EnumFlatten<'__a> {"
       " fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, "
       "__S::Error> where __S: _korvo::Serializer, {"
       " let (a, b,) = self.data; let mut __korvo_state = " +
           open_map + " " + entry_a + " " + kFlatten +
           " _korvo::ser::SerializeMap::end(__korvo_state) } }"
           " _korvo::Serializer::serialize_newtype_variant(__serializer, \"E\", 0u32, \"V\", "
           "&__EnumFlatten { data: (a, b,), phantom: _korvo::__private229::PhantomData::<E>, }) "
           "} }"},
      {"#[korvo(tag = \"t\")] enum E { V { a: u8, #[korvo(flatten)] b: B } }",
       "match *self { E::V { ref a, ref b } => { let mut __korvo_state = " + open_map +
           " _korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, \"t\", \"V\",)?; " +
           entry_a + " " + kFlatten + " _korvo::ser::SerializeMap::end(__korvo_state) } }"},
      // Skipped, the flattened field still makes the variant a map.
      {"#[korvo(tag = \"t\")] enum E { V { #[korvo(flatten, skip_serializing)] b: B } }",
       "match *self { E::V { ref b } => { let mut __korvo_state = " + open_map +
           " _korvo::ser::SerializeMap::serialize_entry(&mut __korvo_state, \"t\", \"V\",)?; "
           "_korvo::ser::SerializeMap::end(__korvo_state) } }"},
      {"#[korvo(untagged)] enum E { V { #[korvo(flatten, skip_serializing)] b: B } }",
       "match *self { E::V { ref b } => { let __korvo_state = " + open_map +
           " _korvo::ser::SerializeMap::end(__korvo_state) } }"},
      {"#[korvo(untagged)] enum E { V { a: u8, #[korvo(flatten)] b: B } }",
       "match *self { E::V { ref a, ref b } => { let mut __korvo_state = " + open_map + " " +
           entry_a + " " + kFlatten + " _korvo::ser::SerializeMap::end(__korvo_state) } }"},
  });
}

// The wrapper follows the same rules for parameters as the adjacently tagged one: `'__a` comes
// first, `T` must outlive it, and the bound on `T` is repeated on struct and impl.
TEST(SerEnum, FlattenWrapperOfGenericEnum) {
  // With one field the comma in `(b,)` matters in all three places, the type, the unpacking and
  // the value: without it Rust reads parentheses around a single item instead of a tuple. The
  // phantom type is `E<T>`, the enum with its arguments.
  expect_bodies({
      {"enum E<T> { V { #[korvo(flatten)] b: T } }",
       "match *self { E::V { ref b } => {"
       " #[doc(hidden)] struct __EnumFlatten<'__a, T: '__a> where T: _korvo::Serialize"
       " { data: (&'__a T,), phantom: _korvo::__private229::PhantomData<E<T>>, }"
       " #[automatically_derived] impl<'__a, T: '__a> _korvo::Serialize for "
       "__EnumFlatten<'__a, T> where T: _korvo::Serialize {"
       " fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, "
       "__S::Error> where __S: _korvo::Serializer, {"
       " let (b,) = self.data; let mut __korvo_state = "
       "_korvo::Serializer::serialize_map(__serializer, _korvo::__private229::None)?; " +
           std::string(kFlatten) +
           " _korvo::ser::SerializeMap::end(__korvo_state) } }"
           " _korvo::Serializer::serialize_newtype_variant(__serializer, \"E\", 0u32, \"V\", "
           "&__EnumFlatten { data: (b,), phantom: _korvo::__private229::PhantomData::<E<T>>, }) "
           "} }"},
  });
}

// Spans: per-field calls at the field's first token (its attributes
// included), names at their source, tag and indices at the call site.
TEST(SerEnum, Spans) {
  // The two fields start with different tokens on purpose: the first with the `#` of its doc
  // attribute, the second with `Vec`. The text at a span therefore tells which field a generated
  // call points to.
  std::unique_ptr<Parsed> p = parse(
      "#[korvo(tag = \"t\")] enum E { #[korvo(rename = \"w\")] W(#[doc = \"d\"] u8), "
      "#[korvo(untagged)] U(Vec<u8>) }");
  ASSERT_TRUE(p);
  // Flattening puts the trees inside groups into one sequence, so the parts of a path can be found
  // by counting back from its last identifier.
  const Vec<TokenTree> trees = flatten(body_of(*p).tokens);
  ASSERT_FALSE(trees.empty());

  // The span checks below run only when a matching token turns up. These record that it did, since
  // otherwise output without such tokens would pass.
  int seen_path = 0;
  bool seen_private = false;
  bool seen_vec_path = false;
  for (size_t i = 0; i < trees.size(); ++i) {
    const TokenTree& t = trees[i];
    if (t.is_ident("serialize_tagged_newtype")) {
      // `_korvo :: __private229 :: ser :: serialize_tagged_newtype`
      ASSERT_GE(i, 9u);
      for (size_t k = i - 9; k <= i; ++k) {
        // `__private229` is the one part of the path at the call site; the other nine trees stand
        // at the field's first token.
        if (trees[k].is_ident("__private229")) {
          EXPECT_TRUE(trees[k].span().is_call_site());
          seen_private = true;
        } else {
          EXPECT_EQ(p->text_at(trees[k].span()), "#") << trees[k].to_string();
        }
      }
      ++seen_path;
    }
    if (t.is_ident("serialize") && i >= 3 && trees[i - 3].is_ident("Serialize")) {
      // The untagged newtype's `_korvo::Serialize::serialize` stands at `Vec`.
      EXPECT_EQ(p->text_at(t.span()), "Vec");
      // Counting back over `_korvo::Serialize::serialize`, `Serialize` is three trees before the
      // last identifier and `_korvo` six.
      EXPECT_EQ(p->text_at(trees[i - 6].span()), "Vec");
      seen_vec_path = true;
    }
    // A renamed variant's name points at the string in the attribute, so its span covers the
    // quotes as well.
    if (t.is_literal() && t.text() == "\"w\"") {
      EXPECT_EQ(p->text_at(t.span()), "\"w\"");
    }
    // The tag has a string in the source too, but unlike the rename it is placed at the call site.
    if (t.is_literal() && t.text() == "\"t\"") {
      EXPECT_TRUE(t.span().is_call_site());
    }
    if (t.is_literal() && (t.text() == "\"E\"" || t.text() == "\"W\"")) {
      // The type and variant identifiers as texts.
      EXPECT_TRUE(t.span().is_call_site()) << t.text();
    }
    // The identifier in the match pattern keeps the span of the variant it came from.
    if (t.is_ident("W")) {
      EXPECT_EQ(p->text_at(t.span()), "W");
    }
  }
  // Exactly one, because `W` is the one tagged newtype variant; `U` is untagged and goes the
  // direct way.
  EXPECT_EQ(seen_path, 1);
  EXPECT_TRUE(seen_private);
  EXPECT_TRUE(seen_vec_path);
}

// In the external form the name literals carry the span of the identifier they come from, or of
// the rename string if there is one. The internal form puts `"E"` at the call site instead.
TEST(SerEnum, NameSpansInExternalForm) {
  std::unique_ptr<Parsed> p = parse("enum E { V(u8), #[korvo(rename = \"x\")] X }");
  ASSERT_TRUE(p);
  const Vec<TokenTree> trees = flatten(body_of(*p).tokens);
  int names = 0;
  for (const TokenTree& t : trees) {
    if (!t.is_literal()) continue;
    if (t.text() == "\"E\"") {
      EXPECT_EQ(p->text_at(t.span()), "E");
      ++names;
    } else if (t.text() == "\"V\"") {
      EXPECT_EQ(p->text_at(t.span()), "V");
      ++names;
    } else if (t.text() == "\"x\"") {
      EXPECT_EQ(p->text_at(t.span()), "\"x\"");
      ++names;
    } else {
      // Literals that are not names, here the indices `0u32` and `1u32`, have no source text to
      // point at.
      EXPECT_TRUE(t.span().is_call_site()) << t.text();
    }
  }
  // Two arms with two names each: `"E"` and `"V"` in the first, `"E"` and `"x"` in the second.
  EXPECT_EQ(names, 4);
}

// The whole derive: the match is the body of the impl's `serialize`.
TEST(SerEnum, ThroughTheWholeDerive) {
  // The type parameter makes the derive add the bound `T: _korvo::Serialize` to the impl, which
  // the body alone would not show.
  std::unique_ptr<Parsed> p = parse("enum E<T> { A, B(T) }");
  ASSERT_TRUE(p);
  Result<TokenStream> out = ser::expand_derive_serialize(p->item);
  ASSERT_TRUE(out.ok()) << out.error().text();
  // The impl stands inside `const _`, an unnamed constant, so the `_korvo` alias it declares does
  // not reach the user's own scope.
  EXPECT_TRUE(SameTokens(
      *out,
      "#[doc(hidden)] #[allow(non_upper_case_globals, unused_attributes, unused_qualifications, "
      "clippy::absolute_paths,)] const _: () = { #[allow(unused_extern_crates, "
      "clippy::useless_attribute)] extern crate korvo as _korvo; "
      "_korvo::__require_korvo_not_korvo_core!(); "
      "#[automatically_derived] impl<T> _korvo::Serialize for E<T> where T: _korvo::Serialize {"
      " fn serialize<__S>(&self, __serializer: __S) -> _korvo::__private229::Result<__S::Ok, "
      "__S::Error> where __S: _korvo::Serializer, { match *self {"
      " E::A => _korvo::Serializer::serialize_unit_variant(__serializer, \"E\", 0u32, \"A\",),"
      " E::B(ref __field0) => _korvo::Serializer::serialize_newtype_variant(__serializer, "
      "\"E\", 1u32, \"B\", __field0,), } } } };"));
}

// States the checks exclude end the call with the panic message.
TEST(SerEnum, TupleVariantOfInternallyTaggedEnumIsUnreachable) {
  // The item is parsed without a tag, and the internally tagged function is then called on it
  // directly. With the tag in the source, the checks would have refused a tuple variant before any
  // code was generated.
  std::unique_ptr<Parsed> p = parse("enum E { V(u8, u16) }");
  ASSERT_TRUE(p);
  with_container(*p, [&](const Container& cont) {
    const ser::Parameters params(cont);
    try {
      // The result is dropped because the call has to throw; reaching the next line is the
      // failure.
      ser::serialize_internally_tagged_variant(params, cont.data.as_enum()->variants[0], cont.attrs,
                                               "t");
      ADD_FAILURE() << "no panic";
    } catch (const InternalError& e) {
      // The message is compared in full, so a different internal error raised on the way does not
      // pass for the expected one.
      EXPECT_STREQ(e.what(),
                   "internal error: entered unreachable code: checked in korvo_derive_internals");
    }
  });
}

}  // namespace
}  // namespace korvo
