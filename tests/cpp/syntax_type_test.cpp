// Types, paths, generics, where clauses and expressions: parse, print back,
// and the errors on bad input.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "platform/lexer.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "tests/cpp/syntax_roundtrip_util.h"

namespace korvo {
namespace {

using roundtrip_test::diff_tokens;
using roundtrip_test::Source;

// The trees left after a cursor-level parse, as text.
std::string rest_of(ParseCursor& c) {
  // Uses the cursor up, so other checks on its position have to come first. The result is text
  // without spans, in which a joint punct has no blank after it: what is left of `Vec<u8>::new`
  // after `Vec` reads `< u8 >:: new`.
  TokenStream rest;
  while (!c.at_end()) rest.push(c.advance_tree().tree);
  return rest.to_string();
}

// Prints the node and compares it with the input at every depth, spans and spacing included. The
// empty string means equal, so a test that compares with "" shows the parse error or the first
// difference in its failure message. The error check comes first because `*r` needs a value.
template <class Node>
std::string roundtrip_diff(const Source& src, const Result<Node>& r) {
  if (!r) return "parse failed: " + r.error().text();
  return diff_tokens(tokens_of(*r), src.tokens);
}

// Nothing may be normalised on the way through: the comma before the `>` in `HashMap<K, Vec<V>,>`
// has to come back, as does the choice between `(T)` and `(T,)`. The stream form of parse_type
// also refuses input it doesn't use up, so a case can't pass on a prefix.
TEST(SyntaxRoundTrip, Types) {
  // Cases such as `Foo<Bar<Baz<u8>>>` end in adjacent `>` characters that close one list each, so
  // the parser must take them singly, and the printer must give back their spacing too, which the
  // diff compares.
  const char* cases[] = {
      "u8",
      "::std::vec::Vec<u8>",
      "Vec<Vec<u8>>",
      "Foo<Bar<Baz<u8>>>",
      "HashMap<K, Vec<V>,>",
      "Option<&'a mut [u8]>",
      "&&'static str",
      "&'_ T",
      "&'r#a T",
      "*const T",
      "*mut *const u8",
      "[u8; 4]",
      "[T; N * 2 + Self::LEN as usize]",
      "[u8; { 3 }]",
      "[[u8; 2]; 3]",
      "[u8]",
      "()",
      "(T)",
      "(T,)",
      "(A, B, C,)",
      "!",
      "_",
      "fn()",
      "fn(u8) -> u8",
      "unsafe extern \"C\" fn(a: i32, ...) -> i32",
      "unsafe extern \"C\" fn(x: i32, args: ...,)",
      "extern fn(_: u8, #[attr] b: u16,)",
      "for<'a> fn(&'a str) -> &'a str",
      "impl Iterator<Item = u8> + Send + 'a",
      "impl ~const Tr + ?Sized",
      "impl use<'a, T> + Tr",
      "dyn Fn(u8) -> u16 + Send + Sync",
      "dyn for<'a> Fn(&'a u8)",
      "dyn (?Sized) + A",
      "Box<dyn Error + Send + 'static>",
      "Box<Trait + Send>",
      "Box<for<'a> Fn(&'a u8) + Send>",
      "<T as Trait>::Assoc",
      "<T as ::a::Trait<u8>>::A::B",
      "<T>::X",
      "<<T as A>::B as C>::D",
      "Foo<<T as Tr>::X>",
      "<Vec<T> as IntoIterator>::Item",
      "Foo<'a, 'b, T, 3, -1, { N + 1 }, true>",
      "Foo<Item = u8, N = 3, M = { 1 }, Assoc<'a> = &'a T, X: Clone + 'a>",
      "Foo<T>::Bar<U>",
      "Vec::<u8>",
      "m!(a, b)",
      "std::m![x]",
      "crate::a::B",
      "self::x::Y",
      "super::Z",
      "Self",
      "r#type::r#struct",
      "PhantomData<fn() -> T>",
      "Fn() -> ()",
      "dyn::Foo",
      "union::Thing<async>",
  };
  for (const char* text : cases) {
    Source src(text);
    // An EXPECT rather than an ASSERT, so one failing case doesn't hide those after it; the source
    // text in the message tells which case it was.
    EXPECT_EQ(roundtrip_diff(src, parse_type(src.tokens)), "") << text;
  }
}

// What the compiler hands over for `fn(#[cfg(any())] u8, u16)`: the removed
// parameter's comma stays behind. It must print as a valid type.
TEST(SyntaxRoundTrip, BareFnCommasLeftByCfg) {
  // The round-trip diff can't serve here, because the output differs from the input on purpose.
  // `fn(u8, , u32)` goes in with two commas and comes out with one, `fn(u8, ,)` keeps one as a
  // trailing comma, and `fn(,)` loses its only one. Hence the pairs of input and printed text.
  const std::pair<const char*, const char*> cases[] = {
      {"fn(, u16)", "fn (u16)"},
      {"fn(u8, , u32)", "fn (u8 , u32)"},
      {"fn(u8, ,)", "fn (u8 ,)"},
      {"fn(,)", "fn ()"},
  };
  for (const auto& [text, printed] : cases) {
    Source src(text);
    Result<TypeSyntax> r = parse_type(src.tokens);
    // Stops the test on a failed parse, since the next line reads `*r`.
    ASSERT_TRUE(r.ok()) << text << ": " << r.error().text();
    EXPECT_EQ(tokens_of(*r).to_string(), printed) << text;
  }
}

TEST(SyntaxRoundTrip, PathsAndPredicates) {
  // The Mod style takes identifiers joined by `::`, keywords such as `unsafe` and `fn` among them,
  // and no arguments: `a<b>` is refused at its `<` in the MessagesAndSpans test.
  for (const char* text : {"a", "::a::b", "crate::x", "unsafe", "self::Self", "r#try::fn"}) {
    Source src(text);
    EXPECT_EQ(roundtrip_diff(src, parse_path(src.tokens, PathStyle::Mod)), "") << text;
  }
  // The Type style takes `<..>` with or without a `::` before it, and also the `Fn(A) -> B` form.
  for (const char* text : {"a::B<T>", "B::<T, U>", "Fn(A) -> B", "Fn(A, B,)", "a::b<'a>::C"}) {
    Source src(text);
    EXPECT_EQ(roundtrip_diff(src, parse_path(src.tokens, PathStyle::Type)), "") << text;
  }
  // In an expression path the arguments need the `::` before them, and a path may start with a
  // qualified `<T as Trait>`.
  for (const char* text : {"my::func", "Option::is_none", "m", "Vec::<u8>::new", "<T as Trait>::f",
                           "<T>::f::<U>", "<[u8; 2] as A>::B::c"}) {
    Source src(text);
    EXPECT_EQ(roundtrip_diff(src, parse_expression_path(src.tokens)), "") << text;
  }
  // A bound list may be empty, as in `T:`, or end in a `+`, as in `'b + 'c +`. Both must survive
  // printing, so the parser can't drop the loose `+` or demand a bound after the colon.
  for (const char* text :
       {"T: Clone", "T: Serialize + 'a", "'a: 'b", "'a: 'b + 'c +", "for<'x> F: Fn(&'x str)",
        "T::Assoc: Clone", "<T as X>::Y: Z", "Vec<T>: Debug", "T:", "T: ?Sized + for<'a> Tr<'a>",
        "T: Tr<Item: Clone>", "(A, B): C", "[T; 2]: Default"}) {
    Source src(text);
    EXPECT_EQ(roundtrip_diff(src, parse_predicate(src.tokens)), "") << text;
  }
  // A lifetime is two trees, a quote and an identifier. For `'r#a` the raw mark sits on the
  // identifier, and the diff compares that flag as well.
  for (const char* text : {"'a", "'static", "'_", "'r#a"}) {
    Source src(text);
    EXPECT_EQ(roundtrip_diff(src, parse_lifetime(src.tokens)), "") << text;
  }
}

// Generics print as `<..>` and the where clause apart; stitch them together
// to compare with the whole input.
TEST(SyntaxRoundTrip, Generics) {
  // Empty input is valid and gives generics that print nothing. `<T> where` has the keyword with
  // no predicate behind it, and the diff fails if the printer leaves the keyword out.
  const char* cases[] = {
      "",
      "<>",
      "<T>",
      "<'a, 'b: 'a, T: 'a + Clone, U = Vec<T>, const N: usize = 3,>",
      "<T: Tr<u8>>",
      "<T: Tr<Vec<u8>>>",
      "<T = Vec<u8>>",
      "<const N: usize = { 3 }, const M: i8 = -1, const K: bool = true, const J: u8 = N>",
      "<#[attr] T, #[a(b)] 'a>",
      "<T> where T: Clone, 'a: 'b,",
      "<T> where T: Clone + Send, for<'x> &'x T: IntoIterator<Item = &'x u8>",
      "<T> where",
      "where Self: Sized",
  };
  for (const char* text : cases) {
    Source src(text);
    auto g = parse_generics(src.tokens);
    ASSERT_TRUE(g.ok()) << text << ": " << g.error().text();
    TokenStream out;
    // One Printer takes both nodes in source order, so `out` is a single stream that can be
    // compared with the input. It is read only after finish().
    Printer p(out);
    print(p, *g);
    if (g->where_clause) print(p, *g->where_clause);
    p.finish();
    EXPECT_EQ(diff_tokens(out, src.tokens), "") << text;
  }
}

// The round trips show that tokens survive, not which node they became. These checks pin the node:
// for example, the comma alone makes `(T,)` a tuple of one element while `(T)` is a parenthesised
// type.
TEST(SyntaxShape, TypeForms) {
  // The node is returned by copy and used after `src` is gone, so it has to own its tokens. When
  // the parse fails, an empty TypeSyntax comes back and the caller's own checks fail in turn.
  auto type_of = [](const char* text) {
    Source src(text);
    auto r = parse_type(src.tokens);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? *r : TypeSyntax{};
  };
  EXPECT_TRUE(type_of("(T)").is<TypeParen>());
  ASSERT_TRUE(type_of("(T,)").is<TypeTuple>());
  EXPECT_EQ(type_of("(T,)").as<TypeTuple>()->elems.size(), 1u);
  EXPECT_EQ(type_of("()").as<TypeTuple>()->elems.size(), 0u);
  EXPECT_TRUE(type_of("[u8]").is<TypeSlice>());
  EXPECT_TRUE(type_of("[u8; 2]").is<TypeArray>());

  TypeSyntax r = type_of("&'a mut T");
  ASSERT_TRUE(r.is<TypeReference>());
  // name() leaves the quote out: `'a` gives "a".
  EXPECT_EQ(r.as<TypeReference>()->lifetime->name(), "a");
  EXPECT_TRUE(r.as<TypeReference>()->mut_token.has_value());

  // `&&T` is a reference to a reference.
  TypeSyntax rr = type_of("&&T");
  ASSERT_TRUE(rr.is<TypeReference>());
  EXPECT_TRUE(rr.as<TypeReference>()->elem->is<TypeReference>());

  // The trait's segments and those after the `>` share one path: a, Tr, X, Y make 4. `position`
  // says how many of them belong inside the brackets, here 2, and the printer needs it to know
  // where the `>` goes.
  TypeSyntax q = type_of("<T as a::Tr>::X::Y");
  const auto* qp = q.as<PathTypeSyntax>();
  ASSERT_TRUE(qp && qp->qself);
  EXPECT_EQ(qp->qself->position, 2u);
  EXPECT_EQ(qp->path.segments.size(), 4u);
  EXPECT_FALSE(qp->path.leading_colon);

  // Without `as` there is no trait part, so the position is 0 and the `::` after the `>` becomes
  // the path's leading colon. In `<T as a::Tr>::X::Y` the leading colon is unset, because there it
  // would stand before `a`.
  TypeSyntax q0 = type_of("<T>::X");
  const auto* qp0 = q0.as<PathTypeSyntax>();
  ASSERT_TRUE(qp0 && qp0->qself);
  EXPECT_EQ(qp0->qself->position, 0u);
  EXPECT_FALSE(qp0->qself->as_token);
  EXPECT_TRUE(qp0->path.leading_colon);

  // Traits and lifetimes share one list in source order, so `'c` is element 2 of 3.
  TypeSyntax obj = type_of("dyn A + B + 'c");
  ASSERT_TRUE(obj.is<TypeTraitObject>());
  EXPECT_EQ(obj.as<TypeTraitObject>()->bounds.size(), 3u);
  EXPECT_TRUE(obj.as<TypeTraitObject>()->bounds.elements[2].lifetime());

  // After `&` a `+` is not part of the type.
  Source amp("&dyn A + B");
  ParseCursor c(amp.tokens);
  // The cursor form stops where the type ends and leaves the rest for the caller, so `+ B` is no
  // error here. The stream form would refuse it, as it does the second type in `u8 u16`.
  ASSERT_TRUE(parse_type(c, true).ok());
  EXPECT_EQ(rest_of(c), "+ B");

  // The `...` is held in `variadic` and not counted as an input, so `(a: u8, ...)` has one input.
  TypeSyntax f = type_of("unsafe extern \"C\" fn(a: u8, ...) -> u8");
  const auto* fn = f.as<TypeBareFn>();
  ASSERT_TRUE(fn);
  EXPECT_TRUE(fn->unsafe_token && fn->abi && fn->abi->name && fn->variadic && fn->output);
  EXPECT_EQ(fn->inputs.size(), 1u);
  EXPECT_EQ(fn->inputs.elements[0].name->ident.text(), "a");

  TypeSyntax m = type_of("m!{x}");
  ASSERT_TRUE(m.is<TypeMacro>());
  EXPECT_EQ(m.as<TypeMacro>()->delimiter(), Delimiter::Brace);

  // `arg` refers into the tree that `fnt` owns, so the type needs a named variable that lives as
  // long as the checks. The way down is Box, its first angle argument, the trait object, its first
  // bound, then the segment `Fn`, which holds `(A) -> B` as parenthesized arguments instead of
  // angle ones.
  TypeSyntax fnt = type_of("Box<dyn Fn(A) -> B>");
  const auto& arg = fnt.as<PathTypeSyntax>()->path.segments.elements[0].angle()->args.elements[0];
  const auto* bound = arg.type()->as<TypeTraitObject>()->bounds.elements[0].trait();
  ASSERT_TRUE(bound);
  const ParenthesizedArgs* pa = bound->path.segments.elements[0].parenthesized();
  ASSERT_TRUE(pa);
  EXPECT_EQ(pa->inputs.size(), 1u);
  EXPECT_TRUE(pa->output);
}

// A node assigned a part of itself keeps the part, copied or moved, though
// the node that held it is dropped by the assignment.
TEST(SyntaxShape, AssignmentFromAPartOfTheNode) {
  // Two pairs of parentheses around a reference: the first assignment peels off the outer pair,
  // the second the inner one, which leaves the reference type.
  Source src("((&'a [Vec<u8>; 2]))");
  auto r = parse_type(src.tokens);
  ASSERT_TRUE(r.ok());
  for (bool move : {false, true}) {
    // Each pass starts from a fresh copy, because the assignments take `t` apart while `*r` is
    // needed whole for the next pass.
    TypeSyntax t = *r;
    // `inner` lies inside the tree that `t` owns. An assignment that destroyed the old tree before
    // taking the new value would read freed memory. After the assignment the node `inner` referred
    // to is gone, so the code below takes a new reference from `t`.
    TypeSyntax& inner = *t.as<TypeParen>()->elem;
    if (move) {
      t = std::move(inner);
    } else {
      t = inner;
    }
    ASSERT_TRUE(t.is<TypeParen>()) << move;
    EXPECT_EQ(tokens_of(t).to_string(), "(& 'a [Vec < u8 >; 2])") << move;
    TypeSyntax& ref = *t.as<TypeParen>()->elem;
    t = std::move(ref);
    ASSERT_TRUE(t.is<TypeReference>()) << move;
    EXPECT_EQ(tokens_of(t).to_string(), "& 'a [Vec < u8 >; 2]") << move;
  }
}

// One argument list holds each kind in turn, since the parser has to tell them apart by what
// follows. `args` refers into `r`, which must outlive it.
TEST(SyntaxShape, GenericArgumentKinds) {
  Source src("X<'a, T, 3, -1, {N}, Item = u8, C = 2, B: Clone, G<'b> = &'b u8, H<u8>>");
  auto r = parse_type(src.tokens);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const auto& args = r->as<PathTypeSyntax>()->path.segments.elements[0].angle()->args.elements;
  ASSERT_EQ(args.size(), 10u);
  EXPECT_TRUE(holds_alternative<LifetimeSyntax>(args[0].value));
  EXPECT_TRUE(args[1].type());
  EXPECT_TRUE(holds_alternative<ConstArgument>(args[2].value));
  // A const argument is kept as its tokens, so `-1` counts two: the `-` and the `1`.
  EXPECT_EQ(get<ConstArgument>(args[3].value).tokens.size(), 2u);
  EXPECT_TRUE(holds_alternative<ConstArgument>(args[4].value));
  // `Item = u8` and `C = 2` look alike up to the `=`; what stands after it decides between an
  // associated type and an associated const.
  EXPECT_TRUE(holds_alternative<AssocType>(args[5].value));
  EXPECT_TRUE(holds_alternative<AssocConst>(args[6].value));
  EXPECT_TRUE(holds_alternative<Constraint>(args[7].value));
  ASSERT_TRUE(holds_alternative<AssocType>(args[8].value));
  // `G<'b> = ...` and `H<u8>` both start as a name with arguments. The `=` makes the first a
  // binding with generics of its own, while the second stays a plain type argument.
  EXPECT_TRUE(get<AssocType>(args[8].value).generics);
  EXPECT_TRUE(args[9].type());
}

TEST(SyntaxShape, PathStyles) {
  // An expression path takes arguments only after `::`.
  Source e("Vec<u8>::new");
  ParseCursor c(e.tokens);
  auto p = parse_expression_path(c);
  ASSERT_TRUE(p.ok());
  // The `<` could be a comparison here, so the path ends after `Vec` with one segment and the rest
  // stays on the cursor.
  EXPECT_EQ(p->path.segments.size(), 1u);
  EXPECT_EQ(rest_of(c), "< u8 >:: new");

  Source t("a::B<T>");
  auto tp = parse_path(t.tokens, PathStyle::Type);
  ASSERT_TRUE(tp.ok());
  // `colon2` records whether a `::` was written before the `<`. Both spellings are valid in a
  // type, and the printer needs the record to give back the one it was given.
  EXPECT_FALSE(tp->segments.elements[1].angle()->colon2);
  Source tf("B::<T>");
  auto tfp = parse_path(tf.tokens, PathStyle::Type);
  ASSERT_TRUE(tfp.ok());
  EXPECT_TRUE(tfp->segments.elements[0].angle()->colon2);
}

// Where an expression ends: the trees left after it.
TEST(SyntaxExpression, End) {
  // Each text is an expression followed by trees it must not swallow. In `if S {} {}` the first
  // braces are the body and not a struct literal, so the second pair is left over, while in `S {
  // a: 1, b: 2 }, y` the braces belong to the expression. In `a < b, c > d` the `<` is a
  // comparison, so the expression ends at the comma.
  struct Case {
    const char* text;
    // Has to be the tail of `text`, tree for tree, because the loop below works out from its
    // length how many trees the expression took.
    const char* rest;
  } cases[] = {
      {"\"a\" \"b\"", "\"b\""},
      {"1 + 2 * 3, x", ", x"},
      {"f::<A, B>(x), y", ", y"},
      {"a::<Vec<u8>>::new(), y", ", y"},
      {"|a, b| a + b, c", ", c"},
      {"|a: u8, (b, c): (u8, u8)| -> u8 { a }, d", ", d"},
      {"move || x, y", ", y"},
      {"static move || x, y", ", y"},
      {"for<'a> |x: &'a u8| x, y", ", y"},
      {"async move { x }, y", ", y"},
      {"async { }, y", ", y"},
      {"S { a: 1, b: 2 }, y", ", y"},
      {"S::<T> { a }.b, y", ", y"},
      {"if a { b } else if c { d } else { e }, y", ", y"},
      {"if S {} {}", "{ }"},
      {"if let Some(x) = y && z { }, w", ", w"},
      {"match x { _ => 1 }, y", ", y"},
      {"while let Some(x) = it.next() { }, y", ", y"},
      {"for x in 0..n { }, y", ", y"},
      {"loop {}, y", ", y"},
      {"unsafe { f() }, y", ", y"},
      {"const { 1 }, y", ", y"},
      {"'a: loop { break 'a 1; }, y", ", y"},
      {"'a: { 1 }, y", ", y"},
      {"x as u8 + 1, y", ", y"},
      {"x as u8 as u16 == y, z", ", z"},
      {"a..b, y", ", y"},
      {"a.., y", ", y"},
      {"..=b, y", ", y"},
      {"..", ""},
      {"x.y(1).z?.await, w", ", w"},
      {"a.b::<T>(), y", ", y"},
      {"x.0.1, w", ", w"},
      {"x? + 1, y", ", y"},
      {"&mut x, y", ", y"},
      {"&&x, y", ", y"},
      {"&raw const x, y", ", y"},
      {"-x * 2, y", ", y"},
      {"*x = 1, y", ", y"},
      {"!a && b || c, y", ", y"},
      {"true && false, y", ", y"},
      {"m!(a, b), y", ", y"},
      {"vec![1, 2], y", ", y"},
      {"<T as Tr>::f(1), y", ", y"},
      {"a = b = c, y", ", y"},
      {"a += 1, y", ", y"},
      {"return x + 1, y", ", y"},
      {"return, y", ", y"},
      {"break, y", ", y"},
      {"continue 'a, y", ", y"},
      {"[1, 2][0], y", ", y"},
      {"(1, 2).0, y", ", y"},
      {"(a), y", ", y"},
      {"(), y", ", y"},
      {"#[attr] x, y", ", y"},
      {"a < b, c > d", ", c > d"},
      {"x >> 1 >= 2, y", ", y"},
      {"f(x)(y) z", "z"},
      {"x => y", "=> y"},
      {"a ... b", "... b"},
      {"1 2", "2"},
  };
  for (const Case& k : cases) {
    Source src(k.text);
    ParseCursor c(src.tokens);
    auto r = parse_expression(c);
    ASSERT_TRUE(r.ok()) << k.text << ": " << r.error().text();
    // Compared as text, because the two sources number their spans separately. rest_of empties the
    // cursor, so the trees that were read are taken from `src.tokens` further down.
    EXPECT_EQ(rest_of(c), Source(k.rest).tokens.to_string()) << k.text;

    // The expression prints back as exactly the trees it was read from.
    TokenStream read;
    // The expression took all top-level trees but those of `rest`. `f(x)(y) z` has 4 trees, a
    // group counting as one, and `z` is 1, so the first 3 are compared.
    for (size_t i = 0; i < src.tokens.size() - Source(k.rest).tokens.size(); ++i)
      read.push(src.tokens[i]);
    EXPECT_EQ(diff_tokens(tokens_of(*r), read), "") << k.text;
  }
}

TEST(SyntaxExpression, Structure) {
  // Works as `type_of` does above: the whole text must be one expression, and the copy returned
  // must not depend on `src`, which ends with the call.
  auto expr_of = [](const char* text) {
    Source src(text);
    auto r = parse_expression(src.tokens);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? *r : ExpressionSyntax{};
  };

  // `as` binds tighter than `+`, so the cast is the first operand of the sum. An ExprBinary holds
  // `first` and then a list of operator and right operand pairs, here the one pair `+ 1`.
  ExpressionSyntax len = expr_of("Self::LEN as usize + 1");
  const auto* add = len.as<ExprBinary>();
  ASSERT_TRUE(add);
  ASSERT_EQ(add->rest.size(), 1u);
  EXPECT_EQ(add->rest[0].op.text(), "+");
  const auto* cast = add->first->as<ExprCast>();
  ASSERT_TRUE(cast);
  EXPECT_TRUE(cast->expr->is<ExpressionPathSyntax>());
  EXPECT_TRUE(add->rest[0].right->is<ExprLit>());

  ExpressionSyntax call = expr_of("size_of::<Self>()");
  ASSERT_TRUE(call.is<ExprCall>());
  const auto* callee = call.as<ExprCall>()->func->as<ExpressionPathSyntax>();
  ASSERT_TRUE(callee);
  EXPECT_TRUE(callee->path.segments.elements[0].angle()->colon2);

  // Blocks, borrows, method calls and tuples have no shape of their own in these checks and are
  // kept as verbatim tokens. The comma again decides: `(x,)` is verbatim, `(x)` an ExprParen.
  EXPECT_TRUE(expr_of("{ Self::LEN }").is<ExprVerbatim>());
  EXPECT_TRUE(expr_of("&x").is<ExprVerbatim>());
  EXPECT_TRUE(expr_of("x.f()").is<ExprVerbatim>());
  EXPECT_TRUE(expr_of("(x,)").is<ExprVerbatim>());
  EXPECT_TRUE(expr_of("(x)").is<ExprParen>());
  EXPECT_TRUE(expr_of("-x").is<ExprUnary>());
  EXPECT_TRUE(expr_of("x[i + 1]").is<ExprIndex>());
  EXPECT_TRUE(expr_of("\"s\"").is<ExprLit>());

  ExpressionSyntax args = expr_of("f(a, b + c,)");
  ASSERT_TRUE(args.is<ExprCall>());
  EXPECT_EQ(args.as<ExprCall>()->args.size(), 2u);
  EXPECT_TRUE(args.as<ExprCall>()->args.trailing());
  EXPECT_TRUE(args.as<ExprCall>()->args.elements[1].is<ExprBinary>());

  // Field access nests to the left, so the outermost node is the last access: `.0` with the base
  // `a.b`, whose member is `b`.
  ExpressionSyntax field = expr_of("a.b.0");
  const auto* f0 = field.as<ExprField>();
  ASSERT_TRUE(f0 && !f0->member.is_named());
  EXPECT_EQ(f0->member.unnamed()->index, 0u);
  ASSERT_TRUE(f0->base->is<ExprField>());
  EXPECT_EQ(f0->base->as<ExprField>()->member.ident()->text(), "b");

  // Precedence and associativity.
  ExpressionSyntax p1 = expr_of("a + b * c");
  // `*` binds tighter, so `b * c` is the right operand of the `+`. Were it read strictly left to
  // right, the right operand would be just `b`.
  EXPECT_TRUE(p1.as<ExprBinary>()->rest[0].right->is<ExprBinary>());
  // One level is one run, read left to right.
  ExpressionSyntax p2 = expr_of("a - b + c");
  const auto* run = p2.as<ExprBinary>();
  EXPECT_TRUE(run->first->is<ExpressionPathSyntax>());
  ASSERT_EQ(run->rest.size(), 2u);
  EXPECT_EQ(run->rest[0].op.text(), "-");
  EXPECT_EQ(run->rest[1].op.text(), "+");
  EXPECT_TRUE(run->rest[1].right->is<ExpressionPathSyntax>());
  // `&&` is looser than `==`, so it is the top node and the comparison is its first operand.
  ExpressionSyntax p3 = expr_of("x == y && z");
  EXPECT_EQ(p3.as<ExprBinary>()->rest[0].op.text(), "&&");
  EXPECT_EQ(p3.as<ExprBinary>()->first->as<ExprBinary>()->rest[0].op.text(), "==");
  // A looser operator after a run takes the whole run as its left operand.
  ExpressionSyntax p6 = expr_of("a * b * c + d");
  EXPECT_EQ(p6.as<ExprBinary>()->first->as<ExprBinary>()->rest.size(), 2u);
  // Compound assignment groups to the right.
  ExpressionSyntax p7 = expr_of("a += b -= c");
  // In a left-to-right run `rest` would have 2 entries, as for `a - b + c`. Here it has 1, and the
  // `-=` lies inside its right operand.
  ASSERT_EQ(p7.as<ExprBinary>()->rest.size(), 1u);
  EXPECT_EQ(p7.as<ExprBinary>()->rest[0].right->as<ExprBinary>()->rest[0].op.text(), "-=");
  // The minus is applied before the cast, so the cast is the outer node.
  ExpressionSyntax p4 = expr_of("-x as i8");
  ASSERT_TRUE(p4.is<ExprCast>());
  EXPECT_TRUE(p4.as<ExprCast>()->expr->is<ExprUnary>());
  // A shift is looser than a sum: this reads as `a << (b + c)`, which puts `<<` at the top.
  ExpressionSyntax p5 = expr_of("a << b + c");
  EXPECT_EQ(p5.as<ExprBinary>()->rest[0].op.text(), "<<");
}

TEST(SyntaxErrors, MessagesAndSpans) {
  // Selects the parser for a case; each value needs its own branch in the switch below.
  enum Kind { Type, ModPath, ExprPath, Predicate, Generics, Where, Expr, Lifetime };
  struct Case {
    Kind kind;
    const char* text;
    // At the end of input there is no token to blame, so the error points at the last one read:
    // `Vec<` is reported at its `<`. Where a token is found, the message may name more than the
    // span covers. For `Foo<'a 'b>` it says `'b`, yet the span is just the quote, because a
    // lifetime is two trees.
    const char* message;
    const char* at;  // source text of the error's span
  } cases[] = {
      {Type, "Vec<", "unexpected end of input, expected type", "<"},
      {Type, "Vec<u8", "unexpected end of input, expected `,` or `>`", "u8"},
      {Type, "u8 u16", "unexpected token `u16`", "u16"},
      {Type, "Vec<u8>>", "unexpected token `>`", ">"},
      {Type, "fn(u8 u16)", "expected `,`, found `u16`", "u16"},
      {Type, "(u8 u16)", "expected `,`, found `u16`", "u16"},
      {Type, "[u8 u16]", "expected `;` or `]`, found `u16`", "u16"},
      {Type, "[u8; ]", "expected expression, found `]`", "]"},
      {Type, "(u8, +)", "expected type, found `+`", "+"},
      {Type, "&'a", "unexpected end of input, expected type", "a"},
      {Type, "*u8", "expected `const` or `mut`, found `u8`", "u8"},
      {Type, "struct", "expected type, found `struct`", "struct"},
      {Type, "dyn", "unexpected end of input, expected bound", "dyn"},
      {Type, "<T as Tr>", "unexpected end of input, expected `::`", ">"},
      {Type, "a::", "unexpected end of input, expected identifier", ":"},
      {Type, "Foo<'a 'b>", "expected `,` or `>`, found `'b`", "'"},
      {Type, "::", "unexpected end of input, expected identifier", ":"},
      {Type, "{ x }", "expected type, found `{`", "{"},
      {ModPath, "a<b>", "unexpected token `<`", "<"},
      {ExprPath, "Vec<u8>::new", "unexpected token `<`", "<"},
      {Predicate, "T Clone", "expected `:`, found `Clone`", "Clone"},
      {Predicate, "'a 'b", "expected `:`, found `'b`", "'"},
      {Generics, "<T, 'a", "unexpected end of input, expected `,` or `>`", "a"},
      {Generics, "<const N>", "expected `:`, found `>`", ">"},
      {Generics, "<1>", "expected generic parameter, found `1`", "1"},
      {Where, "where T: Clone {}", "unexpected token `{`", "{"},
      {Where, "T: Clone", "expected `where`, found `T`", "T"},
      {Expr, "1 +", "unexpected end of input, expected expression", "+"},
      {Expr, "f(a b)", "expected `,`, found `b`", "b"},
      {Expr, "(a b)", "expected `,` or `)`, found `b`", "b"},
      {Expr, "if a", "unexpected end of input, expected `{`", "a"},
      {Expr, "|a", "unexpected end of input, expected `|`", "a"},
      {Expr, "x.", "unexpected end of input, expected field or method name", "."},
      {Expr, "\"a\" \"b\"", "unexpected token `\"b\"`", "\"b\""},
      {Expr, "a.b::<T>", "unexpected end of input, expected `(`", ">"},
      {Lifetime, "a", "expected lifetime, found `a`", "a"},
  };
  for (const Case& k : cases) {
    Source src(k.text);
    Optional<SpannedError> err;
    // The parsers return different Result types, so a generic lambda reduces each to its error. If
    // a parser accepts the text, `err` stays empty and the check after the switch fails.
    auto take = [&](const auto& r) {
      if (!r.ok()) err = r.error();
    };
    switch (k.kind) {
      case Type:
        take(parse_type(src.tokens));
        break;
      case ModPath:
        take(parse_path(src.tokens, PathStyle::Mod));
        break;
      case ExprPath:
        take(parse_expression_path(src.tokens));
        break;
      case Predicate:
        take(parse_predicate(src.tokens));
        break;
      case Generics:
        take(parse_generics(src.tokens));
        break;
      case Where:
        take(parse_where_clause(src.tokens));
        break;
      case Expr:
        take(parse_expression(src.tokens));
        break;
      case Lifetime:
        take(parse_lifetime(src.tokens));
        break;
    }
    ASSERT_TRUE(err.has_value()) << k.text;
    // Must hold before messages()[0] is read below.
    ASSERT_EQ(err->messages().size(), 1u);
    EXPECT_EQ(err->text(), k.message) << k.text;
    EXPECT_EQ(src.at(err->messages()[0].start), k.at) << k.text;
    // Equal start and end mean that the error covers a single token.
    EXPECT_EQ(err->messages()[0].start, err->messages()[0].end) << k.text;
  }
}

// With no token read there is no last one to point at, so the error falls back to the call site,
// unless the cursor was given a span to use instead.
TEST(SyntaxErrors, EndOfInputWithoutTokens) {
  TokenStream empty;
  auto r = parse_type(empty);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "unexpected end of input, expected type");
  EXPECT_TRUE(r.error().messages()[0].start.is_call_site());

