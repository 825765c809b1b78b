/*
 * Checks the operations that take an item's generics and return a changed copy: bounds inferred
 * from field types, added where predicates, an extra lifetime, dropped type defaults and a bound
 * on the item's own type. Items are parsed from Rust text and results are compared token by token,
 * the where clause written after the parameters. The first tests pass field types and predicates
 * in directly; later ones go through a Container, where filters and callbacks see field and
 * variant attributes. Some also compare spans, to tell tokens taken from the source from those
 * placed at the call site.
 */
#include "src/bound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "platform/internal_error.h"
#include "platform/vec.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::lex_call_site;
using gen_testing::SameTokens;

// Parses a bound in type style. A text that does not parse is recorded as a test failure and gives
// an empty path, so a failed result is not dereferenced.
PathSyntax bound_path(std::string_view text) {
  Result<PathSyntax> path = parse_path(lex_call_site(text), PathStyle::Type);
  EXPECT_TRUE(path.ok()) << text;
  return path.ok() ? std::move(*path) : PathSyntax{};
}

// Field types in source order, variant by variant for an enum; an item of another kind gives an
// empty list. The pointers lead into `item`, which must outlive the result.
Vec<const TypeSyntax*> field_types(const ItemSyntax& item) {
  Vec<const TypeSyntax*> out;
  if (const auto* s = get_if<ItemSyntax::Struct>(&item.data)) {
    // `f` has to be a reference: with a copy, the stored address would dangle after each step.
    for (const FieldSyntax& f : s->fields.fields.elements) out.push_back(&f.ty);
  } else if (const auto* e = get_if<ItemSyntax::Enum>(&item.data)) {
    for (const VariantSyntax& v : e->variants.elements) {
      for (const FieldSyntax& f : v.fields.fields.elements) out.push_back(&f.ty);
    }
  }
  return out;
}

// `<params>` and the where clause as written; an empty where clause shows
// as a bare `where`, so that its presence is seen.
TokenStream written(const GenericsSyntax& g) {
  TokenStream out;
  // Prints the parameters only, so the where clause needs its own step.
  emit_via_printer(out, g);
  // tokens_of() gives nothing for an empty where clause, which would make it look the same as no
  // clause at all. Going through the printer keeps the bare `where`.
  if (g.where_clause) emit_via_printer(out, *g.where_clause);
  return out;
}

// Puts one blank between any two tokens, so a path reads `T : : Item` in the expected text.
std::string show_generics(const GenericsSyntax& g) {
  return gen_testing::show(written(g));
}

::testing::AssertionResult GenericsAre(const GenericsSyntax& g, std::string_view want) {
  return SameTokens(written(g), want);
}

