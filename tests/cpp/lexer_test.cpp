/*
 * Lexes short sources and compares the result, flattened to a string, with rows in tables. Token
 * shapes and byte ranges each have their own recursive writer, so a mismatch prints as two
 * readable lines. Error rows instead look at the first message of a failed lex and turn its span
 * back into byte offsets through the SourceMap that same call filled. Random inputs have no
 * expected output; they are held to properties, chiefly that printing the tokens and lexing the
 * text again gives the same shape. The last tests push nesting depth and input size to their
 * limits.
 */
#include "platform/lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/literal.h"
#include "platform/unicode.h"
#include "platform/vec.h"

namespace korvo {
namespace {

using namespace std::literals;

// Tokens as text: I(x) / I(r#x), P(+J) / P(+A), L(text), groups as their
// delimiters around their tokens.
void write_shape(std::string& out, const TokenStream& ts) {
  // An empty stream writes nothing, so an empty group comes out as bare delimiters such as `()`,
  // and an empty source as the empty string.
  for (size_t i = 0; i < ts.size(); ++i) {
    const TokenTree& t = ts[i];
    if (i) out += ' ';
    switch (t.kind()) {
      case TokenKind::Ident:
        out += "I(" + std::string(t.raw() ? "r#" : "") + t.text() + ")";
        break;
      case TokenKind::Punct:
        // Spacing is part of the shape: `+=` gives `P(+J) P(=A)`, while `+ =` gives `P(+A) P(=A)`.
        out += std::string("P(") + t.ch() + (t.spacing() == Spacing::Joint ? "J)" : "A)");
        break;
      case TokenKind::Literal:
        out += "L(" + t.text() + ")";
        break;
      case TokenKind::Group: {
        // The last branch gives `<>` to a group with none of the three bracket delimiters. A real
        // `<` is written `P(<A)`, so the two can't be confused.
        const char* d = t.delimiter() == Delimiter::Parenthesis ? "()"
                        : t.delimiter() == Delimiter::Bracket   ? "[]"
                        : t.delimiter() == Delimiter::Brace     ? "{}"
                                                                : "<>";
        out += d[0];
        write_shape(out, t.stream());
        out += d[1];
        break;
      }
    }
  }
}

// Spans are left out, so streams lexed at different positions can compare equal. The round trip in
// check_any_input depends on this.
std::string shape(const TokenStream& ts) {
  std::string out;
  write_shape(out, ts);
  return out;
}

// Offsets count bytes and the end is exclusive: a lone `a` at the start of the source is `0..1`.
std::string range_text(const SourceMap& map, Span s) {
  auto [b, e] = map.range(s);
  return std::to_string(b) + ".." + std::to_string(e);
}

// Each token's byte range; a group as `whole[open,close]{...}`.
void write_spans(std::string& out, const TokenStream& ts, const SourceMap& map) {
  // A group shows three ranges before its contents. In `f(x, [y])` the outer group is
  // `1..9[1..2,8..9]{...}`: the whole, the opening parenthesis, the closing one.
  for (size_t i = 0; i < ts.size(); ++i) {
    const TokenTree& t = ts[i];
    if (i) out += ' ';
    out += range_text(map, t.span());
    if (t.is_group()) {
      out += "[" + range_text(map, t.span_open()) + "," + range_text(map, t.span_close()) + "]{";
      write_spans(out, t.stream(), map);
      out += "}";
    }
  }
}

// A failed lex becomes text too, so a row that should have lexed shows the error message in the
// comparison instead of dereferencing an empty result.
std::string lex_shape(std::string_view src) {
  SourceMap map;
  Result<TokenStream> r = lex(src, map);
  if (!r) return "error: " + r.error().text();
  return shape(*r);
}

// Both views point at memory the row doesn't own. A view made from a plain literal also ends at
// its first NUL, so a source with a NUL inside needs the `sv` suffix.
struct ShapeCase {
  std::string_view src;
  std::string_view tokens;
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the source is printed
// because the rows carry no names.
void check_shapes(const Vec<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(lex_shape(c.src), c.tokens) << "source: " << debug_str(c.src);
  }
}

// Keywords and `_` are ordinary identifiers here, and `$crate` is a punct followed by one. The
// combining accent U+0301 may continue an identifier, as in the last letter of the fifth row, but
// can't start one; CharactersAndComments has the failing case.
TEST(Lexer, IdentifiersAndKeywords) {
  check_shapes({
      {"", ""},
      {"a _ _x x1 Self self crate super $crate",
       "I(a) I(_) I(_x) I(x1) I(Self) I(self) I(crate) "
       "I(super) P($A) I(crate)"},
      {"true false fn r b c br cr", "I(true) I(false) I(fn) I(r) I(b) I(c) I(br) I(cr)"},
      {"r#type r#x r#static r#fn", "I(r#type) I(r#x) I(r#static) I(r#fn)"},
      {"\u00e9t\u00e9 \u03bb_1 a\u0301", "I(\u00e9t\u00e9) I(\u03bb_1) I(a\u0301)"},
      {"\u65e5\u672c", "I(\u65e5\u672c)"},
  });
}

// A lifetime is two tokens, a Joint `'` and an identifier. What decides is the closing quote:
// `'a'x` is a character with suffix `x`, while `'éa` has no quote after its first character and
// reads as a lifetime. The punct before a lifetime stays Alone, so `&&'a` gives `&` Joint, then
// `&` Alone.
TEST(Lexer, LifetimesAndChars) {
  check_shapes({
      {"'a", "P('J) I(a)"},
      {"'static '_ 'de", "P('J) I(static) P('J) I(_) P('J) I(de)"},
      {"'r#a 'r#static", "P('J) I(r#a) P('J) I(r#static)"},
      {"&'a T", "P(&A) P('J) I(a) I(T)"},
      {"&&'a", "P(&J) P(&A) P('J) I(a)"},
      {"<'a, 'b>", "P(<A) P('J) I(a) P(,A) P('J) I(b) P(>A)"},
      {"'a'", "L('a')"},
      {"'\\n' '\\'' '\"' '\\\\' '\\0' '\\x7f'",
       "L('\\n') L('\\'') L('\"') L('\\\\') L('\\0') L('\\x7f')"},
      {"'\\u{1F600}' '\\u{1_F600}'", "L('\\u{1F600}') L('\\u{1_F600}')"},
      {"'\u00e9' '\U0001F980' '1' ' '", "L('\u00e9') L('\U0001F980') L('1') L(' ')"},
      {"'\u00e9a", "P('J) I(\u00e9a)"},
      {"'a'x", "L('a'x)"},
      {"'/'", "L('/')"},
      {"b'a' b'\\x80' b'\\''", "L(b'a') L(b'\\x80') L(b'\\'')"},
  });
}

// A dot joins the number unless another dot or the start of an identifier follows: `1.` is one
// literal, but `1..2`, `1.foo`, `1.e5` and `1._5` split after the `1`. A number takes one dot at
// most, so `1.0.0` is `1.0`, `.`, `0`. The lexer doesn't look back either, so the tuple access
// `x.0.1` yields the literal `0.1`. A minus sign is a separate punct.
TEST(Lexer, Numbers) {
  check_shapes({
      {"0 42 1_000 0x1F 0o17 0b1010 0x_1", "L(0) L(42) L(1_000) L(0x1F) L(0o17) L(0b1010) L(0x_1)"},
      {"1u8 0u32 1usize 0xffu8 0x1f32 1f32",
       "L(1u8) L(0u32) L(1usize) L(0xffu8) L(0x1f32) L(1f32)"},
      {"1.0 1e5 1E5 1e+5 1e-5 1.5e-3f32 1e_5 0e5",
       "L(1.0) L(1e5) L(1E5) L(1e+5) L(1e-5) "
       "L(1.5e-3f32) L(1e_5) L(0e5)"},
      {"1.", "L(1.)"},
      {"1. ", "L(1.)"},
      {"1..2", "L(1) P(.J) P(.A) L(2)"},
      {"1..=2", "L(1) P(.J) P(.J) P(=A) L(2)"},
      {"1.foo", "L(1) P(.A) I(foo)"},
      {"1.e5", "L(1) P(.A) I(e5)"},
      {"1._5", "L(1) P(.A) I(_5)"},
      {"1.0.0", "L(1.0) P(.A) L(0)"},
      {"x.0.1", "I(x) P(.A) L(0.1)"},
      {"1.0_f32 1_ 0_", "L(1.0_f32) L(1_) L(0_)"},
      {"-1", "P(-A) L(1)"},
  });
}

// A raw string closes at the first quote followed by as many `#` as opened it, so `r#"a"##` leaves
// one `#` over as a punct. In `"a"r#b` the `r` has already been taken as the string's suffix, so
// no raw identifier follows.
TEST(Lexer, Strings) {
  check_shapes({
      {R"("" "a" "a\"b" "\\" "\n\t\r\0\x7F\u{10FFFF}")",
       R"(L("") L("a") L("a\"b") L("\\") L("\n\t\r\0\x7F\u{10FFFF}"))"},
      {"\"line\\\n    continued\"", "L(\"line\\\n    continued\")"},
      {"\"two\nlines\"", "L(\"two\nlines\")"},
      {R"(r"a" r"\" r#"a"b"# r##"x"#y"## r#"a"##)",
       R"(L(r"a") L(r"\") L(r#"a"b"#) L(r##"x"#y"##) L(r#"a"#) P(#A))"},
      {R"(b"a\xff\0" br"x" br#"y"# c"z" c"\xff\u{e9}" cr"w" cr#"v"#)",
       R"(L(b"a\xff\0") L(br"x") L(br#"y"#) L(c"z") L(c"\xff\u{e9}") L(cr"w") L(cr#"v"#))"},
      {"\"\u00e9\U0001F980\"", "L(\"\u00e9\U0001F980\")"},
      // Suffixes on every kind, kept in the one token.
      {R"("x"y "x"_y r"x"s b"x"s c"x"s 'a'c b'a'c)",
       R"(L("x"y) L("x"_y) L(r"x"s) L(b"x"s) L(c"x"s) L('a'c) L(b'a'c))"},
      {R"("a"r#b)", R"(L("a"r) P(#A) I(b))"},
      {R"("a"'b)", R"(L("a") P('J) I(b))"},
      // The compiler reads CR LF as LF, in literal text too.
      {"\"a\r\nb\" r\"c\r\nd\"", "L(\"a\nb\") L(r\"c\nd\")"},
  });
}

// A punct is Joint only when another operator character follows with nothing between. A blank,
// comment, delimiter or quote makes it Alone: in `#![x]` the `#` is Joint, but the `!` before the
// bracket is Alone.
TEST(Lexer, PunctSpacing) {
  check_shapes({
      {"a+=b", "I(a) P(+J) P(=A) I(b)"},
      {"::<>", "P(:J) P(:J) P(<J) P(>A)"},
      {"a::<b>::new()", "I(a) P(:J) P(:J) P(<A) I(b) P(>J) P(:J) P(:A) I(new) ()"},
      {"Option<(..)>>::new", "I(Option) P(<A) (P(.J) P(.A)) P(>J) P(>J) P(:J) P(:A) I(new)"},
      {"(|| x)()", "(P(|J) P(|A) I(x)) ()"},
      {"= > ! ~ + - * / % ^ & | @ . , ; : # $ ?",
       "P(=A) P(>A) P(!A) P(~A) P(+A) P(-A) P(*A) P(/A) P(%A) P(^A) P(&A) P(|A) P(@A) P(.A) "
       "P(,A) P(;A) P(:A) P(#A) P($A) P(?A)"},
      {"=>->..=", "P(=J) P(>J) P(-J) P(>J) P(.J) P(.J) P(=A)"},
      {"#![x]", "P(#J) P(!A) [I(x)]"},
      // A comment between two puncts counts as a blank.
      {"+/*c*/+ +//c\n+", "P(+A) P(+A) P(+A) P(+A)"},
      {"*/", "P(*J) P(/A)"},
      {"+'a'", "P(+A) L('a')"},
      {"x@'a", "I(x) P(@A) P('J) I(a)"},
  });
}

TEST(Lexer, CommentsAndWhitespace) {
  check_shapes({
      {"a // line\nb", "I(a) I(b)"},
      {"a /* x /* nested */ y */ b", "I(a) I(b)"},
      {"a/**/b/***/c////d", "I(a) I(b) I(c)"},
      {"a\u0085b\u200ec\u200fd\u2028e\u2029f\v\fg", "I(a) I(b) I(c) I(d) I(e) I(f) I(g)"},
      {"\xEF\xBB\xBFx", "I(x)"},
      {"#!/usr/bin/env run\nx", "I(x)"},
      {"#! /*c*/ [x]", "P(#J) P(!A) [I(x)]"},
      {"#!", ""},
  });
}

// A doc comment turns into the tokens of `#[doc = "text"]`, with `!` after the `#` for the inner
// forms. Only the comment markers are removed, so the blank after `///` stays in the text. The `#`
// is Alone even before `!`, unlike in a written `#![x]`.
TEST(Lexer, DocComments) {
  check_shapes({
      {"/// hi", R"(P(#A) [I(doc) P(=A) L(" hi")])"},
      {"///", R"(P(#A) [I(doc) P(=A) L("")])"},
      {"//! inner", R"(P(#A) P(!A) [I(doc) P(=A) L(" inner")])"},
      {"/** doc */", R"(P(#A) [I(doc) P(=A) L(" doc ")])"},
      {"/*! in */", R"(P(#A) P(!A) [I(doc) P(=A) L(" in ")])"},
      {"/*!*/", R"(P(#A) P(!A) [I(doc) P(=A) L("")])"},
      {"/** a /* b */ c */x", R"(P(#A) [I(doc) P(=A) L(" a /* b */ c ")] I(x))"},
      // The text is escaped as `char::escape_debug` does, `'` included.
      {"/// it's \"q\" \\ \t \u0301 \u00e9",
       "P(#A) [I(doc) P(=A) L(\" it\\'s \\\"q\\\" \\\\ \\t \\u{301} \u00e9\")]"},
      {"/// a\r\nb", R"(P(#A) [I(doc) P(=A) L(" a")] I(b))"},
      {"+///x\n", R"(P(+A) P(#A) [I(doc) P(=A) L("x")])"},
  });
}

TEST(Lexer, Groups) {
  check_shapes({
      {"()", "()"},
      {"f(a, [b], {c})", "I(f) (I(a) P(,A) [I(b)] P(,A) {I(c)})"},
      {"{[(x)]}", "{[(I(x))]}"},
  });
}

// Byte ranges, checked through the SourceMap.
TEST(Lexer, Spans) {
  struct Case {
    std::string_view src;
    std::string_view spans;
  };
  // The range of a raw identifier includes its `r#` and that of a literal its suffix, so `r#b` at
  // offset 6 is `6..9`. A lifetime's quote and name have separate ranges. Non-ASCII letters count
  // by their bytes: `été` takes five.
  const Case cases[] = {
      {"a +=  r#b", "0..1 2..3 3..4 6..9"},
      {"f(x, [y])", "0..1 1..9[1..2,8..9]{2..3 3..4 5..8[5..6,7..8]{6..7}}"},
      {"'a &'r#b", "0..1 1..2 3..4 4..5 5..8"},
      {"\"x\"suf 1.5e3u8 r#\"q\"#", "0..6 7..14 15..21"},
      {"\u00e9t\u00e9 x", "0..5 6..7"},
      // Every token of a doc comment spans the whole comment.
      {"x /// d\ny", "0..1 2..7 2..7[2..7,2..7]{2..7 2..7 2..7} 8..9"},
  };
  for (const Case& c : cases) {
    SourceMap map;
    Result<TokenStream> r = lex(c.src, map);
    // Starting from a word that no row expects makes a failed lex show up as a mismatch.
    std::string got = "error";
    if (r) {
      got.clear();
      write_spans(got, *r, map);
    }
    EXPECT_EQ(got, c.spans) << "source: " << debug_str(c.src);
  }
}

// Ids count up from 1 in the order of the `add` calls. The call site, and an id never handed out
// such as 3 here, read as the range 0..0.
TEST(Lexer, SourceMapIds) {
  SourceMap map;
  EXPECT_EQ(map.add(3, 5).id, 1u);
  EXPECT_EQ(map.add(7, 9).id, 2u);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.range(Span{2}), (std::pair<uint32_t, uint32_t>{7, 9}));
  EXPECT_EQ(map.range(Span::call_site()), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(map.range(Span{3}), (std::pair<uint32_t, uint32_t>{0, 0}));
}

// A group's two delimiter spans are stored apart from its own, so each is checked before going
// down into the contents.
void expect_all_at(const TokenStream& ts, Span s) {
  for (const TokenTree& t : ts) {
    EXPECT_EQ(t.span(), s);
    if (t.is_group()) {
      EXPECT_EQ(t.span_open(), s);
      EXPECT_EQ(t.span_close(), s);
      expect_all_at(t.stream(), s);
    }
  }
}

TEST(Lexer, FixedSpan) {
  // Passing a Span instead of a SourceMap places the whole result at that one span. The source
  // holds a lifetime, a nested group and a doc comment so that the tokens built in special ways
  // are covered as well.
  const Span s{7};
  Result<TokenStream> r = lex("Vec<'a, [u8; 4]> /// d\n", s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(
      shape(*r),
      R"(I(Vec) P(<A) P('J) I(a) P(,A) [I(u8) P(;A) L(4)] P(>A) P(#A) [I(doc) P(=A) L(" d")])");
  expect_all_at(*r, s);

  // Errors follow the same rule: the stray `)` is reported at the given span, not at its own
  // position.
  Result<TokenStream> bad = lex("a ) b", s);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().messages()[0].start, s);
  EXPECT_EQ(bad.error().messages()[0].end, s);
}

// `message` must match exactly, and `begin` to `end` is a half-open byte range in `src`.
struct ErrorCase {
  std::string_view src;
  std::string_view message;
  uint32_t begin;
  uint32_t end;
};

void check_errors(const Vec<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SourceMap map;
    Result<TokenStream> r = lex(c.src, map);
    // A source that lexes by mistake has no error to read, so the row is reported with its tokens
    // and skipped.
    if (r.ok()) {
      ADD_FAILURE() << "no error for " << debug_str(c.src) << ", got " << shape(*r);
      continue;
    }
    // Later messages aren't compared here; the Delimiters test looks at the second one itself.
    const ErrorMessage& m = r.error().messages()[0];
    EXPECT_EQ(m.text, c.message) << "source: " << debug_str(c.src);
    // Both ends must be the same span, so the range looked up for `start` below describes the
    // whole error.
    EXPECT_EQ(m.start, m.end);
    EXPECT_EQ(map.range(m.start), (std::pair<uint32_t, uint32_t>{c.begin, c.end}))
        << "source: " << debug_str(c.src);
  }
}