  // A cursor given the closing delimiter's span reports there.
  ParseCursor c(empty, Span{7});
  EXPECT_EQ(c.error_expected("type").messages()[0].start, Span{7});
}

// The lexer yields single characters, and the cursor glues adjacent ones into an operator when
// asked. The test walks one line of operators in order, so each step depends on how far those
// before it moved.
TEST(SyntaxCursor, GluingAndSplitting) {
  Source src("a >>= b :: c ::< ..= ... -> =>");
  ParseCursor c(src.tokens);
  c.advance();
  EXPECT_EQ(c.peek_op_text(), ">>=");
  // peek_punct looks at the next character only, peek_op at the whole glued operator. So `>`
  // matches the first and not the second while `>>=` is ahead. This is how a closing `>` can be
  // taken from a longer operator.
  EXPECT_TRUE(c.peek_punct('>'));
  EXPECT_FALSE(c.peek_op(">"));
  ASSERT_TRUE(c.eat_punct('>'));  // split off the first `>`
  EXPECT_EQ(c.peek_op_text(), ">=");
  EXPECT_EQ(src.at(c.prev_span()), ">");
  // advance() moves by one tree and not by one operator, so the remaining `>=` takes two calls and
  // `b` the third.
  c.advance();
  c.advance();
  c.advance();  // b
  EXPECT_EQ(c.peek_op_text(), "::");
  EXPECT_EQ(c.peek_op_text(1), ":");  // the second colon on its own
  auto colons = c.eat_op("::");
  ASSERT_TRUE(colons);
  // The operator keeps its characters as separate trees, each with its own spacing, which is what
  // lets it print back exactly.
  EXPECT_EQ(colons->chars.size(), 2u);
  EXPECT_EQ(colons->chars[0].tree.spacing(), Spacing::Joint);
  c.advance();                        // c
  EXPECT_EQ(c.peek_op_text(), "::");  // `<` does not glue onto `::`
  c.eat_op("::");
  EXPECT_EQ(c.peek_op_text(), "<");
  c.advance();
  EXPECT_EQ(c.peek_op_text(), "..=");
  // The result isn't looked at; the next peek shows that the whole operator was consumed.
  c.eat_op("..=");
  EXPECT_EQ(c.peek_op_text(), "...");
  c.eat_op("...");
  EXPECT_EQ(c.peek_op_text(), "->");
  c.eat_op("->");
  EXPECT_EQ(c.peek_op_text(), "=>");
}

// Nodes built in code print at the call site with the right spacing.
TEST(SyntaxPrint, BuiltNodes) {
  PathSyntax path;
  // A `::` is handed over with both segments, yet the path prints just one, between them: 4 trees,
  // namely a name, two colons and a name. A separator given with a lone element doesn't show.
  for (const char* name : {"_korvo", "Serialize"}) {
    PathSegment seg;
    seg.ident = SyntaxToken::ident(name);
    path.segments.push(std::move(seg), OpToken::make("::"));
  }
  TokenStream ps = tokens_of(path);
  EXPECT_EQ(ps.to_string(), "_korvo :: Serialize");
  ASSERT_EQ(ps.size(), 4u);
  // The first colon must be joint and the second alone, or the pair would not read as one `::`
  // followed by a name.
  EXPECT_EQ(ps[1].spacing(), Spacing::Joint);
  EXPECT_EQ(ps[2].spacing(), Spacing::Alone);
  for (const TokenTree& t : ps) EXPECT_TRUE(t.span().is_call_site());

  TokenStream lt = tokens_of(LifetimeSyntax::make("de"));
  ASSERT_EQ(lt.size(), 2u);
  EXPECT_TRUE(lt[0].is_punct('\''));
  EXPECT_EQ(lt[0].spacing(), Spacing::Joint);

  // One element and no comma is still a tuple.
  TypeTuple tup;
  PathTypeSyntax t;
  t.path = path;
  // The element goes straight into `elements`, so no comma is stored. The printer has to supply
  // it, since without the comma the output would read as a parenthesised type.
  tup.elems.elements.push_back(TypeSyntax{t});
  EXPECT_EQ(tokens_of(TypeSyntax{tup}).to_string(), "(_korvo :: Serialize ,)");

  // `<S>::X` with the `::` after `>` made at the call site.
  PathTypeSyntax q;
  // Only the type is filled in: no `as` token and no leading colon. The printer still has to put a
  // `::` between the `>` and `X`.
  q.qself.emplace();
  q.qself->ty = TypeSyntax{t};
  PathSegment x;
  x.ident = SyntaxToken::ident("X");
  q.path.segments.elements.push_back(x);
  EXPECT_EQ(tokens_of(q).to_string(), "< _korvo :: Serialize > :: X");

  // The index 3 prints as the bare literal `3`, carrying the span it was built with.
  MemberSyntax m{MemberSyntax::Unnamed{3, Span{9}}};
  TokenStream ms = tokens_of(m);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_TRUE(ms[0].is_literal());
  EXPECT_EQ(ms[0].text(), "3");
  EXPECT_EQ(ms[0].span(), Span{9});

  // An empty where clause prints nothing; one with predicates prints them.
  WhereSyntax w;
  EXPECT_TRUE(tokens_of(w).empty());
  Source pred("T: Clone");
  // The predicate is pushed with a comma, but being alone it prints without one. The `where`
  // keyword was never set either and comes from the printer.
  w.predicates.push(*parse_predicate(pred.tokens), SyntaxToken::punct(','));
  EXPECT_EQ(tokens_of(w).to_string(), "where T : Clone");
}

TEST(SyntaxPrint, EditedNodesKeepTheirTokens) {
  Source src("Vec<T>");
  auto r = parse_type(src.tokens);
  ASSERT_TRUE(r.ok());
  // `arg` below points into this copy, so the edit must leave `*r` as it was. That holds only if
  // copying a node copies what lies beneath it.
  TypeSyntax copy = *r;
  auto* arg = copy.as<PathTypeSyntax>()->path.segments.elements[0].angle();
  Source u8("u8");
  arg->args.elements[0] = GenericArgument{Box<TypeSyntax>(*parse_type(u8.tokens))};
  TokenStream out = tokens_of(copy);
  EXPECT_EQ(out.to_string(), "Vec < u8 >");
  // A span can be looked up only in the map of the Source that made it. The output is Vec, `<`,
  // u8, `>`, so tree 0 belongs to `src` and tree 2 to `u8`.
  EXPECT_EQ(src.at(out[0].span()), "Vec");
  EXPECT_EQ(u8.at(out[2].span()), "u8");
  // The original is untouched by the edit of its copy.
  EXPECT_EQ(diff_tokens(tokens_of(*r), src.tokens), "");
}

// ---------------------------------------------------------------------------
// Invisible groups, as macro_rules fragments arrive.

TokenStream frag(const char* text, uint32_t span) {
  // Gives the tokens one shared span instead of one each. Tests number their pieces, so a token or
  // group printed with the span of another piece shows up in the diff.
  auto r = lex(text, Span{span});
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r : TokenStream{};
}
TokenTree none(TokenStream s, uint32_t span) {
  return TokenTree::group(Delimiter::None, std::move(s), Span{span});
}
TokenStream one(TokenTree t) {
  TokenStream s;
  s.push(std::move(t));
  return s;
}
// The elements of an initializer_list are const, so the parts are copied and the caller's streams
// stay usable for later comparison.
TokenStream cat(std::initializer_list<TokenStream> parts) {
  TokenStream s;
  for (const TokenStream& p : parts) s.append(p);
  return s;
}

// Does the work of roundtrip_diff for streams that were put together from pieces and have no
// Source behind them.
template <class Node>
std::string same_as_input(const TokenStream& input, const Result<Node>& r) {
  if (!r) return "parse failed: " + r.error().text();
  return diff_tokens(tokens_of(*r), input);
}

TEST(SyntaxNoneGroups, TypesKeepTheirGroups) {
  // Vec<$t>
  TokenStream in = cat({frag("Vec<", 1), one(none(frag("u8", 2), 3)), frag(">", 4)});
  auto r = parse_type(in);
  EXPECT_EQ(same_as_input(in, r), "");
  const TypeSyntax* arg =
      r->as<PathTypeSyntax>()->path.segments.elements[0].angle()->args.elements[0].type();
  // The group is a node of its own and isn't unwrapped, so printing can return it with its span.
  // Code that wants the type inside has to look through the TypeGroup.
  ASSERT_TRUE(arg && arg->is<TypeGroup>());
  EXPECT_TRUE(arg->as<TypeGroup>()->elem->is<PathTypeSyntax>());

  // $t holding $t
  TokenStream nested = one(none(one(none(frag("u8", 1), 2)), 3));
  auto n = parse_type(nested);
  EXPECT_EQ(same_as_input(nested, n), "");
  ASSERT_TRUE(n->is<TypeGroup>());
  EXPECT_TRUE(n->as<TypeGroup>()->elem->is<TypeGroup>());

  // Foo<$e> where $e is an expression, not a type.
  TokenStream cexpr = cat({frag("Foo<", 1), one(none(frag("1 + 2", 2), 3)), frag(">", 4)});
  // `1 + 2` can't be read as a type, so the argument becomes a const one, with the group still
  // among its tokens.
  auto ce = parse_type(cexpr);
  EXPECT_EQ(same_as_input(cexpr, ce), "");
  EXPECT_TRUE(holds_alternative<ConstArgument>(
      ce->as<PathTypeSyntax>()->path.segments.elements[0].angle()->args.elements[0].value));
}

TEST(SyntaxNoneGroups, LookedThroughForLifetimesPathsAndPunctuation) {
  // &$lt T
  TokenStream ref = cat({frag("&", 1), one(none(frag("'a", 2), 3)), frag("T", 4)});
  auto r = parse_type(ref);
  EXPECT_EQ(same_as_input(ref, r), "");
  // The lifetime is found inside the group, though the group must still be there in the printed
  // tokens. A parser that merely skipped the group would pass this check and fail the one above.
  ASSERT_TRUE(r->as<TypeReference>()->lifetime);
  EXPECT_EQ(r->as<TypeReference>()->lifetime->name(), "a");

  // Foo<$lt, T>
  TokenStream args = cat({frag("Foo<", 1), one(none(frag("'a", 2), 3)), frag(", T>", 4)});
  auto a = parse_type(args);
  EXPECT_EQ(same_as_input(args, a), "");
  EXPECT_TRUE(
      a->as<PathTypeSyntax>()->path.segments.elements[0].angle()->args.elements[0].lifetime());

  // <$lt: 'b>
  TokenStream params = cat({frag("<", 1), one(none(frag("'a", 2), 3)), frag(": 'b>", 4)});
  auto g = parse_generics(params);
  ASSERT_TRUE(g.ok()) << g.error().text();
  // `params` is the list without its angle brackets, so the expected stream leaves out `<` and
  // `>`.
  EXPECT_EQ(diff_tokens(tokens_of(g->params), cat({one(none(frag("'a", 2), 3)), frag(": 'b", 4)})),
            "");
  EXPECT_TRUE(g->params.elements[0].lifetime());

  // T: $p
  TokenStream pred = cat({frag("T:", 1), one(none(frag("Clone", 2), 3))});
  EXPECT_EQ(same_as_input(pred, parse_predicate(pred)), "");

  // a group that closes in the middle of a path: ($a::)b
  TokenStream straddle = cat({one(none(frag("a::", 1), 2)), frag("b", 3)});
  // The name and its `::` lie inside the group and the second name outside it, so the path is read
  // across the group's end and still counts 2 segments.
  auto p = parse_path(straddle, PathStyle::Type);
  EXPECT_EQ(same_as_input(straddle, p), "");
  EXPECT_EQ(p->segments.size(), 2u);
}

// `$crate` reaches a derive as one identifier, which the lexer never makes.
TEST(SyntaxPaths, DollarCrate) {
  TokenStream in = cat({one(TokenTree::ident("$crate", Span{1})), frag("::a::B<u8>", 2)});
  auto t = parse_type(in);
  EXPECT_EQ(same_as_input(in, t), "");
  EXPECT_EQ(t->as<PathTypeSyntax>()->path.segments.elements[0].ident.text(), "$crate");
  EXPECT_EQ(same_as_input(in, parse_path(in, PathStyle::Type)), "");
  TokenStream expr = cat({one(TokenTree::ident("$crate", Span{1})), frag("::f::<u8>(1)", 2)});
  EXPECT_EQ(same_as_input(expr, parse_expression(expr)), "");
}

TEST(SyntaxNoneGroups, EmptyGroupsComeBack) {
  // An empty group holds nothing to parse, so it is easily lost. It has to be kept beside a token
  // that was read to appear in the output again, wherever it stands: before a type, after it, or
  // inside another empty group.
  TokenStream empty;
  // Vec<$e u8 $e>
  TokenStream in =
      cat({frag("Vec<", 1), one(none(empty, 2)), frag("u8", 3), one(none(empty, 4)), frag(">", 5)});
  EXPECT_EQ(same_as_input(in, parse_type(in)), "");
  // ($e)
  TokenStream paren = one(TokenTree::group(Delimiter::Parenthesis, one(none(empty, 2)), Span{1}));
  auto t = parse_type(paren);
  EXPECT_EQ(same_as_input(paren, t), "");
  // Parentheses that hold only an empty group count as `()`, the tuple with no elements.
  EXPECT_TRUE(t->is<TypeTuple>());
  // An empty group inside an empty group, before the type.
  TokenStream hollow = cat({one(none(one(none(empty, 1)), 2)), frag("u8", 3)});
  EXPECT_EQ(same_as_input(hollow, parse_type(hollow)), "");
  // After the last bound of a where clause.
  TokenStream where = cat({frag("where T: Clone", 1), one(none(empty, 2))});
  EXPECT_EQ(same_as_input(where, parse_where_clause(where)), "");
}

TEST(SyntaxNoneGroups, Expressions) {
  // [u8; $e]
  TokenStream in = one(TokenTree::group(
      Delimiter::Bracket, cat({frag("u8;", 1), one(none(frag("1 + 2", 2), 3))}), Span{5}));
  auto r = parse_type(in);
  EXPECT_EQ(same_as_input(in, r), "");
  const ExpressionSyntax& len = *r->as<TypeArray>()->len;
  // The group keeps `1 + 2` together as one operand, so the length is an ExprGroup with the sum
  // inside it.
  ASSERT_TRUE(len.is<ExprGroup>());
  EXPECT_TRUE(len.as<ExprGroup>()->inner->is<ExprBinary>());

  // A literal fragment, then an operator outside it.
  TokenStream lit = cat({one(none(frag("\"x\"", 1), 2)), frag("+ 1", 3)});
  auto e = parse_expression(lit);
  EXPECT_EQ(same_as_input(lit, e), "");
  ASSERT_TRUE(e->is<ExprBinary>());
  // The group ends after the literal while the expression goes on, so the group becomes the first
  // operand of the sum.
  ASSERT_TRUE(e->as<ExprBinary>()->first->is<ExprGroup>());
  EXPECT_TRUE(e->as<ExprBinary>()->first->as<ExprGroup>()->inner->is<ExprLit>());

  // A method call on a fragment is kept as tokens, the group among them.
  TokenStream call = cat({one(none(frag("a", 1), 2)), frag(".f()", 3)});
  auto c = parse_expression(call);
  EXPECT_EQ(same_as_input(call, c), "");
  EXPECT_TRUE(c->is<ExprVerbatim>());
}

// ---------------------------------------------------------------------------
// Nesting: deep input is an error, never a deep recursion.

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  // Reserves the full length at once, as the inputs below run to tens of thousands of characters.
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Pins the message as well, so that a failure for some other reason doesn't count. The ASSERT
// returns from this helper alone, and the calling test goes on with its other inputs. The overload
// below does the same for expressions.
void expect_too_deep(const char* what, const Result<TypeSyntax>& r) {
  ASSERT_FALSE(r.ok()) << what;
  EXPECT_EQ(r.error().text(), "syntax nested too deeply") << what;
}
void expect_too_deep(const char* what, const Result<ExpressionSyntax>& r) {
  ASSERT_FALSE(r.ok()) << what;
  EXPECT_EQ(r.error().text(), "syntax nested too deeply") << what;
}

TEST(SyntaxDepth, Types) {
  // `&`, `<` and `fn() ->` make no nested token groups, so the 10000 levels arise only in the
  // parser, and its own limit is what answers.
  expect_too_deep("&", parse_type(frag(repeat("&", 10000).append("u8").c_str(), 1)));
  expect_too_deep("Vec<",
                  parse_type(frag((repeat("Vec<", 10000) + "u8" + repeat(">", 10000)).c_str(), 1)));
  expect_too_deep("constraints",
                  parse_type(frag((repeat("A<B: ", 5000) + "C" + repeat(">", 5000)).c_str(), 1)));
  expect_too_deep("fn", parse_type(frag(repeat("fn() -> ", 10000).append("u8").c_str(), 1)));

  TokenStream parens = frag("u8", 1);
  TokenStream groups = frag("u8", 1);
  // Wraps both streams in 3000 groups as ready-made trees, without going through the lexer. Each
  // round moves the stream so far into the new group, so nothing is copied.
  for (int i = 0; i < 3000; ++i) {
    parens = one(TokenTree::group(Delimiter::Parenthesis, std::move(parens), Span{2}));
    groups = one(none(std::move(groups), 3));
  }
  expect_too_deep("(", parse_type(parens));
  expect_too_deep("None", parse_type(groups));

  // Just within the bound is fine.
  Source ok(repeat("&", 100) + "u8");
  EXPECT_TRUE(parse_type(ok.tokens).ok());
}

TEST(SyntaxDepth, Expressions) {
  expect_too_deep("-", parse_expression(frag(repeat("-", 10000).append("x").c_str(), 1)));
  expect_too_deep("+=", parse_expression(frag(repeat("a += ", 10000).append("a").c_str(), 1)));
  // Assignment groups to the right, so each `a = ` is one more level inside the last, unlike the
  // runs in OperatorChains.
  expect_too_deep("=", parse_expression(frag(repeat("a = ", 10000).append("a").c_str(), 1)));
  expect_too_deep("|x|", parse_expression(frag(repeat("|x| ", 10000).append("x").c_str(), 1)));
  expect_too_deep(".f",
                  parse_expression(frag(repeat("x", 1).append(repeat(".f", 1000)).c_str(), 1)));
  // As for the types above, the parentheses are built as trees and not lexed.
  TokenStream parens = frag("x", 1);
  for (int i = 0; i < 3000; ++i)
    parens = one(TokenTree::group(Delimiter::Parenthesis, std::move(parens), Span{2}));
  expect_too_deep("(", parse_expression(parens));

  // A long chain of method calls stays flat: it parses and prints back.
  Source chain("x" + repeat(".f(1)", 20000));
  auto r = parse_expression(chain.tokens);
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(diff_tokens(tokens_of(*r), chain.tokens), "");
}

// A run of operators is length, not depth: it parses, prints back, copies
// and is destroyed without a level of recursion per operator.
TEST(SyntaxDepth, OperatorChains) {
  // `step` repeated after `head`; each step adds one link to the loosest run.
  struct Case {
    const char* head;
    // Written so that it has exactly one operator of the loosest kind. In ` + 2 * 3 - 4 << 1` that
    // is the `<<`, so n steps give a top run with n entries, and the sums between them are
    // operands.
    const char* step;
  } cases[] = {
      {"0", " + 0"},
      {"1", " | 1"},
      {"x", " && -y"},
      {"1", " + 2 * 3 - 4 << 1"},
      {"1", " || 2 | 3 ^ 4 & 5 << 6 + 7 * 8 == (9)"},
  };
  for (const Case& k : cases) {
    // 10000 is also the count at which `-` and `a += ` are refused as too deep, so passing here
    // shows that a run doesn't use up the nesting limit.
    for (size_t n : {300, 10000}) {
      std::string text = k.head + repeat(k.step, n);
      Source src(text);
      auto r = parse_expression(src.tokens);
      ASSERT_TRUE(r.ok()) << n << " x " << k.step << ": " << r.error().text();
      EXPECT_EQ(diff_tokens(tokens_of(*r), src.tokens), "") << k.step;
      const ExprBinary* top = r->as<ExprBinary>();
      ASSERT_TRUE(top) << k.step;
      EXPECT_EQ(top->rest.size(), n) << k.step;
      // Copies the whole run, and the copy is destroyed at the end of the round. A node that held
      // its left part as a child would recurse n levels in both.
      ExpressionSyntax copy = *r;
      EXPECT_EQ(diff_tokens(tokens_of(copy), src.tokens), "") << k.step;

      // The same run once more as an array length, where the type parser reaches the expression
      // parser.
      Source ty("[u8; " + text + "]");
      auto t = parse_type(ty.tokens);
      ASSERT_TRUE(t.ok()) << k.step << ": " << t.error().text();
      EXPECT_EQ(diff_tokens(tokens_of(*t), ty.tokens), "") << k.step;
    }
  }
}

// ---------------------------------------------------------------------------
// Random token streams: every parser gives an error or a node that prints
// back as exactly its input.

class RandomTokens {
 public:
  // One seed gives the same streams on each run with the same standard library. The distribution's
  // results aren't fixed by the C++ standard, so another library may produce other streams.
  explicit RandomTokens(uint32_t seed) : rng_(seed) {}

