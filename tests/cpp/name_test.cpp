/*
 * Pins down how a name is read, compared and printed, and how separate serialize and deserialize
 * names are put together with their aliases. The NameTest cases take a Name from an identifier or
 * a string literal and emit it again as a string literal. The MultiNameTest cases start from a
 * source name plus optional overrides, passed directly or through slot objects that get()
 * consumes. Equality ignores spans, so span ids are checked separately to show which occurrence of
 * a text was kept.
 */
#include "src/internals/name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/internal_error.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/internals/ctxt.h"

namespace korvo::internals {
namespace {

// Names go into messages through their display text.
static_assert(MessageText<Name>);

// Stand-ins for the attribute slots: `get` consumes and gives the values.
struct OneName {
  Optional<Name> value;
  // Callable on an rvalue only, as the value is moved out; the tests pass temporaries.
  Optional<Name> get() && { return std::move(value); }
};
struct ManyNames {
  Vec<Name> values;
  Vec<Name> get() && { return std::move(values); }
};

// Flattens the aliases in set order into text and span id pairs. Comparing the sets themselves
// would miss a wrong span, because two names with the same text are equal wherever they stand.
Vec<std::pair<std::string, uint32_t>> listed(const std::set<Name>& names) {
  Vec<std::pair<std::string, uint32_t>> out;
  for (const Name& n : names) out.emplace_back(n.value, n.span.id);
  return out;
}

TEST(NameTest, ComparesByTextBytesOnly) {
  EXPECT_EQ((Name{"a", Span{1}}), (Name{"a", Span{2}}));
  EXPECT_NE((Name{"a", Span{1}}), (Name{"b", Span{1}}));
  // The spans run against the texts here: "B" (0x42) sorts before "a" (0x61) although its span id
  // 9 is the larger, so the span is no tie-breaker and case is not folded.
  EXPECT_LT((Name{"B", Span{9}}), (Name{"a", Span{1}}));
  EXPECT_LT((Name{"a", Span{9}}), (Name{"ab", Span{1}}));
  // Byte order: a UTF-8 lead byte sorts after every ASCII byte.
  EXPECT_LT((Name{"z", Span{}}), (Name{"é", Span{}}));
  EXPECT_EQ((Name{"x", Span{3}}).to_string(), "x");
}

TEST(NameTest, PrintsAsStringLiteralAtItsSpan) {
  struct Case {
    std::string value;
    std::string literal;
  };
  // An empty name still has to give one token, `""`. Quotes, backslashes and newlines come out
  // escaped, while the non-ASCII letter stays as it is.
  for (const Case& c : Vec<Case>{{"match", "\"match\""},
                                 {"", "\"\""},
                                 {"a\"b\\c\n", "\"a\\\"b\\\\c\\n\""},
                                 {"ärger", "\"ärger\""}}) {
    TokenStream out;
    emit_tokens(out, Name{c.value, Span{4}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].is_literal());
    EXPECT_EQ(out[0].text(), c.literal);
    EXPECT_EQ(out[0].span().id, 4u);
  }
}

// unraw drops the raw mark but keeps text and span, so `r#match` ends up as the string "match" and
// messages still point at the identifier in the source.
TEST(NameTest, RawIdentifierGivesItsBareText) {
  TokenTree raw = TokenTree::ident("match", Span{6}, /*raw=*/true);
  TokenTree bare = unraw(raw);
  EXPECT_TRUE(bare.is_ident("match"));
  EXPECT_FALSE(bare.raw());
  EXPECT_EQ(bare.span().id, 6u);

  TokenTree plain = unraw(TokenTree::ident("plain", Span{2}));
  EXPECT_TRUE(plain.is_ident("plain"));
  EXPECT_EQ(plain.span().id, 2u);

  Name name = Name::from(bare);
  EXPECT_EQ(name.value, "match");
  EXPECT_EQ(name.span.id, 6u);
  TokenStream out;
  emit_tokens(out, name);
  EXPECT_EQ(out.to_string(), "\"match\"");
  EXPECT_EQ(out[0].span().id, 6u);
}

TEST(NameTest, SyntaxIdentifierGivesItsBareText) {
  // As a field name read from `$name:ident` inside an invisible group.
  SyntaxToken field = SyntaxToken::ident("type", Span{7}, /*raw=*/true);
  // The mark records an opening invisible group before the token. unraw must drop it along with
  // the raw flag, since the bare token stands alone without the rest of that group.
  field.marks.push_back(NoneMark{NoneMark::Kind::Open, false});
  SyntaxToken bare = unraw(field);
  EXPECT_TRUE(bare.is_keyword("type"));
  EXPECT_EQ(bare.span().id, 7u);
  EXPECT_TRUE(bare.marks.empty());

  Name name = Name::from(bare);
  EXPECT_EQ(name.value, "type");
  EXPECT_EQ(name.span.id, 7u);
}

TEST(NameTest, StringLiteralGivesItsValue) {
  struct Case {
    std::string literal;
    std::string value;
  };
  for (const Case& c : Vec<Case>{{"\"b\"", "b"},
                                 {"\"a\\\"b\\n\\u{e9}\"", "a\"b\né"},
                                 {"r#\"x\\n\"#", "x\\n"},
                                 {"\"s\"suffix", "s"}}) {
    Name name = Name::from(StringLiteralSyntax{SyntaxToken::literal(c.literal, Span{5})});
    EXPECT_EQ(name.value, c.value) << c.literal;
    EXPECT_EQ(name.span.id, 5u);
  }
}

// Handing over the wrong kind of token is a mistake of the calling code, so it throws instead of
// being recorded as a message for the user.
TEST(NameTest, NonIdentifierIsInternalError) {
  EXPECT_THROW(Name::from(TokenTree::literal("\"a\"", Span{1})), InternalError);
  EXPECT_THROW(unraw(TokenTree::punct(',')), InternalError);
}

TEST(MultiNameTest, SourceNameStandsInForBothSides) {
  Name source{"field", Span{3}};
  MultiName name = MultiName::from_attrs(source, nullopt, nullopt, {});
  EXPECT_EQ(name.serialize_name().value, "field");
  EXPECT_EQ(name.serialize_name().span.id, 3u);
  EXPECT_EQ(name.deserialize_name().value, "field");
  EXPECT_EQ(name.deserialize_name().span.id, 3u);
  EXPECT_FALSE(name.serialize_given());
  EXPECT_FALSE(name.deserialize_given());
  EXPECT_TRUE(name.deserialize_aliases().empty());

  // What a rename rule does: new texts at the old spans, then the final
  // deserialize name joins the aliases.
  name.set_serialize_value("Field");
  name.set_deserialize_value("FIELD");
  // The alias is taken after the new value is set; inserted earlier, it would hold "field" instead
  // of "FIELD".
  name.insert_alias(name.deserialize_name());
  EXPECT_EQ(name.serialize_name().value, "Field");
  EXPECT_EQ(name.serialize_name().span.id, 3u);
  EXPECT_EQ(name.deserialize_name().span.id, 3u);
  EXPECT_EQ(listed(name.deserialize_aliases()),
            (Vec<std::pair<std::string, uint32_t>>{{"FIELD", 3}}));
  // An equal text is already in the set, so this insert changes nothing and span 3 stays, not 8.
  name.insert_alias(Name{"FIELD", Span{8}});
  EXPECT_EQ(listed(name.deserialize_aliases()),
            (Vec<std::pair<std::string, uint32_t>>{{"FIELD", 3}}));
}

TEST(MultiNameTest, GivenNamesKeepTheirSpans) {
  // Each side falls back by itself: the serialize name is "out" at span 2, while the deserialize
  // name remains the source name "f" at span 1 and counts as not given.
  MultiName ser_only = MultiName::from_attrs(Name{"f", Span{1}}, Name{"out", Span{2}}, nullopt);
  EXPECT_TRUE(ser_only.serialize_given());
  EXPECT_FALSE(ser_only.deserialize_given());
  EXPECT_EQ(ser_only.serialize_name().value, "out");
  EXPECT_EQ(ser_only.serialize_name().span.id, 2u);
  EXPECT_EQ(ser_only.deserialize_name().value, "f");
  EXPECT_EQ(ser_only.deserialize_name().span.id, 1u);

  // The deserialize name is also in the alias list passed in, and it must be listed exactly once.
  MultiName both = MultiName::from_attrs(Name{"f", Span{1}}, Name{"out", Span{2}},
                                         Name{"in", Span{5}}, {Name{"in", Span{5}}});
  EXPECT_TRUE(both.deserialize_given());
  EXPECT_EQ(both.deserialize_name().value, "in");
  EXPECT_EQ(both.deserialize_name().span.id, 5u);
  EXPECT_EQ(listed(both.deserialize_aliases()), (Vec<std::pair<std::string, uint32_t>>{{"in", 5}}));
}

TEST(MultiNameTest, AliasesAreOrderedAndFirstOfATextWins) {
  MultiName twice = MultiName::from_attrs(Name{"f", Span{1}}, nullopt, nullopt,
                                          {Name{"b", Span{10}}, Name{"b", Span{11}}});
  EXPECT_EQ(listed(twice.deserialize_aliases()),
            (Vec<std::pair<std::string, uint32_t>>{{"b", 10}}));

  // Aliases come out in byte order, not in the order given: B (0x42), a (0x61), b (0x62).
  MultiName three =
      MultiName::from_attrs(Name{"f", Span{1}}, nullopt, nullopt,
                            {Name{"b", Span{10}}, Name{"B", Span{11}}, Name{"a", Span{12}}});
  EXPECT_EQ(listed(three.deserialize_aliases()),
            (Vec<std::pair<std::string, uint32_t>>{{"B", 11}, {"a", 12}, {"b", 10}}));
}

TEST(MultiNameTest, FromSlots) {
  // A container passes no alias slot: never any alias.
  MultiName container =
      MultiName::from_attrs(Name{"Item", Span{1}}, OneName{Name{"x", Span{2}}}, OneName{nullopt});
  EXPECT_EQ(container.serialize_name().value, "x");
  EXPECT_TRUE(container.serialize_given());
  EXPECT_EQ(container.deserialize_name().value, "Item");
  EXPECT_FALSE(container.deserialize_given());
  EXPECT_TRUE(container.deserialize_aliases().empty());

  // The slot yields d at 4, c at 5 and d at 6. The second d is dropped and the rest sorted,
  // leaving c at 5 and d at 4. The serialize side has no override, so it keeps "0" with its
  // default span, which counts as the call site.
  MultiName field = MultiName::from_attrs(
      Name{"0", Span{}}, OneName{nullopt}, OneName{Name{"d", Span{4}}},
      ManyNames{{Name{"d", Span{4}}, Name{"c", Span{5}}, Name{"d", Span{6}}}});
  EXPECT_EQ(field.serialize_name().value, "0");
  EXPECT_TRUE(field.serialize_name().span.is_call_site());
  EXPECT_EQ(field.deserialize_name().value, "d");
  EXPECT_EQ(listed(field.deserialize_aliases()),
            (Vec<std::pair<std::string, uint32_t>>{{"c", 5}, {"d", 4}}));
}

}  // namespace
}  // namespace korvo::internals