// A wrong closer is reported at the closer, but input that runs out is reported at the innermost
// group still open: offset 1 for `((`, and also for `f(a, [b]`, where the bracket is already
// closed.
TEST(LexerErrors, Delimiters) {
  check_errors({
      {"a )", "unexpected closing delimiter `)`", 2, 3},
      {"(a]", "mismatched closing delimiter `]`", 2, 3},
      {"{ [ }", "mismatched closing delimiter `}`", 4, 5},
      {"f(a, [b]", "unclosed delimiter `(`", 1, 2},
      {"((", "unclosed delimiter `(`", 1, 2},
  });
  // A mismatch carries a second message that points at the opener, here the `(` at 0..1.
  SourceMap map;
  Result<TokenStream> r = lex("(a]", map);
  ASSERT_FALSE(r.ok());
  ASSERT_EQ(r.error().messages().size(), 2u);
  EXPECT_EQ(r.error().messages()[1].text, "unclosed delimiter `(`");
  EXPECT_EQ(map.range(r.error().messages()[1].start), (std::pair<uint32_t, uint32_t>{0, 1}));
}

TEST(LexerErrors, CharactersAndComments) {
  check_errors({
      {"a \xE2\x82\xAC b", "unknown character `\xE2\x82\xAC`", 2, 5},
      {"a\u00a0b", "unknown character `\\u{a0}`", 1, 3},
      {"\u0301", "unknown character `\\u{301}`", 0, 2},
      {"x\\y", "unknown character `\\\\`", 1, 2},
      {"`", "unknown character '`'", 0, 1},
      {"a\0b"sv, "unknown character `\\0`", 1, 2},
      {"\U0001F980", "unknown character `\U0001F980`", 0, 4},
      {"a /* open", "unterminated block comment", 2, 9},
      {"/* a /* b */", "unterminated block comment", 0, 12},
      {"/// a\rb", "bare CR not allowed in doc comment", 5, 6},
  });
}