  // Makes 0 to 5 trees. `depth` is the number of group levels still allowed; it falls by one for
  // each group, and at 0 no group is made, which ends the recursion.
  TokenStream stream(int depth) {
    TokenStream s;
    int n = static_cast<int>(pick(6));
    for (int i = 0; i < n; ++i) s.push(tree(depth));
    return s;
  }

 private:
  // Gives 0 to n - 1, both included. `n` must be at least 1, since 0 - 1 would wrap to the largest
  // size_t.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  // Counts on across all streams of one generator and starts at 1, so tokens differ in their spans
  // and the diff notices two equal tokens that changed places.
  Span span() { return Span{++next_span_}; }

  TokenTree tree(int depth) {
    static const char* const idents[] = {"a",   "T",      "u8",     "Self",   "self", "crate",
                                         "dyn", "impl",   "fn",     "for",    "as",   "where",
                                         "mut", "const",  "unsafe", "extern", "_",    "Fn",
                                         "use", "$crate", "if",     "move"};
    static const char puncts[] = ":<>,;&*!?+-='.#|~";
    static const char* const literals[] = {"\"s\"", "1", "1.5", "'c'", "0"};
    // The ranges set the mix: 0 to 2 an identifier, 3 to 6 a punct, 7 a literal, 8 and 9 a group.
    // At depth 0 the pick stops at 7, which rules groups out. A new kind needs both limits
    // adjusted.
    size_t kind = pick(depth > 0 ? 10 : 8);
    if (kind < 3) {
      const char* id = idents[pick(std::size(idents))];
      // About one identifier in eight is raw, except `$crate` and `_`, which are never marked so.
      return TokenTree::ident(id, span(), pick(8) == 0 && id[0] != '$' && id[0] != '_');
    }
    if (kind < 7) {
      Spacing sp = pick(2) ? Spacing::Joint : Spacing::Alone;
      // The size of the array includes the terminating zero, so one is taken off to keep it from
      // being picked.
      return TokenTree::punct(puncts[pick(sizeof(puncts) - 1)], sp, span());
    }
    if (kind < 8) return TokenTree::literal(literals[pick(std::size(literals))], span());
    Delimiter d = static_cast<Delimiter>(pick(4));
    // The group gets separate spans for itself and its two delimiters, so the diff can tell when
    // one is printed in place of another.
    return TokenTree::group(d, stream(depth - 1), span(), span(), span());
  }

