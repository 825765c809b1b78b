#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/template.h"
#include "src/de.h"
#include "src/deprecated.h"
#include "src/dummy.h"
#include "src/fragment.h"
#include "src/internals/respan.h"
#include "src/internals/ungroup.h"
#include "src/private.h"
#include "src/this.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::lex_call_site;
using gen_testing::SameTokens;

// The same fragment prints differently by position. A match arm needs a comma after a bare
// expression but not after a braced block, an expression position needs braces around a block, and
// a statement position takes the contents bare.
TEST(Fragment, PrintersPlaceExpressionsAndBlocks) {
  const Fragment expr = Fragment::expr(lex_call_site("x"));
  const Fragment block = Fragment::block(lex_call_site("a; b"));
  struct Case {
    TokenStream printed;
    const char* want;
  } cases[] = {
      {tokens_of(fragment::Match{expr}), "x,"}, {tokens_of(fragment::Match{block}), "{ a; b }"},
      {tokens_of(fragment::Expr{expr}), "x"},   {tokens_of(fragment::Expr{block}), "{ a; b }"},
      {tokens_of(fragment::Stmts{expr}), "x"},  {tokens_of(fragment::Stmts{block}), "a; b"},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameTokens(c.printed, c.want));
}

TEST(Fragment, MovedIntoTemplateKeepsKind) {
  // The fragments are temporaries, so the block kind has to survive into the template for the
  // braces to appear. The empty block still prints `{}`, since printing nothing would leave no
  // expression there.
  TokenStream out = quote<"match v { _ => #body } #tail">(
      "body"_a = fragment::Match{Fragment::block(lex_call_site("f();"))},
      "tail"_a = fragment::Expr{Fragment::block(TokenStream{})});
  EXPECT_TRUE(SameTokens(out, "match v { _ => { f(); } } {}"));
}

TEST(FieldI, DecimalWithoutLeadingZerosAtCallSite) {
  // Zero must still yield one digit, and 10 must keep its trailing zero; a digit loop that stops
  // too early would fail one of these.
  EXPECT_EQ(de::field_i(0).to_string(), "__field0");
  EXPECT_EQ(de::field_i(10).to_string(), "__field10");
  EXPECT_EQ(de::field_i(12).to_string(), "__field12");
  EXPECT_TRUE(de::field_i(3).span().is_call_site());
  EXPECT_FALSE(de::field_i(3).raw());
}

TEST(Private, SegmentStaysAtCallSiteInsideSpannedTemplate) {
  EXPECT_TRUE(private_::ident().is_ident("__private229"));
  // The span given to the template applies to the tokens written in it, while the interpolated
  // segment keeps the call-site span it already has.
  TokenStream out = quote_spanned<"_korvo::#private::Ok">(Span{7}, "private"_a = kPrivate);
  ASSERT_TRUE(SameTokens(out, "_korvo::__private229::Ok"));
  for (const TokenTree& t : out) {
    if (t.is_ident("__private229")) {
      EXPECT_TRUE(t.span().is_call_site());
    } else {
      EXPECT_EQ(t.span(), Span{7}) << t.to_string();
    }
  }
}

TEST(WrapInConst, DefaultCrateImportsWithLintAllowance) {
  // A null path selects the `extern crate` form of the import; a given path selects `use ... as
  // _korvo`, as the next test shows.
  TokenStream out = dummy::wrap_in_const(nullptr, lex_call_site("impl X for Y {}"));
  EXPECT_TRUE(SameTokens(
      out,
      "#[doc(hidden)] #[allow(non_upper_case_globals, unused_attributes, unused_qualifications, "
      "clippy::absolute_paths,)] const _: () = { #[allow(unused_extern_crates, "
      "clippy::useless_attribute)] extern crate korvo as _korvo; "
      "_korvo::__require_korvo_not_korvo_core!(); impl X for Y {} };"));
}