// Two kinds of predicate are inferred. Parameters used in the fields come first, in parameter
// order; field types that are themselves a path from a parameter, like `T::Item`, follow in field
// order. So `x: T::Item, y: T` gives `T: B, T::Item: B`. `T::Item` alone does not count as a use
// of `T`, and inside `Vec<...>` it infers nothing.
TEST(WithBound, InfersPredicatesFromFieldTypes) {
  struct Case {
    const char* item;
    // A where clause is present even when nothing was inferred, so such cases expect a bare
    // `where`, down to `struct S;` without any parameters.
    const char* generics;
  } cases[] = {
      {"struct S<T, U, V> { a: T, b: Vec<U>, c: PhantomData<V> }", "<T, U, V> where T: B, U: B"},
      // Parameter order, not field order.
      {"struct S<T, U> { x: U, y: T }", "<T, U> where T: B, U: B"},
      // Associated types count only as a field's whole type; duplicates stay.
      {"struct S<T> { x: T::Item }", "<T> where T::Item: B"},
      {"struct S<T> { x: T::Item, y: T::Item }", "<T> where T::Item: B, T::Item: B"},
      {"struct S<T> { x: Vec<T::Item> }", "<T> where"},
      {"struct S<T> { x: T::Item, y: T }", "<T> where T: B, T::Item: B"},
      {"struct S<T> { x: <T as Trait>::X }", "<T> where T: B"},
      {"struct S<T> { x: <X as T>::Y }", "<T> where <X as T>::Y: B"},
      {"struct S<T, U> { x: [T; N] }", "<T, U> where T: B"},
      {"struct S<T, U> { x: fn(T) -> U }", "<T, U> where T: B, U: B"},
      {"struct S<'a, T> { x: &'a T }", "<'a, T> where T: B"},
      {"struct S<T, U> { x: (T, U) }", "<T, U> where T: B, U: B"},
      {"struct S<T> { x: Box<dyn Trait<T>> }", "<T> where T: B"},
      {"struct S<T> { x: impl Fn(T) }", "<T> where T: B"},
      {"struct S<T, U> { x: Box<dyn Fn(T) -> U + 'static> }", "<T, U> where T: B, U: B"},
      {"struct S<T> { x: Iter<Item = T> }", "<T> where T: B"},
      {"struct S<T> { x: (*const T, [T], (T)) }", "<T> where T: B"},
      // Not counted: macros, PhantomData at any depth, constraints, array
      // lengths, const arguments, paths with a leading `::` or several
      // segments, and names that are no type parameter.
      {"struct S<T> { x: m!(T) }", "<T> where"},
      {"struct S<T> { x: marker::PhantomData<T>, y: Box<PhantomData<T>> }", "<T> where"},
      {"struct S<T> { x: Box<dyn Iterator<Item: Into<T>>> }", "<T> where"},
      {"struct S<T> { x: [u8; T::N] }", "<T> where"},
      {"struct S<T> { x: A<{ T::N }> }", "<T> where"},
      {"struct S<T> { x: ::T, y: a::T }", "<T> where"},
      {"struct S<'a, const N: usize> { x: N, y: &'a u8 }", "<'a, const N: usize> where"},
      {"struct S<T> { x: fn() -> _, y: ! }", "<T> where"},
      {"struct S;", "where"},
      // New predicates come after the written ones.
      {"struct S<T> where T: Clone { x: T }", "<T> where T: Clone, T: B"},
      {"struct S<T> where T: Clone, { x: T }", "<T> where T: Clone, T: B"},
      {"enum E<T, U> { A(U), B { t: T } }", "<T, U> where T: B, U: B"},
  };
  const PathSyntax bound = bound_path("B");
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    GenericsSyntax out = bound::with_bound_on_types(p->item.generics, field_types(p->item), bound);
    EXPECT_TRUE(GenericsAre(out, c.generics)) << c.item;
  }
}

// A group without delimiters must be looked through. Treated as a wrapper like `Vec<T::Item>`, the
// type would infer nothing and leave a bare `where`.
TEST(WithBound, TypeInInvisibleGroupCountsAsWhole) {
  TokenStream ty;
  // Rust text has no way to write such a group, so it is built from tokens.
  ty.push(TokenTree::group(Delimiter::None, lex_call_site("T::Item")));
  Result<TypeSyntax> grouped = parse_type(ty);
  ASSERT_TRUE(grouped.ok());
  // Guards the setup: if the parser dropped the group, the test would pass without testing it.
  ASSERT_TRUE(grouped->is<TypeGroup>());
  auto p = gen_testing::parse("struct S<T> { x: u8 }");
  ASSERT_TRUE(p);
  // The field type is handed in directly. The struct only lends its generics, and its `u8` field
  // is not consulted.
  GenericsSyntax out = bound::with_bound_on_types(p->item.generics, {&*grouped}, bound_path("B"));
  // The predicate names the path inside the group.
  EXPECT_EQ(show_generics(out), "< T > where T : : Item : B");
}

