/*
 * Checks the building blocks that generate deserialization code for a Rust struct or enum, by
 * comparing the tokens they emit with expected Rust text. A test parses a small item from a
 * string, asserts that the parse worked, and uses with_de_params to get the container model and
 * the de::Parameters derived from it. It then calls one helper from the de namespace inside the
 * callback and compares the result as compact text, with SameTokens, or token by token. Some tests
 * also look at source spans, because these decide where the Rust compiler points when generated
 * code fails to compile. The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/template.h"
#include "platform/vec.h"
#include "src/de.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::struct_fields;
using gen_testing::with_de_params;
using internals::Container;
using internals::Field;
using internals::Style;

// Compact text drops the spaces between tokens wherever the expected strings show none, so `<'de:
// 'a, T: Trait>` has to be written as "<'de:'a,T:Trait>" in the tables below.
std::string printed(const de::DeImplGenerics& g) {
  TokenStream out;
  emit_tokens(out, g);
  return out.to_compact_string();
}
// The same printing for the generics in use position, which carry parameter names without their
// bounds, such as `<'de,'a,T>`.
std::string printed(const de::DeTypeGenerics& g) {
  TokenStream out;
  emit_tokens(out, g);
  return out.to_compact_string();
}

// ---------------------------------------------------------------------------
// Lifetimes and printers

TEST(DeParameters, PrintersWithAndWithoutTheDeLifetime) {
  // One item and the four texts expected for it: the lifetime the impl reads with, the parameters
  // declared after `impl`, the arguments of a helper type that also carries 'de, and the arguments
  // of the item itself.
  struct Case {
    const char* source;
    const char* de_lifetime;
    const char* impl_generics;
    const char* de_ty_generics;
    const char* ty_generics;
  };
  // In the second row the references sit inside PhantomData, so they add no bound to 'de. In the
  // third, a `&'static str` field makes the lifetime 'static, so no 'de parameter is declared and
  // all three generics list just the item's own parameters. An item without parameters prints
  // nothing for its own generics, yet still gets "<'de>" on the impl unless it borrows 'static.
  const Vec<Case> cases = {
      // Borrowed lifetimes bound 'de in the order of their text, each once.
      {"struct S<'a, 'b, T: Trait> { x: &'b str, y: &'a str, z: &'b [u8], t: T }", "'de",
       "<'de:'a+'b,'a,'b,T:Trait>", "<'de,'a,'b,T>", "<'a,'b,T>"},
      {"struct S<'a, 'b, T: Trait> { x: PhantomData<&'a &'b T> }", "'de", "<'de,'a,'b,T:Trait>",
       "<'de,'a,'b,T>", "<'a,'b,T>"},
      {"struct S<'a, 'b, T: Trait> { x: &'static str, y: PhantomData<&'a &'b T> }", "'static",
       "<'a,'b,T:Trait>", "<'a,'b,T>", "<'a,'b,T>"},
      {"struct S { x: u8 }", "'de", "<'de>", "<'de>", ""},
      {"struct S { x: &'static str }", "'static", "", "", ""},
      // A skipped 'static borrow does not count.
      {"struct S { #[korvo(skip_deserializing)] x: &'static str }", "'de", "<'de>", "<'de>", ""},
      // An explicit borrow of one of several lifetimes.
      {"struct S<'a, 'b> { #[korvo(borrow = \"'b\")] x: Cow<'b, str>, y: PhantomData<&'a ()> }",
       "'de", "<'de:'b,'a,'b>", "<'de,'a,'b>", "<'a,'b>"},
      // The fields of every variant are united.
      {"enum E<'a, 'b> { A(&'b str), B { x: &'a str }, C }", "'de", "<'de:'a+'b,'a,'b>",
       "<'de,'a,'b>", "<'a,'b>"},
  };
  // A failed ASSERT_TRUE leaves the whole test, so the rows after it are not tried; it has to stop
  // here because p is dereferenced next. The EXPECT checks carry on and print the row's source to
  // identify it.
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_de_params(*p, [&](const Container&, const de::Parameters& params) {
      const de::DeGenerics g = params.generics_with_de_lifetime();
      EXPECT_EQ(tokens_of(params.de_lifetime()).to_compact_string(), c.de_lifetime) << c.source;
      EXPECT_EQ(printed(g.de_impl_generics), c.impl_generics) << c.source;
      EXPECT_EQ(printed(g.de_ty_generics), c.de_ty_generics) << c.source;
      TokenStream ty;
      emit_tokens(ty, g.ty_generics);
      EXPECT_EQ(ty.to_compact_string(), c.ty_generics) << c.source;
    });
  }
}

TEST(DeParameters, DeLifetimeParamIsAtTheCallSite) {
  auto p = gen_testing::parse("struct S<'a> { x: &'a str }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container&, const de::Parameters& params) {
    // The parameter comes back as an Optional, so it is asserted before use. The bound 'a comes
    // from the field's `&'a str`, giving `'de: 'a`.
    Optional<ParamSyntax> param = params.borrowed_lifetimes.de_lifetime_param();
    ASSERT_TRUE(param);
    EXPECT_TRUE(param->attrs.empty());
    TokenStream out = tokens_of(*param);
    EXPECT_EQ(out.to_compact_string(), "'de:'a");
    // A call-site span ties the lifetime to the macro invocation and not to a place in the user's
    // item.
    EXPECT_TRUE(out[0].span().is_call_site());
    EXPECT_TRUE(out[1].span().is_call_site());
    EXPECT_FALSE(params.borrowed_lifetimes.is_static_borrow());
    // The set is tested for presence before its size is read; here it holds the single lifetime
    // 'a.
    ASSERT_TRUE(params.borrowed_lifetimes.set());
    EXPECT_EQ(params.borrowed_lifetimes.set()->size(), 1u);
  });
}

TEST(DeParameters, FieldsCopiedFromTheModel) {
  auto p = gen_testing::parse(
      "#[korvo(remote = \"a::b::Remote\")] #[repr(packed)] struct Local<T> { #[korvo(getter "
      "= \"a::b::Remote::get\")] x: T }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container&, const de::Parameters& params) {
    // The type name is the last segment of the remote path, "Remote" out of `a::b::Remote`, while
    // local_ident keeps the name of the item that was actually declared.
    EXPECT_EQ(params.type_name(), "Remote");
    EXPECT_EQ(params.local_ident.text(), "Local");
    EXPECT_TRUE(params.has_getter);
    EXPECT_TRUE(params.is_packed);
    // Both paths print without type arguments although Local has a parameter T. Code that needs
    // `Remote<T>` must add the arguments itself.
    EXPECT_EQ(tokens_of(params.this_type).to_compact_string(), "a::b::Remote");
    EXPECT_EQ(tokens_of(params.this_value).to_compact_string(), "a::b::Remote");
  });
  auto raw = gen_testing::parse("struct r#S;");
  ASSERT_TRUE(raw);
  with_de_params(*raw, [&](const Container&, const de::Parameters& params) {
    // A raw identifier keeps its `r#` prefix in the type name, so text compared with this name
    // must include the prefix.
    EXPECT_EQ(params.type_name(), "r#S");
    EXPECT_FALSE(params.has_getter);
    EXPECT_FALSE(params.is_packed);
  });
}

// ---------------------------------------------------------------------------
// Bounds

TEST(DeParameters, WhereClauses) {
  struct Case {
    const char* source;
    const char* where_clause;
  };
  // The first skip row shows the order: C's explicit bound, then the inferred Deserialize bound
  // for D, then a Default bound for A, whose value is made and not read. B gets nothing because
  // its function does the reading. A skipped enum variant differs from a skipped struct field:
  // `X(A)` yields no Default bound either, as its fields are never built. In the last row the
  // borrowed 'static replaces 'de inside the bound on T.
  const Vec<Case> cases = {
      {"struct S<T, U = u8> { t: T, u: U }",
       "whereT:_korvo::Deserialize<'de>,U:_korvo::Deserialize<'de>"},
      // Fields that are not read by Deserialize, or bring their own bound.
      {"struct S<A, B, C, D> { #[korvo(skip_deserializing)] a: A, #[korvo(deserialize_with = "
       "\"f\")] b: B, #[korvo(bound(deserialize = \"C: X\"))] c: C, d: D }",
       "whereC:X,D:_korvo::Deserialize<'de>,A:_korvo::__private229::Default"},
      // Inside a variant that is skipped or has its own way of reading.
      {"enum E<A, B, C> { #[korvo(skip_deserializing)] X(A), #[korvo(deserialize_with = \"f\")] "
       "Y(B), Z(C) }",
       "whereC:_korvo::Deserialize<'de>"},
      {"enum E<A> { #[korvo(bound(deserialize = \"A: V\"))] X(A) }", "whereA:V"},
      // The container bound replaces every inferred one; field and variant
      // bounds come first.
      {"#[korvo(bound(deserialize = \"T: Y\"), default)] struct S<T, U> { #[korvo(bound = \"U: "
       "Z\")] u: U, #[korvo(default)] t: T }",
       "whereU:Z,T:Y"},
      // The bare container default bounds the item itself; a path does not.
      {"#[korvo(default)] struct S<T> { t: T, #[korvo(default)] u: Vec<T> }",
       "whereS<T>:_korvo::__private229::Default,T:_korvo::Deserialize<'de>,T:_korvo::__"
       "private229::Default"},
      {"#[korvo(default = \"d\")] struct S<T> { t: T }", "whereT:_korvo::Deserialize<'de>"},
      {"struct S<T> { t: &'static str, u: T }", "whereT:_korvo::Deserialize<'static>"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_de_params(*p, [&](const Container&, const de::Parameters& params) {
      const de::DeGenerics g = params.generics_with_de_lifetime();
      TokenStream out;
      // The clause is emitted together with its `where` keyword, which is why the expected strings
      // start with "where" run together with the first parameter.
      emit_tokens(out, g.where_clause);
      EXPECT_EQ(out.to_compact_string(), c.where_clause) << c.source;
    });
  }
}

TEST(DeParameters, FieldFilters) {
  auto p = gen_testing::parse(
      "enum E { A(u8, #[korvo(skip_deserializing)] u8, #[korvo(deserialize_with = \"f\")] u8, "
      "#[korvo(bound(deserialize = \"\"))] u8, #[korvo(default)] u8), #[korvo(bound(deserialize "
      "= \"\"))] B(#[korvo(default)] u8) }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters&) {
    // as_enum() is used through a pointer without a check, which relies on the source above being
    // an enum.
    const auto& variants = cont.data.as_enum()->variants;
    const auto& a = variants[0];
    // Index by index, A's fields are plain, skipped, read by a function, given their own bound,
    // and defaulted. Fields 0 and 4 are still read through Deserialize, so they alone need that
    // bound. The defaulted field appears in both lists, since it is read when present and built
    // from Default when absent.
    const Vec<bool> needs = {true, false, false, false, true};
    // A skipped field without a container default reads its type's default.
    const Vec<bool> defaults = {false, true, false, false, true};
    for (size_t i = 0; i < needs.size(); ++i) {
      EXPECT_EQ(de::needs_deserialize_bound(a.fields[i].attrs, &a.attrs), needs[i]) << i;
      // A null variant stands for a field judged on its own attributes. Variant A has no
      // attributes, so the answer must equal the one above.
      EXPECT_EQ(de::needs_deserialize_bound(a.fields[i].attrs, nullptr), needs[i]) << i;
      EXPECT_EQ(de::requires_default(a.fields[i].attrs, &a.attrs), defaults[i]) << i;
    }
    const auto& b = variants[1];
    // The variant's own bound switches off the inferred Deserialize bound for the field inside it;
    // judged without the variant, the same field needs one.
    EXPECT_FALSE(de::needs_deserialize_bound(b.fields[0].attrs, &b.attrs));
    EXPECT_TRUE(de::needs_deserialize_bound(b.fields[0].attrs, nullptr));
    // The variant's bound does not reach this filter: the field's bare default still counts as
    // requiring Default.
    EXPECT_TRUE(de::requires_default(b.fields[0].attrs, &b.attrs));
  });
}

// ---------------------------------------------------------------------------
// visit_seq

struct SeqCase {
  // The item's own name does not show up in the constructed value, because expect_seq passes `T`
  // as the type path for all rows. A row declaring `struct S` therefore still expects `T(...)` or
  // `T { ... }`.
  const char* source;
  // Fallback wording for length errors, used when the container has no expecting attribute. The
  // element count is appended to it by the code under test.
  const char* expecting;
  // Selects the form of the final constructor: named fields in braces when true, positional
  // arguments in parentheses when false.
  bool is_struct;
  std::string body;
};

// Runs deserialize_seq on each row and requires a block fragment, meaning a run of statements
// ending in a value, which the caller has to place inside braces.
void expect_seq(const Vec<SeqCase>& cases) {
  for (const SeqCase& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
      Fragment body = de::deserialize_seq(quote<"T">(), params, struct_fields(cont), c.is_struct,
                                          cont.attrs, c.expecting);
      EXPECT_TRUE(body.is_block()) << c.source;
      EXPECT_TRUE(SameTokens(body.tokens, c.body)) << c.source;
    });
  }
}

// Expected text for reading one element into a local. `missing` is the expression of the None arm,
// taken when the sequence ends early: either a default value or, from too_short, a `return` that
// leaves the generated function.
std::string read(const std::string& var, const std::string& ty, const std::string& missing) {
  return "let " + var + " = match _korvo::de::SeqAccess::next_element::<" + ty +
         ">(&mut __seq)? { _korvo::__private229::Some(__value) => __value, "
         "_korvo::__private229::None => " +
         missing + ", };";
}

// `index` is the number of elements read before the sequence ran out. For example, too_short(1,
// "t") gives `invalid_length(1usize, &"t")` wrapped in a returned Err.
std::string too_short(int index, const std::string& text) {
  return "return _korvo::__private229::Err(_korvo::de::Error::invalid_length(" +
         std::to_string(index) + "usize, &\"" + text + "\"))";
}

// Locals are numbered by field position, but errors and counts go by elements read. In `T(u8,
// skipped u16, u32)` the third field becomes __field2, yet a sequence ending there reports length
// 1 of "2 elements". Mixing up the two numberings would make the error lie about the input. With
// no elements to read, no length error is generated and the expecting text is unused.
TEST(DeSeq, SkippedFieldsAndCounts) {
  const std::string two = "tuple struct T with 2 elements";
  const std::string one = "tuple struct T with 1 element";
  expect_seq({
      {"struct T(u8, #[korvo(skip_deserializing)] u16, u32);", "tuple struct T", false,
       read("__field0", "u8", too_short(0, two)) +
           " let __field1 = _korvo::__private229::Default::default(); " +
           read("__field2", "u32", too_short(1, two)) +
           " _korvo::__private229::Ok(T(__field0, __field1, __field2))"},
      {"struct T(u8, #[korvo(skip_deserializing)] u16);", "tuple struct T", false,
       read("__field0", "u8", too_short(0, one)) +
           " let __field1 = _korvo::__private229::Default::default(); "
           "_korvo::__private229::Ok(T(__field0, __field1))"},
      {"struct T();", "tuple struct T", false, "_korvo::__private229::Ok(T())"},
      {"struct T(#[korvo(skip_deserializing)] u8, #[korvo(skip_deserializing)] u8);", "x", false,
       "let __field0 = _korvo::__private229::Default::default(); let __field1 = "
       "_korvo::__private229::Default::default(); _korvo::__private229::Ok(T(__field0, "
       "__field1))"},
      // The container's text replaces the whole, count and all.
      {"#[korvo(expecting = \"a pair\")] struct T(u8, u8);", "a pair", false,
       read("__field0", "u8", too_short(0, "a pair")) + " " +
           read("__field1", "u8", too_short(1, "a pair")) +
           " _korvo::__private229::Ok(T(__field0, __field1))"},
  });
}

// With a container default, `__default` is built once, before the first read, and missing fields
// are taken out of it by name or, for a tuple struct, by index. A field's own default still wins,
// as for b and c. The skipped field f has no match at all and moves straight out of `__default`.
// Field e is read as a wrapper type and unwrapped with Option::map, so its None arm stays the same
// as for a plain field.
TEST(DeSeq, DefaultsOfFieldsAndContainer) {
  expect_seq({
      {"#[korvo(default)] struct S { a: u8, #[korvo(default)] b: u8, #[korvo(default = "
       "\"d\")] c: u8, #[korvo(deserialize_with = \"w\")] e: u8, #[korvo(skip_deserializing)] "
       "f: u8 }",
       "struct S", true,
       "let __default: Self::Value = _korvo::__private229::Default::default(); " +
           read("__field0", "u8", "__default.a") + " " +
           read("__field1", "u8", "_korvo::__private229::Default::default()") + " " +
           read("__field2", "u8", "d()") +
           // The wrapper repeats the item's where clause, here the container
           // default's bound on the item itself.
           " let __field3 = match { #[doc(hidden)] struct __DeserializeWith<'de> where S<>: "
           "_korvo::__private229::Default { value: u8, phantom: "
           "_korvo::__private229::PhantomData<S>, lifetime: _korvo::__private229::PhantomData<&'de "
           "()>, } #[automatically_derived] impl<'de> _korvo::Deserialize<'de> for "
           "__DeserializeWith<'de> where S<>: _korvo::__private229::Default { fn deserialize<__D>("
           "__deserializer: __D) -> _korvo::__private229::Result<Self, __D::Error> where __D: "
           "_korvo::Deserializer<'de>, { _korvo::__private229::Ok(__DeserializeWith { value: "
           "w(__deserializer)?, phantom: _korvo::__private229::PhantomData, lifetime: "
           "_korvo::__private229::PhantomData, }) } } "
           "_korvo::__private229::Option::map(_korvo::de::SeqAccess::next_element::<"
           "__DeserializeWith<'de> >(&mut __seq)?, |__wrap| __wrap.value) } { "
           "_korvo::__private229::Some(__value) => __value, _korvo::__private229::None => "
           "__default.e, }; let __field4 = __default.f; "
           "_korvo::__private229::Ok(T { a: __field0, b: __field1, c: __field2, e: __field3, f: "
           "__field4 })"},
      {"#[korvo(default = \"make\")] struct S(u8);", "x", false,
       "let __default: Self::Value = make(); " + read("__field0", "u8", "__default.0") +
           " _korvo::__private229::Ok(T(__field0))"},
  });
}

// Because a getter is present, the body fills the local type L and converts it with Into. The
// target is spelled with its type arguments, `R<T>`, so an `Into<R<T>>` conversion must exist for
// L.
TEST(DeSeq, GetterResultGoesThroughInto) {
  auto p = gen_testing::parse(
      "#[korvo(remote = \"R\")] struct L<T> { #[korvo(getter = \"R::a\")] a: T }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
    Fragment body = de::deserialize_seq(quote<"L">(), params, struct_fields(cont), true, cont.attrs,
                                        "struct R");
    EXPECT_TRUE(
        SameTokens(body.tokens, read("__field0", "T", too_short(0, "struct R with 1 element")) +
                                    " _korvo::__private229::Ok(_korvo::__private229::Into::<R<T> "
                                    ">::into(L { a: __field0 }))"));
  });
}

// Each field starts with an attribute, so the text at a field's span is "#". A token that reports
// "#" was therefore given the span of its field.
TEST(DeSeq, SpansOfTheElementRead) {
  auto p = gen_testing::parse(
      "struct T(#[korvo(rename = \"x\")] Vec<u8>, #[korvo(default)] u8, #[korvo(default = "
      "\"d\")] u8);");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
    Fragment body =
        de::deserialize_seq(quote<"T">(), params, struct_fields(cont), false, cont.attrs, "t");
    const TokenStream& s = body.tokens;
    // let __field0 = match _korvo::de::SeqAccess::next_element::<Vec<u8>>(&mut __seq)? ...
    for (size_t i = 4; i < 17; ++i) {
      // Tokens 0 to 3 are `let __field0 = match`. Each colon is its own token, so the path from
      // `_korvo` through `next_element::<` fills 4 to 16. The type `Vec<u8>` then takes 17 to 20,
      // which puts the closing bracket at 21, the argument group at 22 and `?` at 23. Changing the
      // emitted path shifts all of these numbers.
      EXPECT_EQ(p->text_at(s[i].span()), "#") << i << " " << s[i].to_string();
    }
    EXPECT_EQ(p->text_at(s[17].span()), "Vec");  // the type keeps its own
    EXPECT_EQ(p->text_at(s[21].span()), "#");    // the closing `>` of the turbofish
    EXPECT_TRUE(s[22].span().is_call_site());    // (&mut __seq)
    EXPECT_TRUE(s[23].span().is_call_site());    // ?
    // The bare default: every token at the field, the private segment aside.
    TokenStream def = de::expr_is_missing_seq(1, struct_fields(cont)[1], cont.attrs, "t");
    // The eleven tokens of `_korvo::__private229::Default::default()` are four identifiers between
    // `_korvo` and the call counted with it, three pairs of colons, and the argument group as one
    // token.
    ASSERT_EQ(def.size(), 11u);
    for (size_t i = 0; i < def.size(); ++i) {
      if (def[i].is_ident("__private229")) {
        EXPECT_TRUE(def[i].span().is_call_site());
      } else {
        EXPECT_EQ(p->text_at(def[i].span()), "#") << i << " " << def[i].to_string();
      }
    }
    // The default path's call stands at the path.
    Vec<TokenTree> all = flatten(s);
    // The call to `d` sits inside the braces of a match, so it can be found only in the flattened
    // list. Zero can mean "not found" because the first token is `let`.
    size_t d_at = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].is_ident("d")) d_at = i;
    }
    ASSERT_GT(d_at, 0u);
    // The path was parsed out of the attribute's string, so its tokens point at the literal,
    // quotes included. An unknown function is then reported at the attribute that names it.
    EXPECT_EQ(p->text_at(all[d_at].span()), "\"d\"");
    EXPECT_EQ(p->text_at(all[d_at + 1].span()), "\"d\"");
  });
}

// ---------------------------------------------------------------------------
// Missing fields

TEST(DeMissing, MapFieldValues) {
  struct Case {
    const char* source;
    std::string expr;
  };
  // The reported name is the renamed "y", not the Rust name or the alias. A plain field calls a
  // helper whose `?` may still yield a value, whereas a deserialize_with field returns the error
  // directly through `__A::Error`. With a container default the expression just mentions
  // `__default`, so the code around it must have declared that local.
  const Vec<Case> cases = {
      {"struct S { #[korvo(default)] x: u8 }", "_korvo::__private229::Default::default()"},
      {"struct S { #[korvo(default = \"m::d\")] x: u8 }", "m::d()"},
      {"#[korvo(default)] struct S { x: u8 }", "__default.x"},
      {"#[korvo(default = \"d\")] struct S(u8, u8);", "__default.0"},
      {"struct S { #[korvo(rename = \"y\", alias = \"z\")] x: u8 }",
       "_korvo::__private229::de::missing_field(\"y\")?"},
      {"struct S { #[korvo(deserialize_with = \"f\")] x: u8 }",
       "return _korvo::__private229::Err(<__A::Error as "
       "_korvo::de::Error>::missing_field(\"x\"))"},
      // A field default wins over the container's.
      {"#[korvo(default)] struct S { #[korvo(default = \"d\")] x: u8 }", "d()"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_de_params(*p, [&](const Container& cont, const de::Parameters&) {
      // The result must be an expression fragment. Even the form beginning with `return`
      // qualifies, since `return` is an expression in Rust and fits in a match arm.
      Fragment f = de::expr_is_missing(struct_fields(cont).front(), cont.attrs);
      EXPECT_TRUE(f.is_expr()) << c.source;
      EXPECT_TRUE(SameTokens(f.tokens, c.expr)) << c.source;
    });
  }
}

TEST(DeMissing, MapFieldSpans) {
  auto p =
      gen_testing::parse("struct S { #[korvo(rename = \"y\")] x: u8, #[korvo(default)] z: u8 }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters&) {
    Fragment missing = de::expr_is_missing(struct_fields(cont)[0], cont.attrs);
    const TokenStream& t = missing.tokens;
    // `_korvo::__private229::de::missing_field` takes ten tokens, 0 to 9; the argument group is 10
    // and `?` is 11. The path points at the field, while the group and `?` stay at the call site.
    ASSERT_EQ(t.size(), 12u);
    for (size_t i = 0; i < 10; ++i) {
      if (t[i].is_ident("__private229")) {
        EXPECT_TRUE(t[i].span().is_call_site());
      } else {
        EXPECT_EQ(p->text_at(t[i].span()), "#") << i;
      }
    }
    EXPECT_TRUE(t[10].span().is_call_site());
    // The name inside the group keeps the span of the rename attribute's literal, independent of
    // the group around it.
    EXPECT_EQ(p->text_at(t[10].stream()[0].span()), "\"y\"");
    EXPECT_TRUE(t[11].span().is_call_site());

    Fragment def = de::expr_is_missing(struct_fields(cont)[1], cont.attrs);
    const TokenStream& d = def.tokens;
    ASSERT_EQ(d.size(), 11u);
    EXPECT_EQ(p->text_at(d[0].span()), "#");
    EXPECT_EQ(p->text_at(d[9].span()), "#");
    // This differs from the sequence form of the same default, where expr_is_missing_seq gives the
    // parentheses the field's span as well.
    EXPECT_TRUE(d[10].span().is_call_site());  // `()`
  });
}

TEST(DeMissing, SequenceElementValues) {
  struct Case {
    const char* source;
    std::string tokens;
  };
  const Vec<Case> cases = {
      {"struct S(#[korvo(default)] u8);", "_korvo::__private229::Default::default()"},
      {"struct S(#[korvo(default = \"d\")] u8);", "d()"},
      {"#[korvo(default)] struct S(u8);", "__default.0"},
      // deserialize_with makes no difference here.
      {"struct S(#[korvo(deserialize_with = \"f\")] u8);", too_short(3, "seq")},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_de_params(*p, [&](const Container& cont, const de::Parameters&) {
      // The index 3 is chosen by the caller and does not match the one-field structs here. It must
      // reappear unchanged as `3usize`, which shows that the helper does not derive it from the
      // field.
      TokenStream t = de::expr_is_missing_seq(3, struct_fields(cont).front(), cont.attrs, "seq");
      EXPECT_TRUE(SameTokens(t, c.tokens)) << c.source;
    });
  }
}

// ---------------------------------------------------------------------------
// deserialize_with wrappers

TEST(DeWrapper, GenericWrapperAndTheCallSpan) {
  auto p = gen_testing::parse(
      "struct S<'a, T> { #[korvo(deserialize_with = \"m::f\")] x: &'a T, y: &'a str }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
    // Field x must carry deserialize_with, because the attribute's path is dereferenced below
    // without a check.
    const Field& x = struct_fields(cont).front();
    de::DeserializeWithWrapper w =
        de::wrap_deserialize_field_with(params, x.ty, *x.attrs.deserialize_with());
    // The wrapper repeats all parameters of S, even ones the field does not use. Rust rejects a
    // struct with unused parameters, so `phantom` uses those of S and `lifetime` uses 'de. Field y
    // matters as well: the bounds come from the whole item, not from x alone.
    EXPECT_TRUE(SameTokens(
        w.wrapper,
        "#[doc(hidden)] struct __DeserializeWith<'de: 'a, 'a, T> { value: &'a T, phantom: "
        "_korvo::__private229::PhantomData<S<'a, T> >, lifetime: "
        "_korvo::__private229::PhantomData<&'de ()>, } #[automatically_derived] impl<'de: 'a, "
        "'a, T> _korvo::Deserialize<'de> for __DeserializeWith<'de, 'a, T> { fn "
        "deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, "
        "__D::Error> where __D: _korvo::Deserializer<'de>, { "
        "_korvo::__private229::Ok(__DeserializeWith { value: m::f(__deserializer)?, phantom: "
        "_korvo::__private229::PhantomData, lifetime: _korvo::__private229::PhantomData, }) } "
        "}"));
    // The type is written for use position: parameter names without the bound `'de: 'a`.
    EXPECT_TRUE(SameTokens(w.wrapper_type, "__DeserializeWith<'de, 'a, T>"));

    Vec<TokenTree> all = flatten(w.wrapper);
    size_t f_at = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].is_ident("f")) f_at = i;
    }
    ASSERT_GT(f_at, 0u);
    // The flattened list holds a group first and then its contents, with no entry for the closing
    // side. So after `f` come the parentheses, `__deserializer`, and `?`. The call and its `?`
    // point at the attribute's literal, while the argument stays at the call site.
    EXPECT_EQ(p->text_at(all[f_at + 1].span()), "\"m::f\"");  // the parentheses
    EXPECT_TRUE(all[f_at + 2].span().is_call_site());         // __deserializer
    EXPECT_EQ(p->text_at(all[f_at + 3].span()), "\"m::f\"");  // ?
  });
}

TEST(DeWrapper, StaticBorrowWrapper) {
  auto p = gen_testing::parse("struct S { x: &'static str }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container&, const de::Parameters& params) {
    Result<ExpressionPathSyntax> path = parse_expression_path(quote<"f">());
    ASSERT_TRUE(path);
    // The lower-level entry point takes any type and path, not a field, so a tuple of several
    // fields can be read by one function. With a 'static borrow no 'de is declared: the wrapper
    // has no generics, and 'static is written out in the trait and in the `lifetime` field.
    de::DeserializeWithWrapper w = de::wrap_deserialize_with(params, quote<"(u8, u16)">(), *path);
    EXPECT_TRUE(SameTokens(
        w.wrapper,
        "#[doc(hidden)] struct __DeserializeWith { value: (u8, u16), phantom: "
        "_korvo::__private229::PhantomData<S>, lifetime: "
        "_korvo::__private229::PhantomData<&'static ()>, } #[automatically_derived] impl "
        "_korvo::Deserialize<'static> for __DeserializeWith { fn deserialize<__D>(__deserializer: "
        "__D) -> _korvo::__private229::Result<Self, __D::Error> where __D: "
        "_korvo::Deserializer<'static>, { _korvo::__private229::Ok(__DeserializeWith { value: "
        "f(__deserializer)?, phantom: _korvo::__private229::PhantomData, lifetime: "
        "_korvo::__private229::PhantomData, }) } }"));
    EXPECT_TRUE(SameTokens(w.wrapper_type, "__DeserializeWith"));
  });
}

// ---------------------------------------------------------------------------
// Variant helpers

TEST(DeVariant, UnwrapClosures) {
  auto p = gen_testing::parse(
      "enum E { U, N(u8), T(u8, u16), S1 { a: u8 }, S2 { a: u8, b: u16 }, T0(), "
      "#[korvo(skip_deserializing)] X }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters& params) {
    const auto& v = cont.data.as_enum()->variants;
    // The first text of a pair is for a value still inside the wrapper, reached through `.value`;
    // the second is for the bare value, whose closure parameter carries its type. One field is
    // used whole, since `(u8)` in Rust is just u8 in parentheses, while two fields are picked out
    // with .0 and .1. No fields give the unit type.
    const Vec<std::pair<std::string, std::string>> want = {
        {"|__wrap| E::U", "|__wrap: ()| E::U"},
        {"|__wrap| E::N(__wrap.value)", "|__wrap: (u8)| E::N(__wrap)"},
        {"|__wrap| E::T(__wrap.value.0, __wrap.value.1)",
         "|__wrap: (u8, u16)| E::T(__wrap.0, __wrap.1)"},
        {"|__wrap| E::S1 { a: __wrap.value }", "|__wrap: (u8)| E::S1 { a: __wrap }"},
        {"|__wrap| E::S2 { a: __wrap.value.0, b: __wrap.value.1 }",
         "|__wrap: (u8, u16)| E::S2 { a: __wrap.0, b: __wrap.1 }"},
        {"|__wrap| E::T0()", "|__wrap: ()| E::T0()"},
    };
    // The loop is bounded by the expected pairs, so the skipped variant X, last in the enum, is
    // not passed to the helper.
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_TRUE(SameTokens(de::unwrap_to_variant_closure(params, v[i], true), want[i].first))
          << i;
      EXPECT_TRUE(SameTokens(de::unwrap_to_variant_closure(params, v[i], false), want[i].second))
          << i;
    }
  });
  auto g = gen_testing::parse("enum G<T> { A(T) }");
  ASSERT_TRUE(g);
  with_de_params(*g, [&](const Container& cont, const de::Parameters& params) {
    // The variant path carries no type arguments, `G::A` and not `G::<T>::A`, which leaves T to
    // inference.
    EXPECT_TRUE(
        SameTokens(de::unwrap_to_variant_closure(params, cont.data.as_enum()->variants[0], true),
                   "|__wrap| G::A(__wrap.value)"));
  });
}

TEST(DeVariant, EffectiveStyleAndFlatten) {
  auto p = gen_testing::parse(
      "enum E { A(#[korvo(skip_deserializing)] u8), B(#[korvo(skip_deserializing)] u8, "
      "#[korvo(skip_deserializing)] u8), C(u8), D { #[korvo(skip_deserializing)] x: u8 }, U }");
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const Container& cont, const de::Parameters&) {
    const auto& v = cont.data.as_enum()->variants;
    // A one-field tuple variant whose field is skipped has nothing to read and is treated as a
    // unit. This holds for that shape alone: B with two skipped fields stays a tuple, and D with
    // its single named field skipped stays a struct.
    EXPECT_EQ(de::effective_style(v[0]), Style::Unit);
    EXPECT_EQ(de::effective_style(v[1]), Style::Tuple);
    EXPECT_EQ(de::effective_style(v[2]), Style::Newtype);
    EXPECT_EQ(de::effective_style(v[3]), Style::Struct);
    EXPECT_EQ(de::effective_style(v[4]), Style::Unit);
  });
  struct Case {
    const char* source;
    bool flatten;
  };
  // Skipping cancels flatten, because a field that is not read cannot collect the remaining keys.
  for (const Case& c : Vec<Case>{
           {"struct S { #[korvo(flatten)] m: M, b: u8 }", true},
           {"struct S { #[korvo(flatten, skip_deserializing)] m: M, b: u8 }", false},
           {"struct S { a: u8 }", false},
       }) {
    auto s = gen_testing::parse(c.source);
    ASSERT_TRUE(s);
    with_de_params(*s, [&](const Container& cont, const de::Parameters&) {
      EXPECT_EQ(de::has_flatten(struct_fields(cont)), c.flatten) << c.source;
    });
  }
}

TEST(DePieces, ExpectingText) {
  auto p = gen_testing::parse("#[korvo(expecting = \"a thing\")] struct S;");
  auto q = gen_testing::parse("struct S;");
  ASSERT_TRUE(p && q);
  with_de_params(*p, [&](const Container& cont, const de::Parameters&) {
    // The container's attribute wins over the text supplied by the caller; in the second half,
    // without the attribute, the caller's text comes back unchanged.
    EXPECT_EQ(de::expecting_text(cont.attrs, "unit struct S"), "a thing");
  });
  with_de_params(*q, [&](const Container& cont, const de::Parameters&) {
    EXPECT_EQ(de::expecting_text(cont.attrs, "unit struct S"), "unit struct S");
  });
}

}  // namespace
}  // namespace korvo
