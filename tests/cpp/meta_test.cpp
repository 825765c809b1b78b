/*
 * Parses attributes from source text and walks the items in their parenthesized list, checking
 * which keys the handler saw, the error text and the piece of source the error covers. The walk
 * reads a key, passes a cursor to the handler, and then expects a comma or the end of the list, so
 * the handler decides how much of each item is consumed. Most tests are tables run with the
 * Recorder handler; others build tokens by hand or use a lambda to look at the cursor in mid-item.
 * The last test covers parse_attribute_args, which returns the list's tokens without reading them
 * as items.
 */
#include "platform/meta.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "tests/cpp/item_test_util.h"

namespace korvo {
namespace {

using item_test::Source;

// Failures are recorded without ending the test, so the table loops can skip a bad row and go on.
// The text must hold exactly one attribute: leftover tokens fail the at_end check.
Optional<AttributeSyntax> attribute_of(const Source& s) {
  ParseCursor c(s.tokens);
  Result<AttributeSyntax> attr = parse_attribute(c);
  if (!attr) {
    ADD_FAILURE() << "`" << s.text << "`: " << attr.error().text();
    return nullopt;
  }
  EXPECT_TRUE(c.at_end()) << s.text;
  return std::move(*attr);
}

std::string key_text(const MetaItemCursor& meta) {
  return meta.path_tokens().to_compact_string();
}

// Looks at the final segment only, so `::fail` and `x::y::fail` trigger the same rule as `fail`.
// The path must have at least one segment.
std::string last_segment(const MetaItemCursor& meta) {
  return meta.path().segments.elements.back().ident.text();
}

// A handler in the shape the attribute readers have:
// - `transparent`, `untagged`: flags, nothing read;
// - `fail`: error_at_path before anything after the key was read;
// - `fail_after`: the value read, then error_at_path;
// - `value_only`: take_value, then one expression;
// - any other key: `= expression`, or a nested list walked with this same
//   handler (keys recorded as `outer.inner`), else the look-ahead's error.
struct Recorder {
  // Keys in the order the walk reached them, including a key whose handling then fails.
  Vec<std::string> keys;
  // Dotted names of the enclosing keys, empty at the top level. Inside `rename(...)` it is
  // `rename.`, so `serialize` is recorded as `rename.serialize`.
  std::string prefix;