  std::mt19937 rng_;
  uint32_t next_span_ = 0;
};

// Only None groups with nothing inside: a parse that reads no token has no
// token to keep them on.
bool all_hollow(const TokenStream& s) {
  // True for an empty stream as well, which ends the recursion and also makes the test below skip
  // inputs without any tree.
  for (const TokenTree& t : s)
    if (!t.is_group(Delimiter::None) || !all_hollow(t.stream())) return false;
  return true;
}

TEST(SyntaxRandom, ParsersRoundTripOrFail) {
  RandomTokens gen(12345);
  // Counts successes over the eight parsers run on each input, so one stream can add more than
  // one. Without the count, parsers that refused everything would pass.
  size_t parsed = 0;
  for (int i = 0; i < 30000; ++i) {
    TokenStream in = gen.stream(3);
    if (all_hollow(in)) continue;
    // An error is a valid outcome for random input and simply returns. The property under test is
    // that whatever is accepted prints back unchanged.
    auto check = [&](const char* what, const auto& r) {
      if (!r.ok()) return;
      ++parsed;
      EXPECT_EQ(diff_tokens(tokens_of(*r), in), "") << what << ": " << in.to_string();
    };
    check("type", parse_type(in));
    check("expression", parse_expression(in));
    check("expression path", parse_expression_path(in));
    check("path", parse_path(in, PathStyle::Type));
    check("mod path", parse_path(in, PathStyle::Mod));
    check("predicate", parse_predicate(in));
    auto w = parse_where_clause(in);
    if (w.ok()) {
      ++parsed;
      TokenStream out;
      Printer p(out);
      print(p, *w);  // exact, the keyword even without predicates
      p.finish();
      EXPECT_EQ(diff_tokens(out, in), "") << "where: " << in.to_string();
    }
    // Generics print in two parts, as in the Generics test above, so they can't go through `check`
    // either.
    auto g = parse_generics(in);
    if (g.ok()) {
      ++parsed;
      TokenStream out;
      Printer p(out);
      print(p, *g);
      if (g->where_clause) print(p, *g->where_clause);
      p.finish();
      EXPECT_EQ(diff_tokens(out, in), "") << "generics: " << in.to_string();
    }
  }
  // The inputs are random, but enough of them parse for the check to bite.
  EXPECT_GT(parsed, 1000u);
}

}  // namespace
}  // namespace korvo
