/*
 * Runs tables of literal texts through analyze_literal and compares the kind, the value and the
 * suffix it reports, then lists texts it must refuse. A randomized test closes the loop: texts
 * produced by the literal writers are analyzed again and must give back the string or bytes they
 * came from. The remaining tests pin the escaping of debug_str and the character and UTF-8
 * functions next to it. Failure messages also use debug_str where the input may hold control bytes
 * or invalid UTF-8.
 */
#include "platform/literal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/unicode.h"
#include "platform/vec.h"

namespace korvo {
namespace {

using namespace std::literals;

// Turns the kind into text so that a mismatch prints two readable names through EXPECT_STREQ. The
// switch has no default, and a value outside the listed enumerators falls through to "?".
const char* kind_name(LiteralKind k) {
  switch (k) {
    case LiteralKind::Str:
      return "Str";
    case LiteralKind::RawStr:
      return "RawStr";
    case LiteralKind::ByteStr:
      return "ByteStr";
    case LiteralKind::RawByteStr:
      return "RawByteStr";
    case LiteralKind::CStr:
      return "CStr";
    case LiteralKind::RawCStr:
      return "RawCStr";
    case LiteralKind::Char:
      return "Char";
    case LiteralKind::Byte:
      return "Byte";
    case LiteralKind::Integer:
      return "Integer";
    case LiteralKind::Float:
      return "Float";
  }
  return "?";
}

// `value` is the content after escapes are resolved for quoted forms, while numbers keep their
// spelling, underscores and radix prefix included. The suffix is split off and never appears in
// `value`.
TEST(AnalyzeLiteral, KindsValuesAndSuffixes) {
  struct Case {
    std::string_view text;
    LiteralKind kind;
    std::string_view value;
    std::string_view suffix;
  };
  // The `sv` ending matters where a text holds a NUL: a view built from a plain `const char*`
  // stops at the first NUL, so "a\xff\0" would be compared without its last byte. The number rows
  // fix where a suffix starts. In `0x1f32` every character after the prefix is a hex digit, so
  // there is no suffix, but decimal `1f32` splits into `1` and `f32`. In `2.0_f64` the underscore
  // stays with the value.
  const Case cases[] = {
      {R"("abc")", LiteralKind::Str, "abc", ""},
      {R"("a\"b\\c\n\t\r\0'\'")", LiteralKind::Str, "a\"b\\c\n\t\r\0''"sv, ""},
      {R"("\x41\x7f\u{e9}\u{1F980}\u{1_0}")", LiteralKind::Str, "A\x7f\u00e9\U0001F980\x10", ""},
      {"\"\u00e9\U0001F980\"", LiteralKind::Str, "\u00e9\U0001F980", ""},
      {"\"line\\\n   \t next\"", LiteralKind::Str, "linenext", ""},
      {"\"line\\\r\n  next\"", LiteralKind::Str, "linenext", ""},
      {"\"a\r\nb\"", LiteralKind::Str, "a\nb", ""},
      {"\"two\nlines\"", LiteralKind::Str, "two\nlines", ""},
      {R"("x"suffix)", LiteralKind::Str, "x", "suffix"},
      {R"(""_)", LiteralKind::Str, "", "_"},
      {R"(r"a\nb")", LiteralKind::RawStr, R"(a\nb)", ""},
      {R"(r#"a"b"#)", LiteralKind::RawStr, R"(a"b)", ""},
      {R"(r##"x"#"##s)", LiteralKind::RawStr, R"(x"#)", "s"},
      {"r\"a\r\nb\"", LiteralKind::RawStr, "a\nb", ""},
      {R"(b"a\xff\0")", LiteralKind::ByteStr, "a\xff\0"sv, ""},
      {R"(br"\xff")", LiteralKind::RawByteStr, R"(\xff)", ""},
      {R"(br#"q"#x)", LiteralKind::RawByteStr, "q", "x"},
      {R"(c"a\xff\u{e9}")", LiteralKind::CStr, "a\xff\u00e9", ""},
      {R"(cr"a\0")", LiteralKind::RawCStr, R"(a\0)", ""},
      {"'a'", LiteralKind::Char, "a", ""},
      {R"('\'')", LiteralKind::Char, "'", ""},
      {R"('"')", LiteralKind::Char, "\"", ""},
      {R"('\u{1F980}')", LiteralKind::Char, "\U0001F980", ""},
      {"'\u00e9'x", LiteralKind::Char, "\u00e9", "x"},
      {R"(b'\xff')", LiteralKind::Byte, "\xff", ""},
      {"b'a'", LiteralKind::Byte, "a", ""},
      {"42", LiteralKind::Integer, "42", ""},
      {"1_000u64", LiteralKind::Integer, "1_000", "u64"},
      {"0xffu8", LiteralKind::Integer, "0xff", "u8"},
      {"0x1f32", LiteralKind::Integer, "0x1f32", ""},
      {"1f32", LiteralKind::Integer, "1", "f32"},
      {"0b1_0i8", LiteralKind::Integer, "0b1_0", "i8"},
      {"1.5e-3f32", LiteralKind::Float, "1.5e-3", "f32"},
      {"1.", LiteralKind::Float, "1.", ""},
      {"1e5", LiteralKind::Float, "1e5", ""},
      {"2.0_f64", LiteralKind::Float, "2.0_", "f64"},
  };
  for (const Case& c : cases) {
    Optional<LiteralInfo> info = analyze_literal(c.text);
    // Stops the test on a refused text, because the next lines read through `info`.
    ASSERT_TRUE(info.has_value()) << c.text;
    EXPECT_STREQ(kind_name(info->kind), kind_name(c.kind)) << c.text;
    EXPECT_EQ(info->value, c.value) << c.text;
    EXPECT_EQ(info->suffix, c.suffix) << c.text;
  }
}

// The whole input has to be one literal: a leading or trailing space, a comment, a sign or a
// second literal is enough to refuse it. Other rows are tied to the prefix. `\x80` is refused in a
// plain string though `\xff` is accepted in a byte string, and a NUL is refused in C strings both
// as an escape and as a raw byte.
TEST(AnalyzeLiteral, RejectsWhatIsNotOneValidLiteral) {
  const std::string_view cases[] = {
      "",
      "true",
      "-1",
      " \"a\"",
      "\"a\" ",
      "\"a\"//c",
      "\"a\"\"b\"",
      "'a",
      "'ab'",
      "'static",
      "r#x",
      "x",
      "#",
      "()",
      "1.foo",
      "1..2",
      "1 2",
      "0x",
      "1e",
      "0b2",
      "0x1.0",
      "\"open",
      "r#\"a\"",
      "r#\"a\"##",
      "\"\\q\"",
      "\"\\x80\"",
      "b\"\u00e9\"",
      "b'\\u{41}'",
      "c\"\\0\"",
      "cr\"\0\""sv,
      "'\\u{110000}'",
      "'\\u{d800}'",
      "\"a\rb\"",
      "r\"a\rb\"",
      "''",
      "'''",
      "\"\xff\"",
      "\"a\"\xff",
      "1\xff",
      "b",
      "br",
      "c'a'",
  };
  for (std::string_view t : cases) {
    // debug_str keeps the message readable, since some of these texts contain a raw NUL, a
    // carriage return or bytes that are not UTF-8.
    EXPECT_FALSE(analyze_literal(t).has_value()) << debug_str(t);
  }
}

// Only the plain and raw string kinds count, with or without a suffix. Byte strings, C strings and
// characters do not, and a text that merely starts like a string, such as an unclosed one or one
// with an unknown escape, is refused too.
TEST(AnalyzeLiteral, IsStringLiteral) {
  for (std::string_view t : {R"("a")", R"("a"suf)", R"(r#"a"#)", R"(r"x"y)", R"("")"}) {
    EXPECT_TRUE(is_string_literal(t)) << t;
  }
  for (std::string_view t : {R"(b"a")", R"(br"a")", R"(c"a")", R"(cr"a")", "'a'", "b'a'", "1",
                             "1.0", "true", "\"a", "-1", R"("\q")", "x"}) {
    EXPECT_FALSE(is_string_literal(t)) << t;
  }
}

// The texts the core writes read back as the values they were made from.
TEST(AnalyzeLiteral, ReadsBackWrittenLiterals) {
  // The pieces are chosen to interfere with one another once joined. A raw CR LF inside a literal
  // reads back as a single LF, so "\r\n" survives only if the writer escapes the CR. The last
  // piece is the six characters of a backslash and `u{41}`, which must come back as those six
  // characters and not as `A`.
  const Vec<std::string_view> pieces = {
      "a", "\"", "\\", "\n", "\r", "\r\n",   "\t",     "\0"sv,   "\x01",       "\x1f",   "\x7f",
      "'", "{",  "}",  " ",  "#",  "\u00e9", "\u0301", "\u200b", "\U0001F980", "\u2028", "\\u{41}",
  };
  // The fixed seed repeats the same sequence on each run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(7);
  // Both bounds of the distribution are inclusive, hence the `- 1`.
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> len(0, 12);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int iter = 0; iter < 3000; ++iter) {
    std::string text;
    // The length is drawn once, in the loop's initializer. A draw of 0 leaves the text empty, so
    // the empty literal is covered as well.
    for (int k = len(rng); k > 0; --k) text += pieces[pick(rng)];
    Optional<LiteralInfo> s = analyze_literal(string_literal_text(text));
    ASSERT_TRUE(s.has_value()) << string_literal_text(text);
    EXPECT_EQ(s->kind, LiteralKind::Str);
    EXPECT_EQ(s->value, text) << string_literal_text(text);

    std::string bytes;
    // Any byte value may occur here, so this text is usually not UTF-8. The distribution works on
    // int because the standard does not allow it on char types.
    for (int k = len(rng); k > 0; --k) bytes += static_cast<char>(byte(rng));
    Optional<LiteralInfo> b = analyze_literal(byte_string_literal_text(bytes));
    ASSERT_TRUE(b.has_value()) << byte_string_literal_text(bytes);
    EXPECT_EQ(b->kind, LiteralKind::ByteStr);
    EXPECT_EQ(b->value, bytes);
  }
  // The largest 64-bit unsigned value, 2^64 - 1. It is compared as digits, so no conversion on the
  // test side can hide a lost digit.
  Optional<LiteralInfo> n = analyze_literal(integer_literal_text(18446744073709551615u, "u64"));
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->kind, LiteralKind::Integer);
  EXPECT_EQ(n->value, "18446744073709551615");
  EXPECT_EQ(n->suffix, "u64");
}

// Expected texts are rustc 1.95's `format!("{:?}", s)` for the same strings.
TEST(DebugStr, MatchesRust) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  // Some inputs are split into adjacent literals because a C++ `\x` escape swallows every hex
  // digit after it: in "\x07bell" the `b` and `e` would join the escape. In the invalid rows, the
  // truncated E2 82 gives one U+FFFD, while ED A0 80 gives three, one for each byte.
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"it's", R"("it's")"},
      {"tab\there", R"("tab\there")"},
      {"line\nbreak", R"("line\nbreak")"},
      {"cr\rlf", R"("cr\rlf")"},
      {"nul\0x"sv, R"("nul\0x")"},
      {"\x07"
       "bell",
       R"("\u{7}bell")"},
      {"\x7f", R"("\u{7f}")"},
      {"\x1f"
       " ~",
       R"("\u{1f} ~")"},
      {"\x1b"
       "[0m",
       R"("\u{1b}[0m")"},
      {"\u0085", R"("\u{85}")"},
      {"\u00e9", "\"\u00e9\""},
      // Grapheme extenders are escaped wherever they stand.
      {"\u0301", R"("\u{301}")"},
      {"e\u0301", R"("e\u{301}")"},
      {"a\u200db", R"("a\u{200d}b")"},
      {"\U000e0100", R"("\u{e0100}")"},
      {"\u00a0", R"("\u{a0}")"},
      {"\u00ad", R"("\u{ad}")"},
      {"\u2028", R"("\u{2028}")"},
      {"\u3000", R"("\u{3000}")"},
      {"\u200b", R"("\u{200b}")"},
      {"\ufeff", R"("\u{feff}")"},
      {"\ue000", R"("\u{e000}")"},
      {"\u0378", R"("\u{378}")"},
      {"\U000e0001", R"("\u{e0001}")"},
      {"\U0010ffff", R"("\u{10ffff}")"},
      {"\U0001f980", "\"\U0001f980\""},
      {"\U0001f1e6", "\"\U0001f1e6\""},
      {"\u088f", "\"\u088f\""},  // assigned in Unicode 17
      {"\ufffd", "\"\ufffd\""},
      {"Vec<T> = {:?}", R"("Vec<T> = {:?}")"},
      // Invalid UTF-8 shows as after `String::from_utf8_lossy`.
      {"a\xff"
       "b",
       "\"a\ufffd"
       "b\""},
      {"\xe2\x82", "\"\ufffd\""},
      {"\xed\xa0\x80", "\"\ufffd\ufffd\ufffd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debug_str(c.input), c.expected);
  }
}

// Many samples sit at the edge of a range: U+00D7 lies between the letters U+00D6 and U+00D8, and
// U+02FF directly precedes the extender U+0300. The underscore is not an XID start, yet it
// continues a name and is_ident_start accepts it.
TEST(Unicode, Properties) {
  for (char32_t c : {U'a', U'Z', U'\u00c0', U'\u00d6', U'\u00d8', U'\u03bb', U'\u65e5'}) {
    EXPECT_TRUE(is_xid_start(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'_', U'0', U'$', U'\u00d7', U'\u00b7', U'\u0301', U'\U0001F980', U'\0'}) {
    EXPECT_FALSE(is_xid_start(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'_', U'0', U'9', U'a', U'\u00b7', U'\u0301'}) {
    EXPECT_TRUE(is_xid_continue(c)) << static_cast<uint32_t>(c);
  }
  // 0x110000 is one past the last code point and cannot be written as a character literal, so it
  // is built from a number. The lookup has to answer false for it.
  for (char32_t c : {U'-', U' ', U'\u00d7', U'\U0001F980', char32_t{0x110000}}) {
    EXPECT_FALSE(is_xid_continue(c)) << static_cast<uint32_t>(c);
  }
  EXPECT_TRUE(is_ident_start(U'_'));
  EXPECT_FALSE(is_ident_start(U'1'));

  for (char32_t c : {U'\u0300', U'\u0301', U'\ufe0f', U'\U000e0100'}) {
    EXPECT_TRUE(is_grapheme_extend(c)) << static_cast<uint32_t>(c);
  }
  // U+200D is not an extender here and is not printable below either.
  for (char32_t c : {U'a', U'\u02ff', U'\u200b', U'\u200d'}) {
    EXPECT_FALSE(is_grapheme_extend(c)) << static_cast<uint32_t>(c);
  }

  for (char32_t c : {U' ', U'~', U'\u00a1', U'\u00e9', U'\U0001F980', U'\u088f'}) {
    EXPECT_TRUE(is_printable(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'\x1f', U'\x7f', U'\u0085', U'\u00a0', U'\u00ad', U'\u200d', U'\u0378',
                     U'\ue000', U'\uffff', U'\U0010fffe', U'\U0010ffff'}) {
    EXPECT_FALSE(is_printable(c)) << static_cast<uint32_t>(c);
  }

  // Tests every code point, so an extra member fails as surely as a missing one. They are
  // collected in rising order, which the expected list must follow.
  Vec<uint32_t> white;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (is_pattern_white_space(c)) white.push_back(c);
  }
  EXPECT_EQ(white,
            (Vec<uint32_t>{0x9, 0xa, 0xb, 0xc, 0xd, 0x20, 0x85, 0x200e, 0x200f, 0x2028, 0x2029}));
}

TEST(Unicode, Utf8) {
  std::string s;
  // These code points take 1, 2, 3, 4 and 4 bytes, so every encoded length is covered. The decoder
  // returns the number of bytes it read.
  for (char32_t c : {U'a', U'\u00e9', U'\u20ac', U'\U0001F980', U'\U0010ffff'}) {
    s.clear();
    append_utf8(s, c);
    char32_t back;
    ASSERT_EQ(decode_utf8(s, 0, &back), s.size());
    EXPECT_EQ(back, c);
  }
  // `bad` is the length of the invalid piece reported when decoding returns 0.
  struct Bad {
    std::string_view bytes;
    size_t bad;
  };
  // The piece ends before the first byte that cannot continue the sequence. E2 82 followed by `x`
  // gives 2, since both bytes fit a longer character. ED A0 80 gives 1, since A0 may not follow
  // ED.
  for (const Bad& b : {Bad{"\x80", 1}, Bad{"\xc1\xbf", 1}, Bad{"\xe0\x80\x80", 1},
                       Bad{"\xed\xa0\x80", 1}, Bad{"\xf4\x90\x80\x80", 1}, Bad{"\xe2\x82", 2},
                       Bad{"\xe2\x82x", 2}, Bad{"\xf0\x9f\xa6", 3}, Bad{"\xff", 1}}) {
    char32_t c;
    size_t bad = 0;
    EXPECT_EQ(decode_utf8(b.bytes, 0, &c, &bad), 0u) << debug_str(b.bytes);
    EXPECT_EQ(bad, b.bad) << debug_str(b.bytes);
  }
  // `ab` takes 2 bytes and U+00E9 another 2, so the bad byte is at offset 4. A fully valid text
  // returns its own size, also 4 here, so a caller must compare the result with the size.
  EXPECT_EQ(find_invalid_utf8("ab\u00e9\xff"), 4u);
  EXPECT_EQ(find_invalid_utf8("ab\u00e9"), 4u);
}

}  // namespace
}  // namespace korvo