  // Returning nullopt lets the walk continue with the separator; returning an error ends it.
  Optional<SpannedError> operator()(MetaItemCursor& meta) {
    std::string key = key_text(meta);
    // Recorded before anything is read, so the expected keys of a failing case show how far the
    // walk got.
    keys.push_back(prefix + key);
    if (key == "transparent" || key == "untagged") return nullopt;
    if (last_segment(meta) == "fail") return meta.error_at_path("fail");
    if (key == "fail_after" || key == "value_only") {
      Result<ParseCursor*> value = meta.take_value();
      // On success the result holds a pointer to the cursor, which is why the reads below
      // dereference twice.
      if (!value) return std::move(value).error();
      Result<ExpressionSyntax> expr = parse_next<ExpressionSyntax>(**value);
      if (!expr) return std::move(expr).error();
      if (key == "fail_after") return meta.error_at_path("fail_after");
      return nullopt;
    }
    // The set remembers each form that was peeked, in order. When neither matches, its error names
    // both, as in "expected `=` or `(`, found `,`".
    ExpectedSet expected = meta.expected_set();
    if (expected.peek_punct('=')) {
      EXPECT_TRUE(meta.peek_token('='));  // peeking consumed nothing
      Result<ParseCursor*> value = meta.take_value();
      if (!value) return std::move(value).error();
      Result<ExpressionSyntax> expr = parse_next<ExpressionSyntax>(**value);
      if (!expr) return std::move(expr).error();
      return nullopt;
    }
    if (expected.peek_group(Delimiter::Parenthesis)) {
      // The prefix is put back before the result is returned, on an error too, so later keys at
      // this level are not recorded under this one.
      std::string saved = prefix;
      prefix += key + ".";
      Optional<SpannedError> err =
          parse_nested_items(meta, [this](MetaItemCursor& m) { return (*this)(m); });
      prefix = saved;
      return err;
    }
    return expected.error();
  }
};

// One attribute and the expected outcome of walking it with a new Recorder. `at` is only read when
// `message` is set.
struct WalkCase {
  const char* attr;
  Vec<std::string> keys;
  const char* message;  // null: the walk succeeds
  const char* at;       // the source text the error covers
};

void run_walk_cases(const Vec<WalkCase>& cases) {
  for (const WalkCase& c : cases) {
    Source s(c.attr);
    Optional<AttributeSyntax> attr = attribute_of(s);
    if (!attr) continue;
    Recorder rec;
    Optional<SpannedError> err =
        parse_nested_items(*attr, [&rec](MetaItemCursor& m) { return rec(m); });
    // Checked for failing walks as well: it proves that no item after the error reached the
    // handler.
    EXPECT_EQ(rec.keys, c.keys) << c.attr;
    if (!c.message) {
      // The streamed part is evaluated only when the expectation fails, that is, when `err` holds
      // an error to read.
      EXPECT_FALSE(err) << c.attr << ": " << err->text() << " at `" << s.covered(*err) << "`";
      continue;
    }
    if (!err) {
      ADD_FAILURE() << c.attr << ": the walk succeeded";
      continue;
    }
    EXPECT_EQ(err->text(), c.message) << c.attr;
    EXPECT_EQ(s.covered(*err), c.at) << c.attr;
    // The walk must stop with a single message and not collect several.
    EXPECT_EQ(err->messages().size(), 1u) << c.attr;
  }
}

TEST(MetaWalk, ItemsAndSeparators) {
  // A flag reads nothing after its key, so in `transparent = 1` the walk itself meets the `=`
  // where it wants a comma. One trailing comma is fine, but a comma with no item before it is
  // reported as a missing key. For a lifetime in key position the message shows `'a` while the
  // error covers only the quote.
  run_walk_cases({
      {"#[korvo(a = 1)]", {"a"}, nullptr, nullptr},
      {"#[korvo(transparent, untagged,)]", {"transparent", "untagged"}, nullptr, nullptr},
      {"#[korvo(rename = \"a\", transparent)]", {"rename", "transparent"}, nullptr, nullptr},
      // Values end where the expression ends: turbofish and closure commas
      // stay inside.
      {"#[korvo(a = f::<u8, u16>(), b = |x, y| x, c = 1 + 2)]", {"a", "b", "c"}, nullptr, nullptr},
      // Keys are mod-style paths of any identifiers.
      {"#[korvo(crate = \"x\", ::a::b = 1, r#type = 2, self::x = 3, unsafe = 4, _ = 5)]",
       {"crate", "::a::b", "r#type", "self::x", "unsafe", "_"},
       nullptr,
       nullptr},
      {"#[korvo(transparent = 1)]", {"transparent"}, "expected `,`, found `=`", "="},
      {"#[korvo(rename = \"a\" \"b\")]", {"rename"}, "expected `,`, found `\"b\"`", "\"b\""},
      {"#[korvo(transparent untagged)]",
       {"transparent"},
       "expected `,`, found `untagged`",
       "untagged"},
      {"#[korvo(a = 1,, b = 2)]", {"a"}, "expected attribute key, found `,`", ","},
      {"#[korvo(, a)]", {}, "expected attribute key, found `,`", ","},
      {"#[korvo(\"a\")]", {}, "expected attribute key, found `\"a\"`", "\"a\""},
      {"#[korvo(= 1)]", {}, "expected attribute key, found `=`", "="},
      {"#[korvo('a)]", {}, "expected attribute key, found `'a`", "'"},
      {"#[korvo(1, a)]", {}, "expected attribute key, found `1`", "1"},
      {"#[korvo(a<b> = 1)]", {}, "an attribute key cannot have generic arguments", "<"},
      {"#[korvo(a::<b> = 1)]", {}, "expected identifier, found `<`", "<"},
      // Empty parentheses: at least one item.
      {"#[korvo()]", {}, "expected attribute key, found `)`", ")"},
  });
}

// `$crate` reaches the derive as one identifier, which no source text lexes to.
TEST(MetaWalk, DollarCrateKey) {
  // Each part has its own span number so that the ends of the error can be told apart: 1 is
  // `$crate` and 3 is `x`. The first colon is Joint, which makes the pair a single `::`.
  TokenStream list;
  list.push(TokenTree::ident("$crate", Span{1}));
  list.push(TokenTree::punct(':', Spacing::Joint, Span{2}));
  list.push(TokenTree::punct(':', Spacing::Alone, Span{2}));
  list.push(TokenTree::ident("x", Span{3}));
  TokenStream inner;
  inner.push(TokenTree::ident("korvo", Span{4}));
  inner.push(TokenTree::group(Delimiter::Parenthesis, std::move(list), Span{5}));
  TokenStream attr_tokens;
  attr_tokens.push(TokenTree::punct('#', Spacing::Alone, Span{6}));
  attr_tokens.push(TokenTree::group(Delimiter::Bracket, std::move(inner), Span{7}));
  ParseCursor c(attr_tokens);
  Result<AttributeSyntax> attr = parse_attribute(c);
  ASSERT_TRUE(attr) << attr.error().text();
  Vec<std::string> keys;
  Optional<SpannedError> err = parse_nested_items(*attr, [&](MetaItemCursor& meta) {
    keys.push_back(key_text(meta));
    // Returned at once, with the path as the only thing read, so the error should run from span 1
    // to span 3.
    return Optional<SpannedError>(meta.error_at_path("k"));
  });
  ASSERT_TRUE(err);
  EXPECT_EQ(keys, Vec<std::string>{"$crate::x"});
  EXPECT_EQ(err->messages().front().start, Span{1});
  EXPECT_EQ(err->messages().front().end, Span{3});
}

// A handler that walks every nested list recurses with the input; the walk
// bounds that.
TEST(MetaWalk, DeepNestedLists) {
  // Built from the inside out: each pass wraps the current list as `a(...)`, giving 1001 keys in
  // all. `list` is moved into the group and then assigned again, so it is valid at the start of
  // the next pass.
  TokenStream list;
  list.push(TokenTree::ident("a"));
  for (int i = 0; i < 1000; ++i) {
    TokenStream outer;
    outer.push(TokenTree::ident("a"));
    outer.push(TokenTree::group(Delimiter::Parenthesis, std::move(list)));
    list = std::move(outer);
  }
  TokenStream inner;
  inner.push(TokenTree::ident("korvo"));
  inner.push(TokenTree::group(Delimiter::Parenthesis, std::move(list)));
  TokenStream attr_tokens;
  attr_tokens.push(TokenTree::punct('#'));
  attr_tokens.push(TokenTree::group(Delimiter::Bracket, std::move(inner)));
  ParseCursor c(attr_tokens);
  Result<AttributeSyntax> attr = parse_attribute(c);
  ASSERT_TRUE(attr) << attr.error().text();
  Recorder rec;
  Optional<SpannedError> err =
      parse_nested_items(*attr, [&rec](MetaItemCursor& m) { return rec(m); });
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "syntax nested too deeply");
  // One key is recorded for each level entered, so this bound shows the recursion stopped near the
  // limit and did not run through all 1001 keys before reporting.
  EXPECT_LE(rec.keys.size(), kMaxNestingDepth + 1);
}

// The handler is not called for any of these, hence the empty key lists. With nothing after the
// path, the error covers the path; otherwise it covers the `=` or the opening delimiter found in
// place of the parenthesis. The message repeats the path as written.
TEST(MetaWalk, ListForms) {
  run_walk_cases({
      {"#[korvo]", {}, "expected a parenthesized list: `#[korvo(...)]`", "korvo"},
      {"#[a::korvo]", {}, "expected a parenthesized list: `#[a::korvo(...)]`", "a::korvo"},
      {"#[korvo = \"x\"]", {}, "expected a parenthesized list: `#[korvo(...)]`", "="},
      {"#[korvo[a]]", {}, "expected a parenthesized list: `#[korvo(...)]`", "["},
      {"#[korvo{a}]", {}, "expected a parenthesized list: `#[korvo(...)]`", "{"},
  });
}

TEST(MetaWalk, NestedLists) {
  // A nested list obeys the same rules as the outer one: a trailing comma is allowed and an empty
  // list is an error. Once it closes, the outer walk resumes and wants a comma, so
  // `rename(serialize = "a") = 1` fails at the second `=`.
  run_walk_cases({
      {"#[korvo(rename(serialize = \"a\", deserialize = \"b\"), x = 1)]",
       {"rename", "rename.serialize", "rename.deserialize", "x"},
       nullptr,
       nullptr},
      {"#[korvo(rename(serialize = \"a\",))]", {"rename", "rename.serialize"}, nullptr, nullptr},
      {"#[korvo(rename(), x = 1)]", {"rename"}, "expected attribute key, found `)`", ")"},
      {"#[korvo(rename(serialize = \"a\") = 1)]",
       {"rename", "rename.serialize"},
       "expected `,`, found `=`",
       "="},
      {"#[korvo(rename(a = 1 2))]", {"rename", "rename.a"}, "expected `,`, found `2`", "2"},
      // The look-ahead after a key names both forms.
      {"#[korvo(rename)]", {"rename"}, "expected `=` or `(`, found `)`", ")"},
      {"#[korvo(rename, x = 1)]", {"rename"}, "expected `=` or `(`, found `,`", ","},
      {"#[korvo(rename[a])]", {"rename"}, "expected `=` or `(`, found `[`", "["},
      {"#[korvo(rename \"a\")]", {"rename"}, "expected `=` or `(`, found `\"a\"`", "\"a\""},
      {"#[korvo(rename(serialize))]",
       {"rename", "rename.serialize"},
       "expected `=` or `(`, found `)`",
       ")"},
  });
}

TEST(MetaWalk, ValuesAndHandlerErrors) {
  // `value_only` calls take_value without looking ahead, so its error names just `=`, unlike the
  // two forms offered for an ordinary key. In `fail = 2` the value is still unread when the
  // handler fails, and the handler's error is the one reported, not a complaint about the leftover
  // `=`.
  run_walk_cases({
      {"#[korvo(value_only)]", {"value_only"}, "expected `=`, found `)`", ")"},
      {"#[korvo(value_only \"a\")]", {"value_only"}, "expected `=`, found `\"a\"`", "\"a\""},
      {"#[korvo(value_only = , x)]", {"value_only"}, "expected expression, found `,`", ","},
      {"#[korvo(value_only =)]", {"value_only"}, "expected expression, found `)`", ")"},
      // The first error ends the walk.
      {"#[korvo(fail, fail)]", {"fail"}, "fail", "fail"},
      {"#[korvo(a = 1, fail = 2, b = 3)]", {"a", "fail"}, "fail", "fail"},
      // From the first identifier (not a leading `::`) to the last token read.
      {"#[korvo(::fail)]", {"::fail"}, "fail", "fail"},
      {"#[korvo(x::y::fail)]", {"x::y::fail"}, "fail", "x::y::fail"},
      {"#[korvo(fail_after = 1 + 2, x = 1)]", {"fail_after"}, "fail_after", "fail_after = 1 + 2"},
      {"#[korvo(fail_after = [1, 2])]", {"fail_after"}, "fail_after", "fail_after = [1, 2]"},
      // Inside a nested list only the nested item counts.
      {"#[korvo(rename(a = 1, fail_after = \"b\"))]",
       {"rename", "rename.a", "rename.fail_after"},
       "fail_after",
       "fail_after = \"b\""},
  });
}

// Keys and values that came from macro_rules fragments: `$[...]` is an
// invisible group.
TEST(MetaWalk, InvisibleGroups) {
  // A group may wrap a whole item, only its value, or nothing. An empty group is skipped, so `$[]
  // a = 1` is fine, but `$[], a = 1` still lacks a key before the comma. The error for
  // `fail_after` includes the `$[` and `]` only when they wrap the value, because an error starts
  // at the key.
  run_walk_cases({
      {"#[korvo($[rename = \"a\"], $[transparent])]", {"rename", "transparent"}, nullptr, nullptr},
      {"#[korvo(rename = $[\"a\"], x = $[$[1]])]", {"rename", "x"}, nullptr, nullptr},
      {"#[korvo($[] a = 1, $[])]", {"a"}, nullptr, nullptr},
      {"#[korvo($[], a = 1)]", {}, "expected attribute key, found `,`", ","},
      {"#[korvo($[rename(serialize = \"a\")])]", {"rename", "rename.serialize"}, nullptr, nullptr},
      {"#[korvo($[fail_after = \"a\"])]", {"fail_after"}, "fail_after", "fail_after = \"a\""},
      {"#[korvo(fail_after = $[\"a\"])]", {"fail_after"}, "fail_after", "fail_after = $[\"a\"]"},
      {"#[korvo($[transparent] = 1)]", {"transparent"}, "expected `,`, found `=`", "="},
      {"#[korvo($[])]", {}, "expected attribute key, found `)`", ")"},
  });
}

// error_at_path grows with what the handler reads.
TEST(MetaWalk, ErrorAtPathBeforeAndAfterTheValue) {
  Source s("#[korvo(crate::key = \"v\")]");
  Optional<AttributeSyntax> attr = attribute_of(s);
  ASSERT_TRUE(attr);
  Vec<std::string> covered;
  // The same call is made at three points of one item: after the key, after take_value has
  // consumed the `=`, and after the expression. The start stays at the key while the end moves
  // with the last token read.
  Optional<SpannedError> err = parse_nested_items(*attr, [&](MetaItemCursor& meta) {
    covered.push_back(s.covered(meta.error_at_path("x")));
    Result<ParseCursor*> value = meta.take_value();
    EXPECT_TRUE(value);
    covered.push_back(s.covered(meta.error_at_path("x")));
    EXPECT_TRUE(parse_next<ExpressionSyntax>(**value));
    covered.push_back(s.covered(meta.error_at_path("x")));
    return Optional<SpannedError>();
  });
  EXPECT_FALSE(err);
  EXPECT_EQ(covered, (Vec<std::string>{"crate::key", "crate::key =", "crate::key = \"v\""}));
}

TEST(MetaWalk, ParseNextForms) {
  // The value is not a valid expression, which is fine because the handler alone chooses what to
  // parse from it. Here it reads a lifetime, a plus and another lifetime from one cursor.
  Source s("#[korvo(k = 'a + 'b)]");
  Optional<AttributeSyntax> attr = attribute_of(s);
  ASSERT_TRUE(attr);
  Vec<std::string> read;
  Optional<SpannedError> err = parse_nested_items(*attr, [&](MetaItemCursor& meta) {
    ParseCursor& in = **meta.take_value();
    Result<LifetimeSyntax> a = parse_next<LifetimeSyntax>(in);
    if (!a) return Optional<SpannedError>(std::move(a).error());
    read.push_back(a->to_string());
    Result<PlusToken> plus = parse_next<PlusToken>(in);
    if (!plus) return Optional<SpannedError>(std::move(plus).error());
    read.push_back(s.covered(plus->token.span(), plus->token.span()));
    // A failed parse must leave the cursor where it was: the next read still finds the `'b` named
    // in this error.
    Result<PlusToken> second_plus = parse_next<PlusToken>(in);
    if (second_plus) {
      ADD_FAILURE() << "a second `+`";
    } else {
      EXPECT_EQ(second_plus.error().text(), "expected `+`, found `'b`");
    }
    Result<LifetimeSyntax> b = parse_next<LifetimeSyntax>(in);
    if (!b) return Optional<SpannedError>(std::move(b).error());
    read.push_back(b->to_string());
    // At the end of the list there is no token left inside, so the error names the closing
    // parenthesis as what was found.
    Result<LifetimeSyntax> c = parse_next<LifetimeSyntax>(in);
    if (c) {
      ADD_FAILURE() << "a third lifetime";
    } else {
      EXPECT_EQ(c.error().text(), "expected lifetime, found `)`");
    }
    return Optional<SpannedError>();
  });
  EXPECT_FALSE(err) << err->text();
  EXPECT_EQ(read, (Vec<std::string>{"'a", "+", "'b"}));
}

// ---------------------------------------------------------------------------

TEST(AttributeArgs, TreesOfTheList) {
  // An empty `trees` and a null one differ: `#[repr()]` succeeds with no tokens, although the item
  // walk refuses an empty list, while an attribute without parentheses fails.
  struct Case {
    const char* attr;
    const char* trees;  // null: fails
  };
  const Case cases[] = {
      {"#[repr(C, packed)]", "C , packed"},
      {"#[repr(packed(2))]", "packed (2)"},
      {"#[repr(align(8), C)]", "align (8) , C"},
      {"#[repr()]", ""},
      // Invisible groups at the top level read as written out.
      {"#[repr($[packed], $[$[C]])]", "packed , C"},
      {"#[repr($[])]", ""},
      {"#[repr]", nullptr},
      {"#[repr = \"C\"]", nullptr},
      {"#[repr[C]]", nullptr},
  };
  for (const Case& c : cases) {
    Source s(c.attr);
    Optional<AttributeSyntax> attr = attribute_of(s);
    if (!attr) continue;
    Result<TokenStream> trees = parse_attribute_args(*attr);
    if (!c.trees) {
      // Only failure is required here; the wording of the error is left open.
      EXPECT_FALSE(trees) << c.attr;
      continue;
    }
    ASSERT_TRUE(trees) << c.attr << ": " << trees.error().text();
    EXPECT_EQ(trees->to_string(), c.trees) << c.attr;
  }
  // Nested groups are kept whole, with their spans.
  Source s("#[repr(packed(2))]");
  Optional<AttributeSyntax> attr = attribute_of(s);
  ASSERT_TRUE(attr);
  Result<TokenStream> trees = parse_attribute_args(*attr);
  ASSERT_TRUE(trees);
  // `packed` and `(2)` count as two trees, since a group is one tree whatever it contains. Its
  // span takes in both parentheses.
  ASSERT_EQ(trees->size(), 2u);
  EXPECT_EQ(s.covered((*trees)[1].span(), (*trees)[1].span()), "(2)");
}

}  // namespace
}  // namespace korvo
