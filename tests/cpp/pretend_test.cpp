/*
 * Checks the Rust code that mentions the fields and variants of an item without touching a real
 * value: each generated match is on None, so only its wildcard arm can run. Items are parsed from
 * source text, `pretend` runs the three generators over one container, and the streams are
 * compared with expected tokens. The combined stream has to be the field part followed by the
 * variant part, and names taken from the item have to keep their source spans.
 */
#include "src/pretend.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::SameTokens;
using internals::Container;

struct Pretended {
  TokenStream fields;
  TokenStream variants;
  TokenStream all;
};

// The streams are stored from inside the callback because the container is only at hand there.
// Packing affects the field patterns alone, so pretend_variants_used does not receive the flag.
Pretended pretend(const gen_testing::Parsed& p, bool is_packed) {
  Pretended out;
  gen_testing::with_container(p, [&](const Container& cont) {
    out.fields = pretend::pretend_fields_used(cont, is_packed);
    out.variants = pretend::pretend_variants_used(cont);
    out.all = pretend::pretend_used(cont, is_packed);
  });
  return out;
}

// The plain form binds each field by pattern, which on a reference borrows it. Rust rejects
// references to unaligned fields, so the packed form binds the whole value as __v and takes
// addr_of! of each field. Tuple fields are written as `0: __v0`, which lets one brace form serve
// both kinds. A unit struct gives nothing, but the empty E() and E {} still give a match.
TEST(PretendUsed, Structs) {
  struct Case {
    const char* item;
    // Passed straight to the generators and not read from the item, so `struct E {}` takes the
    // packed form without any repr attribute.
    bool packed;
    const char* fields;
  } cases[] = {
      {"struct S { a: u8, b: u16 }", false,
       "match _korvo::__private229::None::<&S> { _korvo::__private229::Some(S { a: __v0, b: "
       "__v1 }) => {} _ => {} }"},
      {"#[repr(packed)] struct P(u8, u16);", true,
       "match _korvo::__private229::None::<&P> { _korvo::__private229::Some(__v @ P { 0: _, 1: "
       "_ }) => { let _ = _korvo::__private229::ptr::addr_of!(__v.0); let _ = "
       "_korvo::__private229::ptr::addr_of!(__v.1); } _ => {} }"},
      {"struct U;", false, ""},
      {"struct U;", true, ""},
      {"struct S<'a, T: 'a> { a: &'a T }", false,
       "match _korvo::__private229::None::<&S<'a, T>> { _korvo::__private229::Some(S { a: __v0 "
       "}) => {} _ => {} }"},
      {"struct N(u8);", false,
       "match _korvo::__private229::None::<&N> { _korvo::__private229::Some(N { 0: __v0 }) => {} "
       "_ => {} }"},
      {"struct E();", false,
       "match _korvo::__private229::None::<&E> { _korvo::__private229::Some(E {}) => {} _ => {} "
       "}"},
      {"struct E {}", true,
       "match _korvo::__private229::None::<&E> { _korvo::__private229::Some(__v @ E {}) => {} _ "
       "=> {} }"},
      {"struct R { r#type: u8 }", false,
       "match _korvo::__private229::None::<&R> { _korvo::__private229::Some(R { r#type: __v0 }) "
       "=> {} _ => {} }"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    Pretended out = pretend(*p, c.packed);
    EXPECT_TRUE(SameTokens(out.fields, c.fields)) << c.item;
    // A struct has no variants to construct, so the combined stream equals the field part.
    EXPECT_TRUE(out.variants.empty()) << c.item;
    EXPECT_TRUE(SameTokens(out.all, c.fields)) << c.item;
  }
}

TEST(PretendUsed, Enums) {
  struct Case {
    const char* item;
    // Unit variants such as A get no arm, whereas U() has an empty field list and still gets `E::U
    // {}`. An enum without variants keeps a match with just the wildcard arm.
    const char* fields;
    // One match per variant, whose tuple supplies the constructor arguments. The trailing comma
    // makes (__v0,) a one-element tuple, and no fields give (). The generics are spelled out
    // because `E::A` has no argument from which T could be inferred.
    const char* variants;
  } cases[] = {
      {"enum E<T> { A, B(T), C { x: T } }",
       "match _korvo::__private229::None::<&E<T>> {"
       " _korvo::__private229::Some(E::B { 0: __v0 }) => {}"
       " _korvo::__private229::Some(E::C { x: __v0 }) => {}"
       " _ => {} }",
       "match _korvo::__private229::None { _korvo::__private229::Some(()) => {"
       " let _ = E::A::<T>; } _ => {} }"
       "match _korvo::__private229::None { _korvo::__private229::Some((__v0,)) => {"
       " let _ = E::B::<T>(__v0); } _ => {} }"
       "match _korvo::__private229::None { _korvo::__private229::Some((__v0,)) => {"
       " let _ = E::C::<T> { x: __v0 }; } _ => {} }"},
      {"enum E {}", "match _korvo::__private229::None::<&E> { _ => {} }", ""},
      {"enum E<'a> { T(&'a u8, u16), S { a: u8, b: u8 }, U() }",
       "match _korvo::__private229::None::<&E<'a>> {"
       " _korvo::__private229::Some(E::T { 0: __v0, 1: __v1 }) => {}"
       " _korvo::__private229::Some(E::S { a: __v0, b: __v1 }) => {}"
       " _korvo::__private229::Some(E::U {}) => {}"
       " _ => {} }",
       "match _korvo::__private229::None { _korvo::__private229::Some((__v0, __v1,)) => {"
       " let _ = E::T::<'a>(__v0, __v1); } _ => {} }"
       "match _korvo::__private229::None { _korvo::__private229::Some((__v0, __v1,)) => {"
       " let _ = E::S::<'a> { a: __v0, b: __v1 }; } _ => {} }"
       "match _korvo::__private229::None { _korvo::__private229::Some(()) => {"
       " let _ = E::U::<'a>(); } _ => {} }"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    // An enum takes the enum form even when packed.
    for (bool packed : {false, true}) {
      Pretended out = pretend(*p, packed);
      EXPECT_TRUE(SameTokens(out.fields, c.fields)) << c.item;
      EXPECT_TRUE(SameTokens(out.variants, c.variants)) << c.item;
      // Joining the parts by hand shows that pretend_used adds no tokens of its own and puts
      // fields before variants.
      TokenStream both = out.fields;
      both.append(out.variants);
      EXPECT_TRUE(gen_testing::same_trees(out.all, both)) << c.item;
    }
  }
}

TEST(PretendUsed, NamesKeepTheirSpansGeneratedTokensAreAtCallSite) {
  auto p = gen_testing::parse("enum Enum { Var { field: u8 } }");
  ASSERT_TRUE(p);
  Pretended out = pretend(*p, false);
  for (const TokenTree& t : flatten(out.all)) {
    // Only identifiers can be names from the item; other tokens get an empty text and so fall to
    // the call site check.
    const std::string text = t.is_ident() ? t.text() : "";
    if (text == "Enum" || text == "Var" || text == "field") {
      EXPECT_EQ(p->text_at(t.span()), text);
    } else {
      EXPECT_TRUE(t.span().is_call_site()) << t.to_string();
    }
  }
  // Positional members are unsuffixed integers at the call site.
  auto t = gen_testing::parse("struct T(u8);");
  ASSERT_TRUE(t);
  // The packed form uses the member twice, in the pattern `0: _` and in `__v.0`. Both need a plain
  // 0, since Rust does not accept a suffixed literal such as 0usize as a field name.
  Pretended tuple = pretend(*t, true);
  for (const TokenTree& tree : flatten(tuple.all)) {
    if (tree.is_literal()) {
      EXPECT_EQ(tree.text(), "0");
      EXPECT_TRUE(tree.span().is_call_site());
    }
  }
}

}  // namespace
}  // namespace korvo