TEST(WithBound, SpansOfInferredPredicates) {
  auto p = gen_testing::parse("struct S<T> { x: T, y: T::Item }");
  ASSERT_TRUE(p);
  GenericsSyntax out = bound::with_bound_on_types(p->item.generics, field_types(p->item),
                                                  bound_path("_korvo::Serialize"));
  TokenStream where = tokens_of(*out.where_clause);
  // Must hold before the indexes below mean anything. `where` is 0, `T` 1, its colon 2, the bound
  // 3 to 6, the comma 7, then `T` 8, `::` 9 and 10, `Item` 11 and the second colon 12.
  ASSERT_TRUE(SameTokens(where, "where T: _korvo::Serialize, T::Item: _korvo::Serialize"));
  // `T` is the parameter's own identifier, `T::Item` the field's path; the
  // colons and `where` are the call site's.
  EXPECT_TRUE(where[0].span().is_call_site());
  // Compares ranges because the text `T` would match the field's type just as well.
  EXPECT_EQ(p->map.range(where[1].span()),
            p->map.range(p->item.generics.params.elements[0].type()->ident.span()));
  EXPECT_TRUE(where[2].span().is_call_site());
  EXPECT_EQ(p->text_at(where[8].span()), "T");
  // The text alone cannot tell this `T` from the parameter, so its start is compared with the
  // place of `T::Item` in the field.
  EXPECT_EQ(p->map.range(where[8].span()).first, p->source.find("T::Item"));
  EXPECT_EQ(p->text_at(where[11].span()), "Item");
  EXPECT_TRUE(where[12].span().is_call_site());
}

// The item has a written where clause on purpose: a call that worked in place would append `T: B`
// to it.
TEST(WithBound, ArgumentsAreNotChanged) {
  auto p = gen_testing::parse("struct S<T> where T: Clone { x: T }");
  ASSERT_TRUE(p);
  // A real copy, taken before the call, so that there is an untouched state to compare with.
  const GenericsSyntax before = p->item.generics;
  (void)bound::with_bound_on_types(p->item.generics, field_types(p->item), bound_path("B"));
  EXPECT_EQ(show_generics(p->item.generics), show_generics(before));
}