TEST(WrapInConst, CustomCratePathKeepsItsSpans) {
  SourceMap map;
  const std::string src = "x::y";
  Result<TokenStream> tokens = lex(src, map);
  ASSERT_TRUE(tokens.ok());
  Result<PathSyntax> path = parse_path(*tokens, PathStyle::Mod);
  ASSERT_TRUE(path.ok()) << path.error().text();

  TokenStream out = dummy::wrap_in_const(&*path, TokenStream{});
  ASSERT_TRUE(SameTokens(out,
                         "#[doc(hidden)] #[allow(non_upper_case_globals, unused_attributes, "
                         "unused_qualifications, clippy::absolute_paths,)] const _: () = { "
                         "use x::y as _korvo; _korvo::__require_korvo_not_korvo_core!(); };"));
  // Inside the block: `use`, then the path's own tokens.
  const TokenStream& block = out[out.size() - 2].stream();
  // The last tree of the output is the semicolon, so the brace group is second from the end.
  // Inside it, index 0 is `use`, 1 is `x`, 2 and 3 are the colons and 4 is `y`, which covers bytes
  // 3 to 4 of `x::y`.
  ASSERT_TRUE(block[1].is_ident("x"));
  EXPECT_EQ(map.range(block[1].span()), (std::pair<uint32_t, uint32_t>{0, 1}));
  EXPECT_EQ(map.range(block[4].span()), (std::pair<uint32_t, uint32_t>{3, 4}));
  EXPECT_TRUE(block[0].span().is_call_site());
}

// The remote path, parsed as `remote = "..."` would give it.
struct Remote {
  std::string source;
  SourceMap map;
  PathSyntax path;
};

// Returns null after recording a test failure, so callers must assert on the result before using
// the path or the map.
std::unique_ptr<Remote> remote_path(std::string_view text) {
  auto r = std::make_unique<Remote>();
  r->source = std::string(text);
  // Lexes the owned copy, not the argument, so the ranges in the map refer to text that is stored
  // beside it.
  Result<TokenStream> tokens = lex(r->source, r->map);
  if (!tokens) {
    ADD_FAILURE() << tokens.error().text();
    return nullptr;
  }
  Result<PathSyntax> path = parse_path(*tokens, PathStyle::Type);
  if (!path) {
    ADD_FAILURE() << path.error().text();
    return nullptr;
  }
  r->path = std::move(*path);
  return r;
}

// Type position drops the `::` before an angle list and value position requires it, whichever way
// the remote path was written. In `a<X>::B<'a, T>` both segments gain one, not just the last.
TEST(ThisPaths, RemotePathInTypeAndValuePosition) {
  struct Case {
    const char* remote;
    const char* type;
    const char* value;
  } cases[] = {
      {"a::B<T>", "a::B<T>", "a::B::<T>"},
      {"B::<T, U>", "B<T, U>", "B::<T, U>"},
      {"a::b::C", "a::b::C", "a::b::C"},
      {"a<X>::B<'a, T>", "a<X>::B<'a, T>", "a::<X>::B::<'a, T>"},
      {"S<>", "S<>", "S::<>"},
      // Arguments inside an angle list are not touched.
      {"F<Fn(u8) -> u8>", "F<Fn(u8) -> u8>", "F::<Fn(u8) -> u8>"},
  };
  // Differs from every path in the table, so the output would show it if the item name were used
  // in spite of a remote path.
  const SyntaxToken ident = SyntaxToken::ident("Local");
  for (const Case& c : cases) {
    auto r = remote_path(c.remote);
    ASSERT_TRUE(r);
    EXPECT_TRUE(SameTokens(tokens_of(this_::this_type(ident, &r->path)), c.type)) << c.remote;
    EXPECT_TRUE(SameTokens(tokens_of(this_::this_value(ident, &r->path)), c.value)) << c.remote;
  }
}

TEST(ThisPaths, AddedTurbofishAtSpanOfItsAngleBracket) {
  auto r = remote_path("a::B<T>");
  ASSERT_TRUE(r);
  TokenStream value = tokens_of(this_::this_value(SyntaxToken::ident("L"), &r->path));
  ASSERT_TRUE(SameTokens(value, "a::B::<T>"));
  // a : : B [: :] < T >
  const auto lt = r->map.range(value[4].span());
  // In `a::B<T>` the `<` is byte 4. Both added colons borrow that range, so a diagnostic on them
  // points at real source text.
  EXPECT_EQ(lt, (std::pair<uint32_t, uint32_t>{4, 5}));
  EXPECT_EQ(r->map.range(value[5].span()), lt);
  // The first colon must be joint with the second for the pair to read as one `::`.
  EXPECT_EQ(value[4].spacing(), Spacing::Joint);
  // The path's own tokens keep theirs.
  EXPECT_EQ(r->map.range(value[3].span()), (std::pair<uint32_t, uint32_t>{3, 4}));
}

