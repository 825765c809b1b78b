/*
 * Checks how korvo attributes are read, from keyword spelling up to whole attributes on a struct.
 * Single slots are filled by hand with numbered keys, while reader tests parse source text and
 * pass the attribute's keys to a reader function. Both kinds share one channel for problems: a
 * Ctxt gathers messages while values are read, and check(), called last in each with_ctxt body,
 * hands them over for comparison. The tests therefore pin down two results for an input, the value
 * that survives and the messages with their positions and order.
 */
#include "src/internals/attr.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "platform/contents.h"
#include "platform/meta.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/internals/ctxt.h"
#include "src/internals/symbol.h"
#include "tests/cpp/attr_test_util.h"

namespace korvo::internals::attr {
namespace {

using attr_testing::expect_messages;
using attr_testing::normalized;
using attr_testing::parse_source;
using attr_testing::ParsedItem;
using attr_testing::Want;

// ---------------------------------------------------------------------------
// Keywords

TEST(SymbolTest, ThirtyFiveDistinctKeywords) {
  using namespace symbol;
  // Kept by hand: a new keyword needs its own entry and a higher count, since a 36th entry in an
  // array of 35 does not compile.
  const std::array<Symbol, 35> all = {ALIAS,
                                      BORROW,
                                      BOUND,
                                      CONTENT,
                                      CRATE,
                                      DEFAULT,
                                      DENY_UNKNOWN_FIELDS,
                                      DESERIALIZE,
                                      DESERIALIZE_WITH,
                                      EXPECTING,
                                      FIELD_IDENTIFIER,
                                      FLATTEN,
                                      FROM,
                                      GETTER,
                                      INTO,
                                      KORVO,
                                      NON_EXHAUSTIVE,
                                      OTHER,
                                      REMOTE,
                                      RENAME,
                                      RENAME_ALL,
                                      RENAME_ALL_FIELDS,
                                      REPR,
                                      SERIALIZE,
                                      SERIALIZE_WITH,
                                      SKIP,
                                      SKIP_DESERIALIZING,
                                      SKIP_SERIALIZING,
                                      SKIP_SERIALIZING_IF,
                                      TAG,
                                      TRANSPARENT,
                                      TRY_FROM,
                                      UNTAGGED,
                                      VARIANT_IDENTIFIER,
                                      WITH};
  std::set<std::string> texts;
  // The set folds equal spellings together, so two keywords sharing one text would leave fewer
  // than 35 entries and fail the size comparison.
  for (Symbol s : all) texts.insert(s.to_string());
  EXPECT_EQ(texts.size(), all.size());
  EXPECT_EQ(CRATE.to_string(), "crate");
  EXPECT_EQ(SKIP_SERIALIZING_IF.text(), "skip_serializing_if");
  // Checked at compile time: if Symbol stops satisfying MessageText, the build breaks rather than
  // this test.
  static_assert(MessageText<Symbol>);
}

TEST(SymbolTest, MatchesExactlyOneIdentifier) {
  struct Case {
    std::string path;
    bool matches;
  };
  // Only the bare identifier matches. The other rows each change one thing: a leading `::`, an
  // extra segment before or after, a raw prefix, letter case, arguments, or a longer or shorter
  // word.
  const Vec<Case> cases = {
      {"rename", true},      {"::rename", false}, {"a::rename", false}, {"rename::a", false},
      {"r#rename", false},   {"Rename", false},   {"rename<T>", false}, {"rename()", false},
      {"rename_all", false}, {"renam", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<TokenStream> tokens = lex(c.path, Span{});
    ASSERT_TRUE(tokens);
    Result<PathSyntax> path = parse_path(*tokens, PathStyle::Type);
    // Rows expected not to match must still parse, so that the refusal comes from matches() and
    // not from a syntax error.
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(symbol::RENAME.matches(*path), c.matches);
  }
  // `crate` is a reserved word in the parsed language, so it gets a check of its own that a
  // keyword token can match too.
  Result<TokenStream> kw = lex("crate", Span{});
  ASSERT_TRUE(kw);
  Result<PathSyntax> crate = parse_path(*kw, PathStyle::Mod);
  ASSERT_TRUE(crate);
  EXPECT_TRUE(symbol::CRATE.matches(*crate));
}

// ---------------------------------------------------------------------------
// Slots

// A key that prints as one identifier at a span of its own.
struct Key {
  uint32_t span;
};
// No test calls this by name. The slots obtain a key's tokens through it, which is how the id
// given to key_at comes back as the span of a stored token or a message.
void emit_tokens(TokenStream& out, const Key& key) {
  out.push(TokenTree::ident("k", Span{key.span}));
}
Key key_at(uint32_t span) {
  return Key{span};
}

// A flat copy of one error message. Equality covers the text and both span ids, so a correct text
// at the wrong key still fails.
struct Message {
  std::string text;
  uint32_t start, end;
  bool operator==(const Message&) const = default;
};

// No error gives an empty list. Messages stay in the order they were recorded, so comparing the
// result with a literal list checks the order as well.
Vec<Message> messages_of(const Optional<SpannedError>& error) {
  Vec<Message> out;
  if (error)
    for (const ErrorMessage& m : error->messages()) out.push_back({m.text, m.start.id, m.end.id});
  return out;
}

TEST(SlotTest, AttrKeepsTheFirstValueAndReportsLaterKeys) {
  with_ctxt([](Ctxt& cx) {
    auto slot = Attr<std::string>::none(cx, symbol::TAG);
    EXPECT_FALSE(slot.has_value());
    // A key without a value neither fills the slot nor counts as a first use: key 2 below is
    // accepted without a duplicate message.
    slot.set_opt(key_at(1), nullopt);
    EXPECT_FALSE(slot.has_value());
    slot.set(key_at(2), "first");
    slot.set(key_at(3), "second");
    slot.set_opt(key_at(4), std::string("third"));
    // On a filled slot this does nothing and reports nothing, unlike set and set_opt. That is why
    // only keys 3 and 4 appear in the messages.
    slot.set_if_none("silent");
    auto got = std::move(slot).get_with_tokens();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->second, "first");
    // Only the tokens of the key that supplied the value are kept, here the single identifier at
    // span 2.
    ASSERT_EQ(got->first.size(), 1u);
    EXPECT_EQ(got->first[0].span().id, 2u);
    EXPECT_EQ(messages_of(std::move(cx).check()),
              (Vec<Message>{{"duplicate korvo attribute `tag`", 3, 3},
                            {"duplicate korvo attribute `tag`", 4, 4}}));
  });
}

TEST(SlotTest, SetIfNoneFillsWithoutTokens) {
  with_ctxt([](Ctxt& cx) {
    auto slot = Attr<int>::none(cx, symbol::RENAME);
    slot.set_if_none(7);
    // The first default wins: 7 stays and 8 is dropped without a message.
    slot.set_if_none(8);
    auto got = std::move(slot).get_with_tokens();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->second, 7);
    // A default comes from no key, so there is a value but no tokens to point at.
    EXPECT_TRUE(got->first.empty());

    auto empty = Attr<int>::none(cx, symbol::RENAME);
    EXPECT_FALSE(std::move(empty).get_with_tokens());
    auto plain = Attr<int>::none(cx, symbol::RENAME);
    plain.set(key_at(5), 1);
    EXPECT_EQ(std::move(plain).get(), Optional<int>(1));
    EXPECT_FALSE(std::move(cx).check());
  });
}

TEST(SlotTest, BoolAttr) {
  with_ctxt([](Ctxt& cx) {
    auto unset = BoolAttr::none(cx, symbol::FLATTEN);
    EXPECT_FALSE(std::move(unset).get());
    auto flag = BoolAttr::none(cx, symbol::FLATTEN);
    flag.set_true(key_at(1));
    flag.set_true(key_at(2));
    // Converting to the general slot exposes the stored key tokens, which show that the first key
    // was kept and the second only reported.
    auto attr = std::move(flag).into_attr().get_with_tokens();
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->first[0].span().id, 1u);
    EXPECT_EQ(messages_of(std::move(cx).check()),
              (Vec<Message>{{"duplicate korvo attribute `flatten`", 2, 2}}));
  });
}