// A rejected raw name spans its `r#` and, for a lifetime, the quote. An unknown prefix spans the
// prefix alone, so `foo"x"` gives 0..3. `c` is a prefix for strings but not for characters, which
// is why `c'a'` fails.
TEST(LexerErrors, Identifiers) {
  check_errors({
      {"r#_", "`_` cannot be a raw identifier", 0, 3},
      {"x r#self", "`self` cannot be a raw identifier", 2, 8},
      {"r#super", "`super` cannot be a raw identifier", 0, 7},
      {"r#crate", "`crate` cannot be a raw identifier", 0, 7},
      {"r#Self", "`Self` cannot be a raw identifier", 0, 6},
      {"'r#_", "`_` cannot be a raw lifetime", 0, 4},
      {"'r#self", "`self` cannot be a raw lifetime", 0, 7},
      {"foo\"x\"", "prefix `foo` is unknown", 0, 3},
      {"k#x", "prefix `k` is unknown", 0, 1},
      {"c'a'", "prefix `c` is unknown", 0, 1},
      {"'a#", "prefix `'a` is unknown", 0, 2},
      {"'0a", "lifetimes cannot start with a number", 0, 3},
  });
}

TEST(LexerErrors, Literals) {
  check_errors({
      {"x \"abc", "unterminated string literal", 2, 6},
      {"\"a\\\"", "unterminated string literal", 0, 4},
      {"b\"a", "unterminated byte string literal", 0, 3},
      {"c\"a", "unterminated C string literal", 0, 3},
      {"r#\"a\"", "unterminated raw string literal", 0, 5},
      {"r##\"a\"#", "unterminated raw string literal", 0, 7},
      {"r#", "unterminated raw string literal", 0, 2},
      {"r# x", "found invalid character; only `#` is allowed in raw string delimitation:  ", 2, 3},
      {"br#x", "found invalid character; only `#` is allowed in raw string delimitation: x", 3, 4},
      {"'", "unterminated character literal", 0, 1},
      {"'\\'", "unterminated character literal", 0, 3},
      {"'\\n /", "unterminated character literal", 0, 4},
      {"b'", "unterminated byte literal", 0, 2},
      {"''", "empty character literal", 0, 2},
      {"'ab'", "character literal may only contain one codepoint", 0, 4},
      {"'r#a'", "character literal may only contain one codepoint", 0, 5},
      {"'\u00e9\u00e9'", "character literal may only contain one codepoint", 0, 6},
      {"'''", "character constant must be escaped: `'`", 1, 2},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
      {"b'ab'", "byte literal may only contain one byte", 0, 5},
      {"b'\u00e9'", "non-ASCII character in byte literal", 2, 4},
      {"b'\\u{41}'", "unicode escape in byte literal", 2, 8},
      {R"(x "\q")", "unknown character escape: `q`", 3, 5},
      {R"("\x80")", "out of range hex escape", 1, 5},
      {R"('\x80')", "out of range hex escape", 1, 5},
      {R"("\x4")", "numeric character escape is too short", 1, 4},
      {R"("\x4g")", "invalid character in numeric character escape: `g`", 4, 5},
      {R"("\u12")", "incorrect unicode escape sequence", 1, 3},
      {R"("\u{")", "unterminated unicode escape", 1, 4},
      {R"("\u{12")", "unterminated unicode escape", 1, 6},
      {R"("\u{}")", "empty unicode escape", 1, 5},
      {R"("\u{_1}")", "invalid start of unicode escape: `_`", 4, 5},
      {R"("\u{1x}")", "invalid character in unicode escape: `x`", 5, 6},
      {R"("\u{1234567}")", "overlong unicode escape", 1, 12},
      {R"("\u{110000}")", "invalid unicode character escape: must be at most 10FFFF", 1, 11},
      {R"("\u{D800}")", "invalid unicode character escape: must not be a surrogate", 1, 9},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 2, 3},
      {"r\"a\rb\"", "bare CR not allowed in raw string", 3, 4},
      {"b\"\u00e9\"", "non-ASCII character in byte string literal", 2, 4},
      {"br\"\u00e9\"", "non-ASCII character in raw byte string literal", 3, 5},
      {R"(b"\u{1}")", "unicode escape in byte string", 2, 7},
      {R"(c"\0")", "null characters in C string literals are not supported", 2, 4},
      {R"(c"\x00")", "null characters in C string literals are not supported", 2, 6},
      {R"(c"\u{0}")", "null characters in C string literals are not supported", 2, 7},
      {"c\"\0\""sv, "null characters in C string literals are not supported", 2, 3},
      {"cr\"\0\""sv, "null characters in C string literals are not supported", 3, 4},
  });
}

// The span is the number read so far or the one bad digit: `0xu8` stops at 0..2 before the suffix,
// and `0b102` marks only the `2` at 4..5. A float in another base is reported whole.
TEST(LexerErrors, Numbers) {
  check_errors({
      {"0x", "no valid digits found for number", 0, 2},
      {"0b", "no valid digits found for number", 0, 2},
      {"0o_", "no valid digits found for number", 0, 3},
      {"0xu8", "no valid digits found for number", 0, 2},
      {"0b102", "invalid digit for a base 2 literal", 4, 5},
      {"0o8", "invalid digit for a base 8 literal", 2, 3},
      {"1e", "expected at least one digit in exponent", 0, 2},
      {"1ex", "expected at least one digit in exponent", 0, 2},
      {"1.0e+", "expected at least one digit in exponent", 0, 5},
      {"0x1.5", "hexadecimal float literal is not supported", 0, 5},
      {"0b1e5", "binary float literal is not supported", 0, 5},
      {"0o7.0", "octal float literal is not supported", 0, 5},
  });
}

// A sequence cut off by the end of the input spans the bytes that are there, 2..4 for the third
// row. The other rows mark a single byte. Strings and comments are checked as well, even though a
// comment leaves no token.
TEST(LexerErrors, InvalidUtf8) {
  check_errors({
      {"a \xff b", "invalid UTF-8", 2, 3},
      {"\"\xc3\"", "invalid UTF-8", 1, 2},
      {"x \xe2\x82", "invalid UTF-8", 2, 4},
      {"\xed\xa0\x80", "invalid UTF-8", 0, 1},      // an encoded surrogate
      {"\xc0\xaf", "invalid UTF-8", 0, 1},          // overlong
      {"\xf4\x90\x80\x80", "invalid UTF-8", 0, 1},  // above U+10FFFF
      {"// \xfe\n", "invalid UTF-8", 3, 4},
  });
}

TEST(LexerErrors, NestingDepth) {
  // Exactly the maximum depth must still lex; one level more must not.
  std::string ok(kMaxNestingDepth, '(');
  ok += std::string(kMaxNestingDepth, ')');
  SourceMap map;
  Result<TokenStream> r = lex(ok, map);
  ASSERT_TRUE(r.ok());
  size_t depth = 0;
  const TokenStream* s = &*r;
  // Each level holds a single group, so following the first tree counts one per level until the
  // innermost, empty stream. `s` points into `*r`, which must stay alive during the walk.
  while (!s->empty()) {
    ++depth;
    s = &(*s)[0].stream();
  }
  EXPECT_EQ(depth, kMaxNestingDepth);

  // This and `deep_doc` are named strings because the table keeps only views of them, which must
  // stay valid until check_errors returns.
  const std::string deep(kMaxNestingDepth + 1, '[');
  // A doc comment makes a bracket group too.
  const std::string deep_doc = std::string(kMaxNestingDepth, '{') + "///x";
  check_errors({
      {deep, "delimiters nested more than 128 deep", 128, 129},
      {deep_doc, "delimiters nested more than 128 deep", 128, 129},
  });
  // Far deeper input is refused the same way, without deep recursion.
  EXPECT_FALSE(lex(std::string(1000000, '('), Span{}).ok());
}

// Checks the tokens the lexer handed out: each identifier is one that
// `proc_macro::Ident::new` takes, each literal is one valid literal, and
// printing the tokens and lexing the text again gives the same tokens.
void check_tokens(const TokenStream& ts) {
  for (const TokenTree& t : ts) {
    switch (t.kind()) {
      case TokenKind::Ident: {
        const std::string& s = t.text();
        ASSERT_FALSE(s.empty());
        char32_t c;
        size_t n = decode_utf8(s, 0, &c);
        // `n` is the byte length of the character just decoded and the step of the loop below. For
        // `été` it is 2, 1, 2, so `i` goes 2, 3, 5 and stops. A zero would keep `i` in place for
        // ever, hence ASSERT and not EXPECT.
        ASSERT_GT(n, 0u);
        EXPECT_TRUE(is_ident_start(c)) << s;
        for (size_t i = n; i < s.size(); i += n) {
          n = decode_utf8(s, i, &c);
          ASSERT_GT(n, 0u);
          EXPECT_TRUE(is_ident_continue(c)) << s;
        }
        // The text excludes the `r#`, which is held as a flag, so the names are compared bare.
        // They are the ones that the Identifiers error table refuses in raw form.
        if (t.raw()) {
          for (const char* k : {"_", "self", "super", "crate", "Self"}) EXPECT_NE(s, k);
        }
        break;
      }
      case TokenKind::Literal:
        EXPECT_TRUE(analyze_literal(t.text()).has_value()) << t.text();
        break;
      case TokenKind::Punct:
        // The quote is in the set because a lifetime begins with a `'` punct.
        EXPECT_NE(std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(t.ch()), std::string_view::npos);
        break;
      case TokenKind::Group:
        check_tokens(t.stream());
        break;
    }
  }
}

void check_any_input(std::string_view src) {
  SourceMap map;
  Result<TokenStream> r = lex(src, map);
  // Failing is a valid outcome for arbitrary input. What must hold is that each message starts at
  // an ordered range inside the source.
  if (!r.ok()) {
    for (const ErrorMessage& m : r.error().messages()) {
      auto [b, e] = map.range(m.start);
      EXPECT_LE(b, e);
      EXPECT_LE(e, src.size());
    }
    return;
  }
  check_tokens(*r);
  std::string printed = r->to_string();
  // CR LF is read as LF in one pass, as the compiler does, so a CR CR LF in a
  // literal leaves a CR LF that the next reading changes again.
  if (printed.find("\r\n") != std::string::npos) return;
  // The blank keeps a printed `#!` from reading as a shebang line.
  Result<TokenStream> again = lex(" " + printed, Span{});
  // ASSERT, because the next line dereferences `again`.
  ASSERT_TRUE(again.ok()) << debug_str(src) << " printed as " << debug_str(printed);
  // Shapes include spacing, so printing must keep Joint puncts together and Alone ones apart.
  EXPECT_EQ(shape(*again), shape(*r)) << debug_str(src);
}

TEST(Lexer, RandomInputs) {
  // Fragments that meet at odd places: prefixes, quotes, escapes, comment
  // markers, multi-byte and invalid UTF-8.
  const Vec<std::string_view> pieces = {
      "a",      "r",          "b",    "c",    "_",        "#",    "\"", "'",    "\\",  "/",
      "*",      "!",          "(",    ")",    "[",        "]",    "{",  "}",    " ",   "\n",
      "\r",     "\t",         "0",    "1",    ".",        "e",    "x",  "u",    "{",   "+",
      "-",      "=",          "<",    ">",    "&",        ":",    "r#", "br",   "cr",  "//",
      "/*",     "*/",         "///",  "//!",  "\\u{",     "\\x",  "0x", "1e",   "é",   "\u0301",
      "\u2028", "\U0001F980", "\xff", "\xc3", "\xe2\x82", "\0"sv, "'a", "r#\"", "\"#",
  };
  // The constant seed repeats the same generator output on each run. The distributions built on it
  // may still differ between standard libraries, so a failing input is best kept from the printed
  // message rather than from its iteration number.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> len(0, 24);
  for (int iter = 0; iter < 20000; ++iter) {
    std::string src;
    for (int k = len(rng); k > 0; --k) src += pieces[pick(rng)];
    check_any_input(src);
    // An ASSERT in check_any_input leaves only that helper, so the failure has to be looked up
    // here to end the test at the first bad source.
    if (HasFailure()) {
      ADD_FAILURE() << "first failing input: " << debug_str(src);
      return;
    }
  }
  // The distribution is over `int` because the standard doesn't allow `char` as its type. This
  // loop goes on with the same `rng`, so changing the number of draws above changes these inputs
  // too.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int iter = 0; iter < 5000; ++iter) {
    std::string src;
    for (int k = len(rng); k > 0; --k) src += static_cast<char>(byte(rng));
    check_any_input(src);
    if (HasFailure()) {
      ADD_FAILURE() << "first failing input: " << debug_str(src);
      return;
    }
  }
}

TEST(Lexer, LargeInput) {
  std::string src;
  for (int i = 0; i < 20000; ++i)
    src += "fn f" + std::to_string(i) + "<'a>(x: &'a [u8; 4]) -> u32 { x[0] as u32 } ";
  // The comment opens with more than two stars, so it is a plain one and adds no doc tokens after
  // the string.
  src += "\"" + std::string(100000, 'x') + "\" /*" + std::string(100000, '*') + "*/";
  SourceMap map;
  Result<TokenStream> r = lex(src, map);
  ASSERT_TRUE(r.ok());
  // Each function gives 11 top-level trees: `fn`, the name, `<`, `'`, `a`, `>`, the parameter
  // group, `-`, `>`, `u32` and the body. The string adds one.
  EXPECT_EQ(r->size(), 20000u * 11 + 1);
  // The literal's text keeps its quotes: 100000 characters plus 2.
  EXPECT_EQ(r->back().text().size(), 100002u);
}

}  // namespace
}  // namespace korvo
