#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/lexer.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "tests/cpp/item_test_util.h"

namespace korvo {
namespace {

using item_test::same_tokens;
using item_test::Source;

// Copies the trees from `from` up to but not including `to`, which must not exceed `ts.size()`.
// The copies keep their spans, which `same_tokens` compares.
TokenStream slice(const TokenStream& ts, size_t from, size_t to) {
  TokenStream out;
  for (size_t i = from; i < to; ++i) out.push(ts[i]);
  return out;
}

// Parses `src` as a whole item and checks that it prints back exactly.
::testing::AssertionResult round_trips(const std::string& src) {
  Source s(src);
  Result<ItemSyntax> item = parse_item(s.tokens);
  if (!item)
    return ::testing::AssertionFailure() << "`" << src << "`: " << item.error().text() << " at `"
                                         << s.covered(item.error()) << "`";
  // Spans and spacing are compared as well as text, so a printer that made fresh tokens of the
  // same text would fail here. `s.tokens` already has `$[...]` turned into invisible groups, so
  // those must come back too.
  auto same = same_tokens(s.tokens, tokens_of(*item), src);
  if (!same) return same;
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Every item of the derive corpus, found in the source files by its keyword,
// parses and prints back token for token.

std::string corpus_dir() {
  // Cuts the path of this source file at its last `/cpp/`: `x/tests/cpp/item_test.cpp` gives
  // `x/tests/corpus/src/`. The path the compiler was given must therefore contain `/cpp/` and
  // still be valid where the test runs; otherwise opening the first corpus file fails.
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/cpp/")) + "/corpus/src/";
}

// The two counts are made independently, `keywords` by a flat scan and `parsed` by the walk that
// parses, so a difference shows an item that was passed over. One object is shared by reference
// through the recursion into modules.
struct CorpusStats {
  int parsed = 0;
  int keywords = 0;  // item keywords at the top level and in inline modules
};

// Where an item may start at `i` (its attributes, then `pub`, `pub(..)`),
// the index of its keyword, or npos.
size_t item_keyword_at(const TokenStream& ts, size_t i) {
  while (i + 1 < ts.size() && ts[i].is_punct('#') && ts[i + 1].is_group(Delimiter::Bracket)) i += 2;
  // What the parentheses hold does not matter here, as the parser judges that later. For `#[a]
  // pub(crate) struct S;` the index goes from 0 to 2 past the attribute, then to 3 and 4, and 4 is
  // returned. The bounds are tested again after each step because the stream may end there.
  if (i < ts.size() && ts[i].is_ident("pub")) {
    ++i;
    if (i < ts.size() && ts[i].is_group(Delimiter::Parenthesis)) ++i;
  }
  if (i >= ts.size()) return std::string::npos;
  // `union` is an ordinary identifier elsewhere, so it counts as a keyword just when a name
  // follows; a field `union: u8` does not match. `struct` and `enum` are reserved words and need
  // no such test.
  bool keyword = ts[i].is_ident("struct") || ts[i].is_ident("enum") ||
                 (ts[i].is_ident("union") && i + 1 < ts.size() && ts[i + 1].is_ident());
  return keyword ? i : std::string::npos;
}

void check_items_in(const Source& s, const TokenStream& ts, const std::string& file,
                    CorpusStats& stats) {
  size_t i = 0;
  for (size_t k = 0; k < ts.size(); ++k) {
    if (ts[k].is_ident("struct") || ts[k].is_ident("enum") ||
        (ts[k].is_ident("union") && k + 1 < ts.size() && ts[k + 1].is_ident()))
      ++stats.keywords;
  }
  while (i < ts.size()) {
    // Items of inline modules too.
    if (ts[i].is_ident("mod") && i + 2 < ts.size() && ts[i + 2].is_group(Delimiter::Brace)) {
      check_items_in(s, ts[i + 2].stream(), file, stats);
      i += 3;
      continue;
    }
    if (item_keyword_at(ts, i) == std::string::npos) {
      ++i;
      continue;
    }
    TokenStream rest = slice(ts, i, ts.size());
    ParseCursor c(rest);
    Vec<SyntaxToken> log;
    c.set_log(&log);
    Result<ItemSyntax> item = parse_item(c);
    if (!item) {
      ADD_FAILURE() << file << ": " << item.error().text() << " at `" << s.covered(item.error())
                    << "`";
      return;
    }
    EXPECT_TRUE(same_tokens(slice(rest, 0, log.size()), tokens_of(*item),
                            file + " item " + std::to_string(stats.parsed)));
    ++stats.parsed;
    i += log.size();
  }
}

TEST(ItemCorpus, EveryCorpusItemPrintsBackExactly) {
  const char* files[] = {"structs.rs", "enums.rs",      "generics.rs",
                         "types.rs",   "attributes.rs", "korvo_keys.rs"};
  for (const char* name : files) {
    std::ifstream in(corpus_dir() + name);
    // Stops the whole test, since an unreadable file would otherwise look like one without items.
    ASSERT_TRUE(in) << "cannot read " << corpus_dir() + name;
    std::stringstream buf;
    buf << in.rdbuf();
    Source s(buf.str());
    CorpusStats stats;
    check_items_in(s, s.tokens, name, stats);
    // None was skipped, and each file holds well over a dozen.
    EXPECT_EQ(stats.parsed, stats.keywords) << name;
    // Equal counts alone would also pass for a file with no items at all, 0 against 0.
    EXPECT_GT(stats.parsed, 12) << name;
  }
}

// ---------------------------------------------------------------------------
// Written-out shapes, each printed back exactly.

TEST(ItemRoundTrip, Shapes) {
  // The where clause stands before the braces of a named struct but after the parentheses of a
  // tuple struct, and the printer has to put it back in the right place. Doc comments reach the
  // parser as `#[doc = ...]` tokens, so what must come back there are the attribute tokens with
  // the spans of the comment.
  const char* cases[] = {
      "struct S;",
      "struct S {}",
      "struct S();",
      "struct r#type(u8,);",
      ("pub struct S { pub a: u8, pub(crate) b: u8, pub(self) c: u8, pub(super) d: u8, "
       "pub(in crate::m) e: u8 }"),
      "pub(crate) struct S(pub (u8, u8), pub(crate) u8);",
      "struct S<T> where T: Clone;",
      "struct S<T> where T: Clone, {}",
      "struct S<T>(T) where T: Clone;",
      "struct S<'a, T: 'a + ?Sized, const N: usize = 3>(&'a T, [u8; N]) where T: Copy;",
      "enum E {}",
      "enum E<T> where T: Clone { A, B(T,), C { x: T, }, }",
      "enum E { A = 1, B = 1 << 2, C = { 3 } }",
      "union U { a: u8, b: u16 }",
      "union U<T: Copy> where T: Clone { a: T }",
      "#[doc = \" text\"] #[korvo(rename = \"x\")] #[unsafe(no_mangle)] #[a::b] struct S;",
      "#[repr(C)] #[korvo[a]] #[korvo{b}] enum E { #[korvo(skip)] A { #[korvo(x)] a: u8 } }",
      "struct S { r#match: u8, r#type: r#type }",
      "/// doc\n/** block */ struct S { /// field\n a: u8 }",
      "struct S<T> where for<'a> &'a T: Clone { a: fn(&u8) -> u8 }",
  };
  for (const char* src : cases) EXPECT_TRUE(round_trips(src));
}

// Items as macro_rules builds them: `$[...]` stands for an invisible group.
TEST(ItemRoundTrip, InvisibleGroups) {
  // The groups must reappear in the output, empty ones included, because `same_tokens` compares
  // the number of trees and the delimiters at every depth. An item that parsed well but printed
  // just the contents of a fragment would fail.
  const char* cases[] = {
      // Visibility fragments, empty or not, also nested.
      "$[] struct S;",
      "$[pub] struct S;",
      "$[pub(crate)] struct S { $[pub] a: u8, $[] b: u8 }",
      "$[$[pub]] struct S($[] u8, $[pub(in crate::m)] u8);",
      // Types, lifetimes and bound paths.
      "struct S { a: $[Vec<u8>], b: $[$[u8]] }",
      "struct S<$['a], T: $[Clone]>(&$['a] T, $[T]) where T: $[Copy];",
      "struct S<T = $[u8]> where $[T]: Clone { a: [u8; $[4]] }",
      // Expressions in discriminants, variants of every form.
      "enum E { A = $[1 + 2], B($[u8]), C { x: $[u8] } }",
      // Attributes from `$m:meta` and whole meta keys inside lists.
      "#[$[doc = \"x\"]] #[korvo($[rename = \"a\"])] struct S;",
      "#[doc = $[\"x\"]] struct S;",
      // An empty fragment left at the end of a list.
      "struct S { a: u8, $[] }",
      "enum E { A, $[] }",
      // Empty fragments around the whole item.
      "$[] #[a] $[] struct S; $[]",
      "struct S {} $[$[]] $[]",
      "enum E {} $[]",
      "union U { a: u8 } $[]",
      "struct S(u8) $[];",
  };
  for (const char* src : cases) EXPECT_TRUE(round_trips(src));
}

// ---------------------------------------------------------------------------
// What the parsed nodes hold.

TEST(ItemNodes, Visibilities) {
  struct Case {
    const char* src;
    VisibilityKind kind;
    size_t tokens;
  };
  const Case cases[] = {
      {"struct S;", VisibilityKind::Inherited, 0},
      {"$[] struct S;", VisibilityKind::Inherited, 0},
      {"pub struct S;", VisibilityKind::Public, 1},
      {"pub(crate) struct S;", VisibilityKind::Crate, 2},
      {"pub(self) struct S;", VisibilityKind::Self, 2},
      {"pub(super) struct S;", VisibilityKind::Super, 2},
      {"pub(in a::b) struct S;", VisibilityKind::Restricted, 2},
      {"$[pub(crate)] struct S;", VisibilityKind::Crate, 2},
  };
  for (const Case& c : cases) {
    Source s(c.src);
    Result<ItemSyntax> item = parse_item(s.tokens);
    ASSERT_TRUE(item) << c.src << ": " << item.error().text();
    EXPECT_EQ(item->vis.kind, c.kind) << c.src;
    EXPECT_EQ(item->vis.tokens.size(), c.tokens) << c.src;
  }
  // In a tuple field a parenthesis after `pub` is the type unless it holds
  // exactly a restriction.
  Source s("struct S(pub (crate::A), pub (B), pub(crate) C);");
  Result<ItemSyntax> item = parse_item(s.tokens);
  ASSERT_TRUE(item) << item.error().text();
  const auto& fields = get<ItemSyntax::Struct>(item->data).fields.fields.elements;
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].vis.kind, VisibilityKind::Public);
  EXPECT_TRUE(fields[0].ty.is<TypeParen>());
  EXPECT_EQ(fields[1].vis.kind, VisibilityKind::Public);
  EXPECT_EQ(fields[2].vis.kind, VisibilityKind::Crate);
}

TEST(ItemNodes, DataForms) {
  Source tuple("struct S<T>(T, u8) where T: Clone;");
  Result<ItemSyntax> t = parse_item(tuple.tokens);
  ASSERT_TRUE(t) << t.error().text();
  const auto& ts = get<ItemSyntax::Struct>(t->data);
  EXPECT_TRUE(ts.fields.is_unnamed());
  EXPECT_EQ(ts.fields.fields.size(), 2u);
  EXPECT_TRUE(ts.semi.has_value());
  ASSERT_TRUE(t->generics.where_clause.has_value());
  EXPECT_EQ(t->generics.where_clause->predicates.size(), 1u);
  EXPECT_EQ(t->generics.params.size(), 1u);

  Source unit("struct S<T> where T: Clone;");
  Result<ItemSyntax> u = parse_item(unit.tokens);
  ASSERT_TRUE(u) << u.error().text();
  EXPECT_TRUE(get<ItemSyntax::Struct>(u->data).fields.is_unit());
  EXPECT_TRUE(u->generics.where_clause.has_value());

  Source named("struct S { a: u8, r#b: u8, }");
  Result<ItemSyntax> n = parse_item(named.tokens);
  ASSERT_TRUE(n) << n.error().text();
  const auto& ns = get<ItemSyntax::Struct>(n->data);
  EXPECT_TRUE(ns.fields.is_named());
  EXPECT_FALSE(ns.semi.has_value());
  ASSERT_EQ(ns.fields.fields.size(), 2u);
  EXPECT_TRUE(ns.fields.fields.trailing());
  EXPECT_TRUE(ns.fields.fields.elements[1].ident->tree.raw());
  EXPECT_EQ(ns.fields.fields.elements[1].ident->text(), "b");

  Source en("enum E { A, B(u8), C { x: u8 } = 3, D() }");
  Result<ItemSyntax> e = parse_item(en.tokens);
  ASSERT_TRUE(e) << e.error().text();
  const auto& vs = get<ItemSyntax::Enum>(e->data).variants.elements;
  ASSERT_EQ(vs.size(), 4u);
  EXPECT_TRUE(vs[0].fields.is_unit());
  EXPECT_TRUE(vs[1].fields.is_unnamed());
  EXPECT_TRUE(vs[2].fields.is_named());
  EXPECT_TRUE(vs[2].discriminant.has_value());
  EXPECT_TRUE(vs[3].fields.is_unnamed());
  EXPECT_EQ(vs[3].fields.fields.size(), 0u);

  // `union` is contextual: a union named `union`, and the keyword token kept.
  Source un("union union { a: u8 }");
  Result<ItemSyntax> x = parse_item(un.tokens);
  ASSERT_TRUE(x) << x.error().text();
  EXPECT_TRUE(holds_alternative<ItemSyntax::Union>(x->data));
  EXPECT_EQ(un.covered(x->keyword.span(), x->keyword.span()), "union");
  EXPECT_EQ(x->ident.text(), "union");
}

// Fields and variants are error elements: their printed tokens run from the
// first attribute to the last token, discriminant included.
TEST(ItemNodes, ElementsCoverTheirTokens) {
  Source s("enum E { #[a] A(#[b] pub u8, Vec<u8>) = 1 << 2, B { #[c] x: u8 }, C }");
  Result<ItemSyntax> item = parse_item(s.tokens);
  ASSERT_TRUE(item) << item.error().text();
  auto covered = [&](const TokenStream& ts) { return s.covered(ts.first_span(), ts.last_span()); };
  const auto& vs = get<ItemSyntax::Enum>(item->data).variants.elements;
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_EQ(covered(tokens_of(vs[0])), "#[a] A(#[b] pub u8, Vec<u8>) = 1 << 2");
  EXPECT_EQ(covered(tokens_of(vs[0].fields)), "(#[b] pub u8, Vec<u8>)");
  EXPECT_EQ(covered(tokens_of(vs[0].fields.fields.elements[0])), "#[b] pub u8");
  EXPECT_EQ(covered(tokens_of(vs[0].fields.fields.elements[1])), "Vec<u8>");
  EXPECT_EQ(covered(tokens_of(vs[1])), "B { #[c] x: u8 }");
  EXPECT_EQ(covered(tokens_of(vs[1].fields.fields.elements[0])), "#[c] x: u8");
  EXPECT_EQ(covered(tokens_of(vs[2])), "C");
  EXPECT_TRUE(tokens_of(vs[2].fields).empty());
  EXPECT_EQ(covered(tokens_of(*item)), s.text);
  EXPECT_EQ(covered(tokens_of(vs[0].attrs[0])), "#[a]");
}

TEST(ItemNodes, Attributes) {
  // The accessors return a pointer that is null for another form of attribute, hence the asserts
  // before each use. `name_value()` stands for `path = value`, `list()` for a path with a group in
  // any of the delimiters used here, and `is_bare()` for a path alone.
  Source s(
      "#[doc = \" d\"] #[korvo(rename = \"a\")] #[non_exhaustive] #[unsafe(no_mangle)] "
      "#[korvo[x]] struct S;");
  Result<ItemSyntax> item = parse_item(s.tokens);
  ASSERT_TRUE(item) << item.error().text();
  const auto& a = item->attrs;
  ASSERT_EQ(a.size(), 5u);
  ASSERT_NE(a[0].name_value(), nullptr);
  EXPECT_TRUE(a[0].name_value()->value->is<ExprLit>());
  ASSERT_NE(a[1].list(), nullptr);
  EXPECT_EQ(a[1].list()->delimiter(), Delimiter::Parenthesis);
  EXPECT_EQ(a[1].list()->tokens().to_string(), "rename = \"a\"");
  EXPECT_TRUE(a[2].is_bare());
  EXPECT_TRUE(a[2].path.is_ident("non_exhaustive"));
  // `unsafe(...)` is not unwrapped: its path is `unsafe` itself, and `no_mangle` stays inside the
  // group.
  EXPECT_TRUE(a[3].path.is_ident("unsafe"));
  ASSERT_NE(a[4].list(), nullptr);
  EXPECT_EQ(a[4].list()->delimiter(), Delimiter::Bracket);
}

// ---------------------------------------------------------------------------
// Errors: the message and the source text it points at.

TEST(ItemErrors, MessagesAndSpans) {
  struct Case {
    const char* src;
    const char* message;
    const char* at;
  };
  // When the input ends too early, the place is the last thing present: `S` for `struct S`, and
  // for `struct S(u8)` the closing `)`, not the whole group. In `pub(crate::a) struct S;` the
  // parentheses are no restriction, so `pub` stands alone and the item keyword is missed at the
  // `(`.
  const Case cases[] = {
      {"fn f() {}", "expected `struct`, `enum` or `union`, found `fn`", "fn"},
      {"#[a] pub impl X {}", "expected `struct`, `enum` or `union`, found `impl`", "impl"},
      {"union {}", "expected `struct`, `enum` or `union`, found `union`", "union"},
      {"struct S; x", "unexpected token after the item", "x"},
      {"struct S {} ;", "unexpected token after the item", ";"},
      {"enum E {} enum F {}", "unexpected token after the item", "enum"},
      {"struct 1;", "expected identifier, found `1`", "1"},
      {"struct S", "unexpected end of input, expected `where`, `{`, `(` or `;`", "S"},
      {"struct S = 1;", "expected `where`, `{`, `(` or `;`, found `=`", "="},
      {"struct S(u8)", "unexpected end of input, expected `;`", ")"},
      {"struct S(u8) where u8: Copy", "unexpected end of input, expected `;`", "Copy"},
      {"struct S<T> where T: 'a (T);", "expected `{` or `;`, found `(`", "("},
      {"enum E;", "expected `{`, found `;`", ";"},
      {"enum E(u8);", "expected `{`, found `(`", "("},
      {"union U(u8);", "expected `{`, found `(`", "("},
      {"union U;", "expected `{`, found `;`", ";"},
      {"struct S { a u8 }", "expected `:`, found `u8`", "u8"},
      {"struct S { a: u8 b: u8 }", "expected `,`, found `b`", "b"},
      {"struct S { a: u8,, }", "expected field name, found `,`", ","},
      {"struct S(u8 u8);", "expected `,`, found `u8`", "u8"},
      {"struct S { a: u8 = 1 }", "default values of fields are not supported", "="},
      {"struct S(u8 = 1);", "default values of fields are not supported", "="},
      {"enum E { A B }", "expected `,`, found `B`", "B"},
      {"enum E { pub A }", "a variant cannot have a visibility", "pub"},
      {"enum E { 1 }", "expected variant name, found `1`", "1"},
      {"#![a] struct S;", "an inner attribute is not allowed here", "!"},
      {"# struct S;", "expected `[`, found `struct`", "struct"},
      {"#[a b] struct S;", "unexpected token `b`", "b"},
      {"#[\"a\"] struct S;", "expected identifier, found `\"a\"`", "\"a\""},
      {"pub(in) struct S;", "expected identifier, found `)`", ")"},
      {"pub(in a b) struct S;", "unexpected token `b`", "b"},
      {"pub(crate::a) struct S;", "expected `struct`, `enum` or `union`, found `(`", "("},
  };
  for (const Case& c : cases) {
    Source s(c.src);
    Result<ItemSyntax> item = parse_item(s.tokens);
    // Recorded without an assert so that the remaining rows still run; `item.error()` must not be
    // read for an item that parsed.
    if (item) {
      ADD_FAILURE() << "`" << c.src << "` parsed";
      continue;
    }
    EXPECT_EQ(item.error().text(), c.message) << c.src;
    EXPECT_EQ(s.covered(item.error()), c.at) << c.src;
  }
}

TEST(ItemErrors, EmptyInputIsAtTheCallSite) {
  // With no token there is no span to point at, so the error falls back to the call site.
  Result<ItemSyntax> item = parse_item(TokenStream{});
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().text(), "unexpected end of input, expected `struct`, `enum` or `union`");
  EXPECT_TRUE(item.error().messages().front().start.is_call_site());

