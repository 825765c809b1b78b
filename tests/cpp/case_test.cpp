/*
 * Checks how names are respelled under nine rename rules. Two tables pair an input with its
 * expected spelling per rule, and a double loop runs each rule over each row: one table for
 * variant names, written in PascalCase by convention, and one for field names, written in
 * snake_case. The remaining tests cover malformed bytes, reading a rule from its text and the
 * error for unknown text, falling back from one rule to another, and the upper-case test for
 * single code points.
 */
#include "src/internals/case.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vec.h"

namespace korvo::internals {
namespace {

// Rules in the column order of the tables below.
constexpr RenameRule kRules[] = {
    RenameRule::None,
    RenameRule::LowerCase,
    RenameRule::UpperCase,
    RenameRule::PascalCase,
    RenameRule::CamelCase,
    RenameRule::SnakeCase,
    RenameRule::ScreamingSnakeCase,
    RenameRule::KebabCase,
    RenameRule::ScreamingKebabCase,
};

// The results are matched to kRules by index alone, so a row needs nine entries in that order. A
// new rule needs a new column in both tables.
struct Row {
  std::string input;
  // none, lowercase, UPPERCASE, PascalCase, camelCase, snake_case,
  // SCREAMING_SNAKE_CASE, kebab-case, SCREAMING-KEBAB-CASE
  Vec<std::string> results;
};

// The snake form puts an underscore before an upper-case character unless it comes first, then
// lowers ASCII letters. So "IOError" becomes "i_o_error", one break per capital, while the digit
// in "V2Beta" makes no break and gives "v2_beta". In "_Private" the P is not first, so it adds its
// own underscore to the one present. The kebab forms are the snake forms with dashes. PascalCase
// leaves a variant as it is, and camelCase lowers just the first character, giving "iOError".
TEST(RenameRuleTest, ApplyToVariant) {
  const Vec<Row> rows = {
      {"Outcome",
       {"Outcome", "outcome", "OUTCOME", "Outcome", "outcome", "outcome", "OUTCOME", "outcome",
        "OUTCOME"}},
      {"VeryTasty",
       {"VeryTasty", "verytasty", "VERYTASTY", "VeryTasty", "veryTasty", "very_tasty", "VERY_TASTY",
        "very-tasty", "VERY-TASTY"}},
      {"A", {"A", "a", "A", "A", "a", "a", "A", "a", "A"}},
      {"IOError",
       {"IOError", "ioerror", "IOERROR", "IOError", "iOError", "i_o_error", "I_O_ERROR",
        "i-o-error", "I-O-ERROR"}},
      {"V2Beta",
       {"V2Beta", "v2beta", "V2BETA", "V2Beta", "v2Beta", "v2_beta", "V2_BETA", "v2-beta",
        "V2-BETA"}},
      // Underscores already there are copied, never merged.
      {"Foo_Bar",
       {"Foo_Bar", "foo_bar", "FOO_BAR", "Foo_Bar", "foo_Bar", "foo__bar", "FOO__BAR", "foo--bar",
        "FOO--BAR"}},
      {"_Private",
       {"_Private", "_private", "_PRIVATE", "_Private", "_Private", "__private", "__PRIVATE",
        "--private", "--PRIVATE"}},
      {"Trailing_",
       {"Trailing_", "trailing_", "TRAILING_", "Trailing_", "trailing_", "trailing_", "TRAILING_",
        "trailing-", "TRAILING-"}},
      {"already_snake",
       {"already_snake", "already_snake", "ALREADY_SNAKE", "already_snake", "already_snake",
        "already_snake", "ALREADY_SNAKE", "already-snake", "ALREADY-SNAKE"}},
      // Non-ASCII letters keep their case; an upper-case one still gets its
      // underscore, except as the first character.
      {"Émile", {"Émile", "Émile", "ÉMILE", "Émile", "Émile", "Émile", "ÉMILE", "Émile", "ÉMILE"}},
      {"AÉ", {"AÉ", "aÉ", "AÉ", "AÉ", "aÉ", "a_É", "A_É", "a-É", "A-É"}},
      {"AΣb", {"AΣb", "aΣb", "AΣB", "AΣb", "aΣb", "a_Σb", "A_ΣB", "a-Σb", "A-ΣB"}},
      // Upper-case by property without being a cased letter of its own.
      {"XⒶ", {"XⒶ", "xⒶ", "XⒶ", "XⒶ", "xⒶ", "x_Ⓐ", "X_Ⓐ", "x-Ⓐ", "X-Ⓐ"}},
      {"Xé", {"Xé", "xé", "Xé", "Xé", "xé", "xé", "Xé", "xé", "Xé"}},
      {"", {"", "", "", "", "", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    for (size_t i = 0; i < std::size(kRules); ++i) {
      // EXPECT keeps the loop going after a mismatch, so one run shows each wrong cell of the
      // table.
      EXPECT_EQ(kRules[i].apply_to_variant(row.input), row.results[i])
          << "variant " << row.input << ", rule column " << i;
    }
  }
}

// PascalCase drops the underscores and raises the letter after each, so "foo__bar_" becomes
// "FooBar"; camelCase then lowers the first letter. For "__" nothing remains, and camelCase has to
// cope with having no first letter. Snake case leaves "fooBar" unsplit, because a field is taken
// to be in snake case already. Raising is ASCII only: "x_ä" gives "Xä".
TEST(RenameRuleTest, ApplyToField) {
  const Vec<Row> rows = {
      {"outcome",
       {"outcome", "outcome", "OUTCOME", "Outcome", "outcome", "outcome", "OUTCOME", "outcome",
        "OUTCOME"}},
      {"very_tasty",
       {"very_tasty", "very_tasty", "VERY_TASTY", "VeryTasty", "veryTasty", "very_tasty",
        "VERY_TASTY", "very-tasty", "VERY-TASTY"}},
      {"a", {"a", "a", "A", "A", "a", "a", "A", "a", "A"}},
      {"field_2",
       {"field_2", "field_2", "FIELD_2", "Field2", "field2", "field_2", "FIELD_2", "field-2",
        "FIELD-2"}},
      {"foo__bar_",
       {"foo__bar_", "foo__bar_", "FOO__BAR_", "FooBar", "fooBar", "foo__bar_", "FOO__BAR_",
        "foo--bar-", "FOO--BAR-"}},
      {"_leading",
       {"_leading", "_leading", "_LEADING", "Leading", "leading", "_leading", "_LEADING",
        "-leading", "-LEADING"}},
      {"__", {"__", "__", "__", "", "", "__", "__", "--", "--"}},
      // Already cased input: lowercase does not lower a field name.
      {"fooBar",
       {"fooBar", "fooBar", "FOOBAR", "FooBar", "fooBar", "fooBar", "FOOBAR", "fooBar", "FOOBAR"}},
      {"ärger", {"ärger", "ärger", "äRGER", "ärger", "ärger", "ärger", "äRGER", "ärger", "äRGER"}},
      {"x_ä", {"x_ä", "x_ä", "X_ä", "Xä", "xä", "x_ä", "X_ä", "x-ä", "X-ä"}},
      // Positional fields.
      {"0", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}},
      {"12", {"12", "12", "12", "12", "12", "12", "12", "12", "12"}},
      {"", {"", "", "", "", "", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    for (size_t i = 0; i < std::size(kRules); ++i) {
      EXPECT_EQ(kRules[i].apply_to_field(row.input), row.results[i])
          << "field " << row.input << ", rule column " << i;
    }
  }
}

// Bytes that are not valid UTF-8 pass through unchanged, and the characters around them are still
// converted: the B after \xFF gets its underscore. The literals are split because a hex escape
// would otherwise take the following B as another digit.
TEST(RenameRuleTest, MalformedUtf8ConvertsWithoutLoss) {
  EXPECT_EQ(RenameRule(RenameRule::SnakeCase)
                .apply_to_variant("A\xFF"
                                  "B"),
            "a\xFF_b");
  // A lead byte with nothing after it must be copied without reading beyond the end.
  EXPECT_EQ(RenameRule(RenameRule::SnakeCase).apply_to_variant("A\xC3"), "a\xC3");
  // The first two bytes are É, which gets no dash as the first character; the third begins a
  // sequence that never finishes.
  EXPECT_EQ(RenameRule(RenameRule::KebabCase).apply_to_variant("\xC3\x89\xE2"), "\xC3\x89\xE2");
  // The bad byte takes the place of the letter to be raised. It is kept, and the next underscore
  // still raises its b.
  EXPECT_EQ(RenameRule(RenameRule::PascalCase).apply_to_field("a_\xFF_b"),
            "A\xFF"
            "B");
}

TEST(RenameRuleTest, FromStrMatchesWordsExactly) {
  for (const RenameRuleWord& entry : RENAME_RULES) {
    RenameRuleResult result = RenameRule::from_str(entry.word);
    // ASSERT ends the test here, before value() is asked of a failed result.
    ASSERT_TRUE(result.ok()) << entry.word;
    EXPECT_EQ(result.value(), entry.rule) << entry.word;
  }
  // The loop compares the table with itself, so it would still pass if a word were paired with the
  // wrong rule. These two lines fix pairs independently.
  EXPECT_EQ(RenameRule::from_str("kebab-case").value(), RenameRule::KebabCase);
  EXPECT_EQ(RenameRule::from_str("SCREAMING_SNAKE_CASE").value(), RenameRule::ScreamingSnakeCase);

  // Near misses in separator, case or surrounding spaces are refused. So is "none": that rule
  // exists but has no word.
  for (const char* text : {"snake-case", "Lowercase", "camelcase", "none", "", " lowercase",
                           "lowercase ", "SCREAMING-SNAKE-CASE"}) {
    RenameRuleResult result = RenameRule::from_str(text);
    ASSERT_FALSE(result.ok()) << text;
    // The error keeps the text exactly as given, spaces included, for the message to quote.
    EXPECT_EQ(result.error().unknown, text);
  }
}

TEST(RenameRuleTest, ParseErrorMessage) {
  EXPECT_EQ(RenameRule::from_str("Camel").error().to_string(),
            "unknown rename rule `rename_all = \"Camel\"`, expected one of \"lowercase\", "
            "\"UPPERCASE\", \"PascalCase\", \"camelCase\", \"snake_case\", "
            "\"SCREAMING_SNAKE_CASE\", \"kebab-case\", \"SCREAMING-KEBAB-CASE\"");

  // Starts with the backtick that closes the quoted attribute, so each expectation below supplies
  // just the escaped text.
  const std::string tail =
      "`, expected one of \"lowercase\", \"UPPERCASE\", \"PascalCase\", \"camelCase\", "
      "\"snake_case\", \"SCREAMING_SNAKE_CASE\", \"kebab-case\", \"SCREAMING-KEBAB-CASE\"";
  // The unknown text is quoted as a string literal.
  EXPECT_EQ(ParseError{"a\"b\\c"}.to_string(),
            "unknown rename rule `rename_all = \"a\\\"b\\\\c\"" + tail);
  EXPECT_EQ(ParseError{"x\ny\t"}.to_string(),
            "unknown rename rule `rename_all = \"x\\ny\\t\"" + tail);
  EXPECT_EQ(ParseError{""}.to_string(), "unknown rename rule `rename_all = \"\"" + tail);
  // Rust's `{:?}`: printable non-ASCII stays, invisible and combining
  // characters are written as code points.
  EXPECT_EQ(ParseError{"é\u200B\u0301"}.to_string(),
            "unknown rename rule `rename_all = \"é\\u{200b}\\u{301}\"" + tail);
}

// A rule other than None wins over the argument; None yields to it. A default-constructed rule is
// None, so an unset rule takes the fallback.
TEST(RenameRuleTest, Or) {
  EXPECT_EQ(RenameRule(RenameRule::None).or_(RenameRule::KebabCase), RenameRule::KebabCase);
  EXPECT_EQ(RenameRule(RenameRule::SnakeCase).or_(RenameRule::KebabCase), RenameRule::SnakeCase);
  EXPECT_EQ(RenameRule(RenameRule::None).or_(RenameRule::None), RenameRule::None);
  EXPECT_EQ(RenameRule().kind(), RenameRule::None);
}

TEST(RenameRuleTest, UppercaseProperty) {
  struct Case {
    char32_t c;
    bool upper;
  };
  // '@' and '[' are the neighbours of A to Z and catch a range that is off by one, as 0x1F18A does
  // after 0x1F189. The last value lies beyond Unicode and must simply give false.
  for (const Case& test : Vec<Case>{
           {U'A', true},  {U'Z', true},    {U'a', false},    {U'@', false},     {U'[', false},
           {U'1', false}, {0, false},      {U'É', true},     {U'é', false},     {U'ß', false},
           {U'ẞ', true},  {U'Σ', true},    {U'σ', false},    {U'Ⓐ', true},      {U'ⓐ', false},
           {U'Ⅻ', true},  {0x1F189, true}, {0x1F18A, false}, {0x10FFFF, false}, {0xFFFFFFFF, false},
       }) {
    // The cast prints the code point as a hex number, the form used in the table.
    EXPECT_EQ(is_uppercase(test.c), test.upper) << std::hex << static_cast<uint32_t>(test.c);
  }
}

}  // namespace
}  // namespace korvo::internals