// Inserting reports nothing by itself; the judgement falls when the values are taken out. With
// keys 2, 3 and 4, at_most_one reports once at key 3, says nothing about key 4, and returns no
// value rather than the first. get() accepts repeats, so the three `rename` keys add no message.
TEST(SlotTest, VecAttrReportsOnceAtTheSecondKey) {
  with_ctxt([](Ctxt& cx) {
    auto none = VecAttr<int>::none(cx, symbol::BOUND);
    EXPECT_EQ(std::move(none).at_most_one(), nullopt);
    auto one = VecAttr<int>::none(cx, symbol::BOUND);
    one.insert(key_at(1), 10);
    EXPECT_EQ(std::move(one).at_most_one(), Optional<int>(10));
    auto three = VecAttr<int>::none(cx, symbol::BOUND);
    three.insert(key_at(2), 1);
    three.insert(key_at(3), 2);
    three.insert(key_at(4), 3);
    EXPECT_EQ(std::move(three).at_most_one(), nullopt);
    auto many = VecAttr<int>::none(cx, symbol::RENAME);
    many.insert(key_at(5), 1);
    many.insert(key_at(6), 2);
    many.insert(key_at(7), 3);
    EXPECT_EQ(std::move(many).get(), (Vec<int>{1, 2, 3}));
    EXPECT_EQ(messages_of(std::move(cx).check()),
              (Vec<Message>{{"duplicate korvo attribute `bound`", 3, 3}}));
  });
}