  // Only empty invisible groups: still nothing to read.
  Source s("$[] $[$[]]");
  Result<ItemSyntax> hollow = parse_item(s.tokens);
  ASSERT_FALSE(hollow);
  EXPECT_EQ(hollow.error().text(), "unexpected end of input, expected `struct`, `enum` or `union`");
}

// Nesting past the bound gives an error, whether through delimited groups or
// invisible ones; the cursor's look-through of invisible groups has no bound
// to hit.
TEST(ItemErrors, DeepNesting) {
  // Wraps `leaf` in `depth` groups from the inside out; with depth 0 the leaf comes back
  // unchanged. The trees are built by hand because `lex` refuses input nested this deeply.
  auto nested = [](Delimiter d, size_t depth, TokenTree leaf) {
    TokenTree t = std::move(leaf);
    for (size_t i = 0; i < depth; ++i) {
      TokenStream inner;
      inner.push(std::move(t));
      t = TokenTree::group(d, std::move(inner));
    }
    return t;
  };
  for (Delimiter d : {Delimiter::Parenthesis, Delimiter::None}) {
    TokenStream fields;
    fields.push(nested(d, 1000, TokenTree::ident("u8")));
    TokenStream item;
    item.push(TokenTree::ident("struct"));
    item.push(TokenTree::ident("S"));
    item.push(TokenTree::group(Delimiter::Parenthesis, std::move(fields)));
    item.push(TokenTree::punct(';'));
    Result<ItemSyntax> r = parse_item(item);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "syntax nested too deeply");
  }

  // `struct` and the name deep inside invisible groups: read through.
  TokenStream item;
  // Printing has to restore all 1000 groups around each of the two words, as the comparison at the
  // end goes down through them.
  item.push(nested(Delimiter::None, 1000, TokenTree::ident("struct")));
  item.push(nested(Delimiter::None, 1000, TokenTree::ident("S")));
  item.push(TokenTree::punct(';'));
  Result<ItemSyntax> r = parse_item(item);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(same_tokens(item, tokens_of(*r)));
}

}  // namespace
}  // namespace korvo