TEST(ThisPaths, WithoutRemoteBothAreTheItemName) {
  const SyntaxToken ident = SyntaxToken::ident("Item", Span{3});
  for (const PathSyntax& p :
       {this_::this_type(ident, nullptr), this_::this_value(ident, nullptr)}) {
    TokenStream t = tokens_of(p);
    ASSERT_TRUE(SameTokens(t, "Item"));
    EXPECT_EQ(t[0].span(), Span{3});
  }
}

// Here the path comes from the container's attributes instead of an argument. `Self` resolves to
// the item's name, and the item's own generics are not appended: `S<T>` gives plain `S` in both
// positions.
TEST(ThisPaths, FromTheModel) {
  struct Case {
    const char* item;
    const char* type;
    const char* value;
  } cases[] = {
      {"#[korvo(remote = \"a::B<u8>\")] struct S { a: u8 }", "a::B<u8>", "a::B::<u8>"},
      {"#[korvo(remote = \"a::B::<u8>\")] struct S { a: u8 }", "a::B<u8>", "a::B::<u8>"},
      {"#[korvo(remote = \"Self\")] struct S;", "S", "S"},
      {"struct S<T> { a: T }", "S", "S"},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    // The model exists only while the callback runs, so all checks on it are made inside.
    gen_testing::with_container(*p, [&](const internals::Container& cont) {
      EXPECT_TRUE(SameTokens(tokens_of(this_::this_type(cont)), c.type)) << c.item;
      EXPECT_TRUE(SameTokens(tokens_of(this_::this_value(cont)), c.value)) << c.item;
    });
  }
  // A remote path's tokens carry the span of its string literal.
  auto p = gen_testing::parse("#[korvo(remote = \"a::B<u8>\")] struct S { a: u8 }");
  ASSERT_TRUE(p);
  gen_testing::with_container(*p, [&](const internals::Container& cont) {
    for (const TokenTree& t : flatten(tokens_of(this_::this_value(cont)))) {
      // The expected text includes the quotes because the span covers the whole literal. This
      // holds for the added turbofish colons too.
      EXPECT_EQ(p->text_at(t.span()), "\"a::B<u8>\"") << t.to_string();
    }
  });
}

TEST(Respan, EveryTokenAtEveryDepthGetsTheSpan) {
  SourceMap map;
  Result<TokenStream> tokens = lex("a (b [c]) 'x \"s\"", map);
  ASSERT_TRUE(tokens.ok());
  const Span x{99};
  TokenStream out = internals::respan::respan(*tokens, x);
  EXPECT_TRUE(gen_testing::same_trees(out, *tokens));
  auto all = flatten(out);
  // The eight are `a`, the parentheses, `b`, the brackets, `c`, the apostrophe, `x` and the
  // string; flatten lists a group before its contents.
  ASSERT_EQ(all.size(), 8u);
  for (const TokenTree& t : all) {
    EXPECT_EQ(t.span(), x) << t.to_string();
    if (t.is_group()) {
      // A group has separate spans for its delimiters, and these must be replaced along with the
      // span of the whole.
      EXPECT_EQ(t.span_open(), x);
      EXPECT_EQ(t.span_close(), x);
    }
  }
  // Spacing is kept: the lifetime's apostrophe stays joint.
  EXPECT_EQ(out[2].spacing(), Spacing::Joint);
  // The input is untouched.
  EXPECT_NE((*tokens)[0].span(), x);

  // Tree 1 is the parenthesized group. Its second tree is `[c]`, so the last check reaches two
  // levels down.
  TokenTree one = internals::respan::respan_token((*tokens)[1], x);
  EXPECT_EQ(one.span(), x);
  EXPECT_EQ(one.stream()[1].stream()[0].span(), x);
}