// Lifetimes and type parameters take the new lifetime as their last bound, joined by `+` to what
// is written; const parameters are left alone. A trailing `+` is not doubled: `T: Clone +` becomes
// `T: Clone + '__a`. The bound goes in front of a default, as in `T: '__a = u8`, and an item
// without parameters still gets `<'__a>`.
TEST(WithLifetimeBound, NewFirstLifetimeOutlivedByEveryParameter) {
  struct Case {
    const char* item;
    const char* generics;
  } cases[] = {
      {"struct S<'a, 'b: 'a, T: Clone, const N: usize>;",
       "<'__a, 'a: '__a, 'b: 'a + '__a, T: Clone + '__a, const N: usize>"},
      {"struct S<T: Clone +>;", "<'__a, T: Clone + '__a>"},
      {"struct S<T = u8> where T: Copy;", "<'__a, T: '__a = u8> where T: Copy"},
      {"struct S;", "<'__a>"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    GenericsSyntax out = bound::with_lifetime_bound(p->item.generics, "'__a");
    EXPECT_TRUE(GenericsAre(out, c.generics)) << c.item;
  }
  auto p = gen_testing::parse("struct S<T>;");
  ASSERT_TRUE(p);
  TokenStream t;
  emit_via_printer(t, bound::with_lifetime_bound(p->item.generics, "'__a"));
  ASSERT_TRUE(SameTokens(t, "<'__a, T: '__a>"));
  // Token 1 is the apostrophe and token 2 the name. Without joint spacing the two would not read
  // as one lifetime.
  EXPECT_EQ(t[1].spacing(), Spacing::Joint);
  EXPECT_TRUE(t[2].span().is_call_site());
  // The name has to be passed with its apostrophe; a plain identifier is refused.
  EXPECT_THROW(bound::with_lifetime_bound(p->item.generics, "__a"), InternalError);
}

// `U` loses `= Vec<T>` but keeps `Clone`, and the const parameter keeps `= 2`.
TEST(WithoutDefaults, DropsTypeDefaultsOnly) {
  auto p =
      gen_testing::parse("struct S<'a, T = u8, U: Clone = Vec<T>, const N: usize = 2> where T: X;");
  ASSERT_TRUE(p);
  EXPECT_TRUE(GenericsAre(bound::without_defaults(p->item.generics),
                          "<'a, T, U: Clone, const N: usize = 2> where T: X"));
}

TEST(WithWherePredicates, AppendsCopiesInOrder) {
  // The item has a predicate of its own, to show that added ones go behind it and not in front.
  auto p = gen_testing::parse("struct S<T> where T: A;");
  ASSERT_TRUE(p);
  Result<WhereSyntax> extra = parse_where_clause(lex_call_site("where T: B, 'a: 'b"));
  ASSERT_TRUE(extra.ok());
  EXPECT_TRUE(
      GenericsAre(bound::with_where_predicates(p->item.generics, extra->predicates.elements),
                  "<T> where T: A, T: B, 'a: 'b"));
  auto plain = gen_testing::parse("struct S<T>;");
  ASSERT_TRUE(plain);
  // An empty list still creates a where clause. The where clause is then there but holds no
  // predicates.
  GenericsSyntax none = bound::with_where_predicates(plain->item.generics, {});
  ASSERT_TRUE(none.where_clause.has_value());
  // An empty where clause prints nothing where templates put it.
  EXPECT_TRUE(tokens_of(*none.where_clause).empty());
}

// Only the names become arguments; bounds, defaults and the where clause stay out. Written order
// is kept, even with a type before a lifetime: `<T: Clone = u8, 'a: 'static>` gives `<T, 'a>`.
TEST(TypeOfItem, AllParametersInAngleBracketsAlwaysWritten) {
  struct Case {
    const char* item;
    const char* type;
  } cases[] = {
      {"struct S<'a, T>;", "S<'a, T>"},
      {"struct S;", "S<>"},
      {"struct S<T: Clone = u8, 'a: 'static>(&'a T) where T: Copy;", "S<T, 'a>"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    EXPECT_TRUE(SameTokens(tokens_of(bound::type_of_item(p->item.ident, p->item.generics)), c.type))
        << c.item;
  }
  auto p = gen_testing::parse("struct S<'a, T>;");
  ASSERT_TRUE(p);
  // The tokens are `S` 0, `<` 1, the apostrophe 2, `a` 3, the comma 4, `T` 5 and `>` 6. Names keep
  // their places in the item, while the brackets come from the call site.
  TokenStream t = tokens_of(bound::type_of_item(p->item.ident, p->item.generics));
  EXPECT_EQ(p->text_at(t[0].span()), "S");
  EXPECT_TRUE(t[1].span().is_call_site());
  EXPECT_EQ(p->map.range(t[2].span()).first, p->source.find("'a"));
  EXPECT_EQ(p->map.range(t[5].span()).first, p->source.find("T>"));
  EXPECT_TRUE(t.back().span().is_call_site());
}

TEST(TypeOfItem, ConstParameterIsAnInternalError) {
  auto p = gen_testing::parse("struct S<T, const N: usize>;");
  ASSERT_TRUE(p);
  // Written out instead of EXPECT_THROW because the message text is checked too.
  try {
    (void)bound::type_of_item(p->item.ident, p->item.generics);
    // Reached only if the call returns normally, which would mean that a const parameter was
    // accepted.
    FAIL() << "no error";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Korvo does not support const generics yet");
  }
}

// Raw and plain spellings do not match each other. `x: T` is no use of `r#T`, and `y: r#U` is no
// use of `U`; only `z: r#T` finds its parameter, so the first is used and the second is not.
TEST(FindTyParams, RawIdentifiersAreTheirOwnNames) {
  auto p = gen_testing::parse("struct S<r#T, U> { x: T, y: r#U, z: r#T }");
  ASSERT_TRUE(p);
  bound::FindTyParams v(p->item.generics);
  // Uses add up over the calls, so is_used() is asked only after the last field.
  for (const TypeSyntax* t : field_types(p->item)) v.visit_field(*t);
  const auto& params = p->item.generics.params.elements;
  EXPECT_TRUE(v.is_used(params[0].type()->ident));
  EXPECT_FALSE(v.is_used(params[1].type()->ident));
}

// The model's side of bound inference: which fields the filter selects and
// which attribute predicates are gathered.
using internals::Container;
namespace attr = internals::attr;

// The filter for with_bound(). `variant` is null for a struct's fields and must be tested first; a
// skipped variant rules out its fields whatever their own attributes say.
bool serialized(const attr::Field& field, const attr::Variant* variant) {
  return !field.skip_serializing() && !(variant && variant->skip_serializing());
}

// A parameter is bounded if at least one selected field uses it. In the third case `T` is skipped
// in `A` but used in `B(U, T)`, so it stays, and parameter order still puts it before `U`. With no
// field selected, a written where clause comes back as it was.
TEST(WithBound, FilterSelectsFieldsOfTheModel) {
  struct Case {
    const char* item;
    const char* generics;
  } cases[] = {
      // A skipped field contributes nothing, even as the only use.
      {"struct S<T, U> { a: T, #[korvo(skip_serializing)] b: U }", "<T, U> where T: B"},
      {"enum E<T, U> { A(T), #[korvo(skip_serializing)] B(U) }", "<T, U> where T: B"},
      {"enum E<T, U> { A { #[korvo(skip_serializing)] a: T }, B(U, T) }",
       "<T, U> where T: B, U: B"},
      {"struct S<T> where T: C { #[korvo(skip_serializing)] a: T }", "<T> where T: C"},
  };
  const PathSyntax bound = bound_path("B");
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    gen_testing::with_container(*p, [&](const Container& cont) {
      EXPECT_TRUE(
          GenericsAre(bound::with_bound(cont, cont.generics, serialized, bound), c.generics))
          << c.item;
    });
  }
}

// The filter runs once for each field: one call for `S` and two for `E`, a tuple and a named
// field.
TEST(WithBound, FilterSeesVariantAttributesOnlyForEnums) {
  auto s = gen_testing::parse("struct S<T>(T);");
  auto e = gen_testing::parse("enum E<T> { A(T), B { b: T } }");
  ASSERT_TRUE(s && e);
  Vec<bool> seen;
  // Notes for each call whether a variant came with the field, and selects the field in any case.
  auto record = [&](const attr::Field&, const attr::Variant* v) {
    seen.push_back(v != nullptr);
    return true;
  };
  gen_testing::with_container(*s, [&](const Container& cont) {
    (void)bound::with_bound(cont, cont.generics, record, bound_path("B"));
  });
  EXPECT_EQ(seen, (Vec<bool>{false}));
  // Both runs record into the same vector, so the struct's entry must go first.
  seen.clear();
  gen_testing::with_container(*e, [&](const Container& cont) {
    (void)bound::with_bound(cont, cont.generics, record, bound_path("B"));
  });
  EXPECT_EQ(seen, (Vec<bool>{true, true}));
}

// Parameters come from the generics given, not from the item's own.
TEST(WithBound, DeclaredParametersComeFromTheArgument) {
  // `X` is no parameter of `S`, but it is one of `O<X>`, whose generics are passed. So the field
  // `b` gives `X: B`, while `T` is an ordinary type name here and gets nothing.
  auto p = gen_testing::parse("struct S<T> { a: T, b: X }");
  auto other = gen_testing::parse("struct O<X>;");
  ASSERT_TRUE(p && other);
  gen_testing::with_container(*p, [&](const Container& cont) {
    auto all = [](const attr::Field&, const attr::Variant*) { return true; };
    EXPECT_TRUE(GenericsAre(bound::with_bound(cont, other->item.generics, all, bound_path("B")),
                            "<X> where X: B"));
  });
}

TEST(WithWherePredicates, FromFieldsAndVariantsInModelOrder) {
  // Bounds stand on the container, the variants and the fields, each with its own mark, so the
  // result shows where a predicate came from. `C: X` must turn up in neither list. `b` has only a
  // deserialize bound and so adds nothing to the serialize result, and `c` adds its two in written
  // order.
  auto e = gen_testing::parse(
      "#[korvo(bound = \"C: X\")] enum E<T, U> {"
      " #[korvo(bound(serialize = \"T: V1\"))] A(#[korvo(bound = \"T: F1\")] T),"
      " B { #[korvo(bound = \"\")] a: U, #[korvo(bound(deserialize = \"U: D\"))] b: U,"
      " #[korvo(bound = \"U: F2, T: F3\")] c: U },"
      " #[korvo(bound = \"U: V2\")] C }");
  ASSERT_TRUE(e);
  gen_testing::with_container(*e, [&](const Container& cont) {
    // The getters themselves serve as callbacks.
    auto ser_field = &attr::Field::ser_bound;
    // Gathers `V1` and `V2` and none of the field marks, just as the field getter leaves the
    // variants' out.
    auto ser_variant = &attr::Variant::ser_bound;
    EXPECT_TRUE(
        GenericsAre(bound::with_where_predicates_from_fields(cont, cont.generics, ser_field),
                    "<T, U> where T: F1, U: F2, T: F3"));
    EXPECT_TRUE(
        GenericsAre(bound::with_where_predicates_from_variants(cont, cont.generics, ser_variant),
                    "<T, U> where T: V1, U: V2"));
  });

  auto s = gen_testing::parse("struct S<T> { #[korvo(bound = \"T: F\")] a: T }");
  ASSERT_TRUE(s);
  gen_testing::with_container(*s, [&](const Container& cont) {
    // Lambdas are accepted as well as member pointers.
    auto ser_field = [](const attr::Field& f) { return f.ser_bound(); };
    auto de_variant = [](const attr::Variant& v) { return v.de_bound(); };
    EXPECT_TRUE(
        GenericsAre(bound::with_where_predicates_from_fields(cont, cont.generics, ser_field),
                    "<T> where T: F"));
    // A struct has no variants: an unchanged copy, no where clause added.
    GenericsSyntax same =
        bound::with_where_predicates_from_variants(cont, cont.generics, de_variant);
    // This differs from with_where_predicates(), which leaves an empty where clause even for an
    // empty list.
    EXPECT_FALSE(same.where_clause.has_value());
    EXPECT_TRUE(GenericsAre(same, "<T>"));
  });
}

// The new predicate names the type with its arguments and without their bounds, and follows the
// written `T: C`.
TEST(WithSelfBound, BoundsTheItemsOwnType) {
  auto p = gen_testing::parse("struct S<'a, T> where T: C { a: &'a T }");
  ASSERT_TRUE(p);
  gen_testing::with_container(*p, [&](const Container& cont) {
    EXPECT_TRUE(GenericsAre(
        bound::with_self_bound(cont, cont.generics, bound_path("_korvo::__private229::Default")),
        "<'a, T> where T: C, S<'a, T>: _korvo::__private229::Default"));
    EXPECT_TRUE(SameTokens(tokens_of(bound::type_of_item(cont)), "S<'a, T>"));
  });
  auto unit = gen_testing::parse("struct U;");
  ASSERT_TRUE(unit);
  gen_testing::with_container(*unit, [&](const Container& cont) {
    // The brackets are written even without parameters, so the bounded type is `U<>`.
    EXPECT_TRUE(
        GenericsAre(bound::with_self_bound(cont, cont.generics, bound_path("D")), "where U<>: D"));
  });
  auto with_const = gen_testing::parse("struct K<const N: usize>;");
  ASSERT_TRUE(with_const);
  gen_testing::with_container(*with_const, [&](const Container& cont) {
    // The bound needs the item's type, and that type cannot be formed with a const parameter.
    EXPECT_THROW((void)bound::with_self_bound(cont, cont.generics, bound_path("D")), InternalError);
    // Const parameters pass the other operations unchanged.
    auto all = [](const attr::Field&, const attr::Variant*) { return true; };
    // No type is formed here, so the const parameter is kept, and the where clause is added with
    // nothing in it.
    EXPECT_TRUE(GenericsAre(bound::with_bound(cont, cont.generics, all, bound_path("D")),
                            "<const N: usize> where"));
  });
}

}  // namespace
}  // namespace korvo