// ---------------------------------------------------------------------------
// Readers, driven through the walk over a real attribute

// Walks the first attribute of `source`, giving each key to `reader`; an
// error returned ends the walk and is recorded, as the record readers do.
template <class F>
void walk(const ParsedItem& parsed, const Ctxt& cx, F&& reader) {
  // front() requires an attribute to exist, so the source handed to walk must carry at least one.
  // A reader returning nullopt lets the walk go on to the next key.
  Optional<SpannedError> error = parse_nested_items(
      parsed.item.attrs.front(), [&](MetaItemCursor& meta) -> Status { return reader(meta); });
  // Recorded after whatever the reader already put into cx, so check() yields the reader's own
  // messages first.
  if (error) cx.parse_error(std::move(*error));
}

// Joins in the set's sorted order, not source order, which is why `'b+'a` is expected as `'a 'b`.
std::string lifetimes(const std::set<LifetimeSyntax>& set) {
  std::string out;
  for (const LifetimeSyntax& l : set) out += (out.empty() ? "" : " ") + l.to_string();
  return out;
}

TEST(ReaderTest, BorrowedLifetimes) {
  struct Case {
    std::string value;
    std::string set;
    Vec<Want> messages;
  };
  // Values carry their own quotes because they are pasted into the source unchanged. A trailing
  // `+` is accepted but a lone `+` is not. Each repeat gets its own message: `'a + 'b + 'a + 'a`
  // leaves two lifetimes and two messages, both placed on the whole literal.
  const Vec<Case> cases = {
      {"\"'a + 'b\"", "'a 'b", {}},
      {"\"'b+'a\"", "'a 'b", {}},
      {"\"'static\"", "'static", {}},
      {"\"'a +\"", "'a", {}},
      {"\"'a + 'a\"", "'a", {{"duplicate borrowed lifetime `'a`", {"\"'a + 'a\""}}}},
      {"\"'a + 'b + 'a + 'a\"",
       "'a 'b",
       {{"duplicate borrowed lifetime `'a`", {"\"'a + 'b + 'a + 'a\""}},
        {"duplicate borrowed lifetime `'a`", {"\"'a + 'b + 'a + 'a\""}}}},
      {"\"\"", "", {{"at least one lifetime must be borrowed", {"\"\""}}}},
      {"r\"  \"", "", {{"at least one lifetime must be borrowed", {"r\"  \""}}}},
      {"\"a\"", "", {{"failed to parse borrowed lifetimes: \"a\"", {"\"a\""}}}},
      {"\"'a 'b\"", "", {{"failed to parse borrowed lifetimes: \"'a 'b\"", {"\"'a 'b\""}}}},
      {"\"+\"", "", {{"failed to parse borrowed lifetimes: \"+\"", {"\"+\""}}}},
      {"\"'a'\"", "", {{"failed to parse borrowed lifetimes: \"'a'\"", {"\"'a'\""}}}},
      // Duplicates seen before the failure stay recorded.
      {"\"'a + 'a + x\"",
       "",
       {{"duplicate borrowed lifetime `'a`", {"\"'a + 'a + x\""}},
        {"failed to parse borrowed lifetimes: \"'a + 'a + x\"", {"\"'a + 'a + x\""}}}},
      {"\"'a\"s",
       "",
       {{"unexpected suffix `s` on string literal", {"\"'a\"s"}},
        {"failed to parse borrowed lifetimes: \"'a\"", {"\"'a\"s"}}}},
      // Not a string: no set, and no empty-set message either.
      {"5", "", {{"expected korvo borrow attribute to be a string: `borrow = \"...\"`", {"5"}}}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_source("#[korvo(borrow = " + c.value + ")] struct S;");
    ASSERT_TRUE(parsed);
    // Stays empty if the reader returns an error. The assertion after the walk thus requires bad
    // values to be recorded in cx and answered with an empty set, so that the walk can continue.
    Optional<std::set<LifetimeSyntax>> got;
    Optional<SpannedError> error = with_ctxt([&](Ctxt& cx) {
      walk(*parsed, cx, [&](MetaItemCursor& meta) -> Status {
        auto set = parse_lit_into_lifetimes(cx, meta);
        if (!set) return std::move(set).error();
        got = std::move(*set);
        return nullopt;
      });
      return std::move(cx).check();
    });
    ASSERT_TRUE(got) << c.value;
    EXPECT_EQ(lifetimes(*got), c.set) << c.value;
    expect_messages(*parsed, error, c.messages);
  }
}

// Keeps source order, so the expected text also checks the order of the deserialize names.
std::string texts(const Vec<StringLiteralSyntax>& lits) {
  std::string out;
  for (const StringLiteralSyntax& l : lits) out += (out.empty() ? "" : " ") + string_value(l);
  return out;
}

TEST(ReaderTest, MultipleRenames) {
  struct Case {
    std::string attr;
    Optional<std::string> ser;
    std::string de;
    Vec<Want> messages;
  };
  // A plain `rename = "a"` supplies both sides. The sides then differ on repeats: two serialize
  // names cancel each other and leave none, while deserialize names accumulate. A bad value on one
  // side does not stop the other, so `serialize = 1` still leaves `c` for deserialize.
  const Vec<Case> cases = {
      {"rename = \"a\"", "a", "a", {}},
      {"rename(serialize = \"a\")", "a", "", {}},
      // Every deserialize value, in order, none a duplicate.
      {"rename(deserialize = \"a\", deserialize = \"b\")", nullopt, "a b", {}},
      {"rename(serialize = \"a\", deserialize = \"c\", serialize = \"b\",)",
       nullopt,
       "c",
       {{"duplicate korvo attribute `rename`", {"serialize", 2}}}},
      {"rename(serialize = 1, deserialize = \"c\")",
       nullopt,
       "c",
       {{"expected korvo rename attribute to be a string: `serialize = \"...\"`", {"1"}}}},
      {"rename = 1",
       nullopt,
       "",
       {{"expected korvo rename attribute to be a string: `rename = \"...\"`", {"1"}}}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_source("#[korvo(" + c.attr + ")] struct S;");
    ASSERT_TRUE(parsed);
    // The expectations inside the callback run only if the reader succeeds. Without this flag, a
    // reader that returned early or was not called could skip them unnoticed.
    bool read = false;
    Optional<SpannedError> error = with_ctxt([&](Ctxt& cx) {
      walk(*parsed, cx, [&](MetaItemCursor& meta) -> Status {
        auto names = get_multiple_renames(cx, meta);
        if (!names) return std::move(names).error();
        read = true;
        EXPECT_EQ(names->first ? Optional(string_value(*names->first)) : nullopt, c.ser) << c.attr;
        EXPECT_EQ(texts(names->second), c.de) << c.attr;
        return nullopt;
      });
      return std::move(cx).check();
    });
    EXPECT_TRUE(read) << c.attr;
    expect_messages(*parsed, error, c.messages);
  }
}

// The pair reader with the predicate reader: the side each value lands on,
// and the tokens the key leaves for a duplicate.
TEST(ReaderTest, SidesOfWherePredicates) {
  auto parsed = parse_source(
      "#[korvo(bound(serialize = \"T: A\", deserialize = \"\", serialize = \"x y\"), "
      "bound = \"U: B, V: C\")] struct S;");
  ASSERT_TRUE(parsed);
  // One entry per `bound` key. An absent side is nullopt, while a side given as an empty string is
  // present with size 0.
  Vec<std::pair<Optional<size_t>, Optional<size_t>>> sizes;
  Optional<SpannedError> error = with_ctxt([&](Ctxt& cx) {
    walk(*parsed, cx, [&](MetaItemCursor& meta) -> Status {
      auto sides = get_where_predicates(cx, meta);
      if (!sides) return std::move(sides).error();
      auto size = [](const auto& p) { return p ? Optional(p->size()) : nullopt; };
      sizes.emplace_back(size(sides->first), size(sides->second));
      // back() needs a non-empty list, and the first `bound` has an empty deserialize side, so
      // only the second one reaches this check.
      if (sides->second && !sides->second->empty()) {
        EXPECT_EQ(normalized(tokens_of(sides->second->back())), normalized("V: C"));
      }
      return nullopt;
    });
    return std::move(cx).check();
  });
  ASSERT_EQ(sizes.size(), 2u);
  // `x y` fails to parse but still counts as a second serialize key, so that side is a duplicate
  // and yields nothing, not even `T: A`. The empty deserialize string yields zero predicates.
  EXPECT_EQ(sizes[0], (std::pair<Optional<size_t>, Optional<size_t>>(nullopt, 0)));
  // The plain form gives both sides the same two predicates. Using `bound` twice in the attribute
  // adds no message here, because duplicates are judged within a single get_where_predicates call.
  EXPECT_EQ(sizes[1], (std::pair<Optional<size_t>, Optional<size_t>>(2, 2)));
  // The unparsable value is reported before the duplicate of its side.
  expect_messages(*parsed, error,
                  {{"*", {"\"x y\""}}, {"duplicate korvo attribute `bound`", {"serialize", 2}}});
}

// ---------------------------------------------------------------------------
// Values from macro fragments arrive inside invisible groups.

// The stream with the identifier `name` replaced by a None group
// holding `inner`, spanned like `inner`'s first token.
TokenStream substitute(const TokenStream& in, std::string_view name, const TokenStream& inner) {
  TokenStream out;
  for (const TokenTree& t : in) {
    if (t.is_ident(name)) {
      out.push(TokenTree::group(Delimiter::None, inner, inner.first_span()));
    } else if (t.is_group()) {
      TokenTree g = TokenTree::group(t.delimiter(), substitute(t.stream(), name, inner), t.span());
      out.push(std::move(g));
    } else {
      out.push(t);
    }
  }
  return out;
}

TEST(ReaderTest, ValuesInsideInvisibleGroups) {
  struct Case {
    std::string fragment;
    std::string name;
    Vec<Want> messages;
  };
  const Vec<Case> cases = {
      {"\"a\"", "a", {}},
      {"r#\"b\"#", "b", {}},
      {"5", "S", {{"expected korvo rename attribute to be a string: `rename = \"...\"`", {"5"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    ParsedItem parsed;
    // The fragment's text is appended after the item so that its tokens have positions in the same
    // source, letting a message about `5` be located there.
    parsed.source = "#[korvo(rename = FRAGMENT)] struct S; " + c.fragment;
    Result<TokenStream> all = lex(parsed.source, parsed.map);
    ASSERT_TRUE(all);
    TokenStream item, fragment;
    // The last token becomes the fragment and the rest the item, so a fragment in the table must
    // lex to exactly one token, as `r#"b"#` does.
    for (size_t i = 0; i < all->size(); ++i)
      (i + 1 < all->size() ? item : fragment).push((*all)[i]);
    TokenStream once = substitute(item, "FRAGMENT", fragment);
    // Wrapped twice, as a fragment handed on through a second macro.
    TokenStream wrapped;
    wrapped.push(TokenTree::group(Delimiter::None, fragment, fragment.first_span()));
    TokenStream twice = substitute(item, "FRAGMENT", wrapped);
    for (const TokenStream* stream : {&once, &twice}) {
      Result<ItemSyntax> syntax = parse_item(*stream);
      ASSERT_TRUE(syntax) << syntax.error().text();
      // Only the item changes between the two streams. Source and map stay, so the same expected
      // name and messages serve for one and two levels of wrapping.
      parsed.item = std::move(*syntax);
      Optional<std::string> ser;
      Optional<SpannedError> error = with_ctxt([&](Ctxt& cx) {
        // Runs the full container reader rather than a single reader function. For `5` the bad
        // rename is recorded and the name falls back to the struct's own, `S`.
        Container record = Container::from_ast(cx, parsed.item);
        ser = record.name().serialize_name().value;
        return std::move(cx).check();
      });
      EXPECT_EQ(ser, c.name);
      expect_messages(parsed, error, c.messages);
    }
  }
}

TEST(ReaderTest, KeyText) {
  for (std::string_view text : {"crate::x", "::a", "a::b::c", "r#type"}) {
    Result<TokenStream> tokens = lex(text, Span{});
    ASSERT_TRUE(tokens);
    Result<PathSyntax> path = parse_path(*tokens, PathStyle::Mod);
    ASSERT_TRUE(path) << text;
    // The text must come back exactly as spelled, including a leading `::` and the `r#` prefix.
    EXPECT_EQ(key_text(*path), text);
  }
}

TEST(ValueTypeTest, RenameAllRulesOr) {
  RenameAllRules a{RenameRule::None, RenameRule::SnakeCase};
  RenameAllRules b{RenameRule::KebabCase, RenameRule::KebabCase};
  // Each side is decided separately: the first is None in a, so b's KebabCase fills it, while the
  // second keeps a's SnakeCase and ignores b's rule.
  EXPECT_EQ(a.or_(b), (RenameAllRules{RenameRule::KebabCase, RenameRule::SnakeCase}));
  EXPECT_EQ(RenameAllRules{}.or_(RenameAllRules{}), RenameAllRules{});
}

}  // namespace
}  // namespace korvo::internals::attr