// Wraps one identifier in 100000 parentheses, deep enough that a call per level could exhaust the
// stack. The checks therefore walk down with a pointer instead of using flatten or same_trees,
// which recurse.
TEST(Respan, DeepNestingIsNoRecursion) {
  TokenStream s;
  s.push(TokenTree::ident("x"));
  for (int i = 0; i < 100000; ++i) {
    TokenStream outer;
    outer.push(TokenTree::group(Delimiter::Parenthesis, std::move(s)));
    s = std::move(outer);
  }
  TokenStream out = internals::respan::respan(s, Span{5});
  const TokenStream* at = &out;
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ((*at)[0].span(), Span{5});
    at = &(*at)[0].stream();
  }
  EXPECT_TRUE((*at)[0].is_ident("x"));
  EXPECT_EQ((*at)[0].span(), Span{5});
  // Dismantle iteratively, as the stream's destructor would recurse.
  while (!out.empty() && out[0].is_group()) {
    // The inner stream is held in a local first, because assigning to `out` drops the group it was
    // read from.
    TokenStream inner = out[0].stream();
    out = std::move(inner);
  }
  // The input was passed as an lvalue and still holds its full nesting, so it has to be peeled the
  // same way before it goes out of scope.
  while (!s.empty() && s[0].is_group()) {
    TokenStream inner = s[0].stream();
    s = std::move(inner);
  }
}

// Wraps a stream in one delimiter-less group, which source text has no way to spell. Nesting two
// calls gives two layers.
TokenStream none_group(TokenStream inner) {
  TokenStream s;
  s.push(TokenTree::group(Delimiter::None, std::move(inner)));
  return s;
}

TEST(Ungroup, LooksThroughInvisibleGroupsOnly) {
  Result<TypeSyntax> plain = parse_type(lex_call_site("Vec<u8>"));
  ASSERT_TRUE(plain.ok());
  // Compares addresses: with nothing to strip, the result is the argument itself, so the returned
  // reference is valid only as long as that type lives.
  EXPECT_EQ(&internals::ungroup(*plain), &*plain);

  // Two layers, so that removing just one would leave a TypeGroup and fail the slice check.
  Result<TypeSyntax> twice = parse_type(none_group(none_group(lex_call_site("[u8]"))));
  ASSERT_TRUE(twice.ok()) << twice.error().text();
  ASSERT_TRUE(twice->is<TypeGroup>());
  const TypeSyntax& inner = internals::ungroup(*twice);
  EXPECT_TRUE(inner.is<TypeSlice>());
  EXPECT_EQ(&inner, twice->as<TypeGroup>()->elem->as<TypeGroup>()->elem.get());

  // A parenthesized type is no invisible group.
  Result<TypeSyntax> paren = parse_type(lex_call_site("(u8)"));
  ASSERT_TRUE(paren.ok());
  EXPECT_TRUE(internals::ungroup(*paren).is<TypeParen>());
}

TEST(AllowDeprecated, DecidedByItemAndVariantAttributes) {
  struct Case {
    const char* item;
    bool allow;
  } cases[] = {
      {"#[allow(deprecated)] struct S;", true},
      {"enum E { A, #[deprecated] B }", true},
      {"#[deprecated(note = \"...\")] struct S;", true},
      {"#[deprecated = \"...\"] struct S;", true},
      {"#[deprecated] union U { a: u8 }", true},
      {"#[allow(unused, deprecated)] struct S;", true},
      {"#[allow(deprecated, unused = 1)] struct S;", true},
      {"#[doc = \"x\"] #[allow(dead_code)] #[allow(deprecated,)] struct S;", true},
      {"enum E { #[allow(unused, deprecated)] A }", true},
      {"struct S;", false},
      {"struct S { #[deprecated] a: u8 }", false},
      {"enum E { A(#[deprecated] u8) }", false},
      {"#[allow(unused = 1, deprecated)] struct S;", false},
      {"#[allow(unused(x), deprecated)] struct S;", false},
      {"#[allow(clippy::deprecated)] struct S;", false},
      {"#[clippy::deprecated] struct S;", false},
      {"#[cfg_attr(all(), deprecated)] struct S;", false},
      {"#[allow] struct S;", false},
      {"#[allow = \"deprecated\"] struct S;", false},
      {"#[allow()] struct S;", false},
      {"#[allow[deprecated]] struct S;", false},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.item);
    ASSERT_TRUE(p);
    EXPECT_EQ(deprecated::should_allow_deprecated(p->item), c.allow) << c.item;
    Optional<TokenStream> attr = deprecated::allow_deprecated(p->item);
    ASSERT_EQ(attr.has_value(), c.allow) << c.item;
    if (attr) {
      EXPECT_TRUE(SameTokens(*attr, "#[allow(deprecated)]"));
    }
  }
}

}  // namespace
}  // namespace korvo
