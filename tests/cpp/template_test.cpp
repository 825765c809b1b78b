/*
 * Tests the token templates in two stages. At compile time, static_asserts probe which template
 * texts lex and which argument sets bind, so a wrong answer there stops the build. At run time,
 * gtest cases expand templates with quote and its variants, flatten the resulting stream into
 * strings with describe, and compare those with a hand-written list. The flattened form shows
 * joint spacing, group boundaries and spans, so a mismatch in one of these fails a case just as
 * wrong text does.
 */
#include "platform/template.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <type_traits>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/vec.h"

namespace korvo {
namespace {

namespace td = template_detail;

// ---------------------------------------------------------------------------
// Template text the build must reject. A template compiles when both its
// lexing and its binding to the argument types are constant expressions.

template <FixedString T>
constexpr bool lexes = requires {
  typename std::integral_constant<size_t, td::lex(T).counts.ops>;
};

// Builds the ArgInfo array from each argument type's static info and calls bind as a constant
// expression. When bind cannot be evaluated at compile time the requires-expression is false
// rather than a hard error, which is what lets the assertions below expect rejection.
template <FixedString T, class... Args>
constexpr bool binds = requires {
  typename std::integral_constant<
      size_t, td::bind<T>(std::array<td::ArgInfo, sizeof...(Args)>{Args::info...}).arg.size()>;
};

// Argument type for a single stream. Only the type is needed, since binding is decided from static
// info without a value.
template <FixedString N>
using One = td::NamedArg<N, const TokenStream, false>;
// The list counterpart of One: its value type is a Vec, so binding treats it as something to
// iterate over.
template <FixedString N>
using List = td::NamedArg<N, const Vec<TokenStream>, false>;

static_assert(lexes<"a ( b [ c ] { d } )">);
static_assert(!lexes<"a ( b ]">);
static_assert(!lexes<"a ( b">);
static_assert(!lexes<"a ) b">);
// A backtick or a non-ASCII letter is rejected as template code but accepted inside a string
// literal, as the next two lines show.
static_assert(!lexes<"a ` b">);
static_assert(!lexes<"caf\u00e9">);
static_assert(lexes<"\"caf\u00e9 `{}`\"">);
static_assert(!lexes<"a // comment">);
static_assert(!lexes<"a /* comment */">);
static_assert(!lexes<"\"unterminated">);
static_assert(!lexes<"\"x\"suffix">);
static_assert(!lexes<"c\"x\"">);
static_assert(!lexes<"b'x'">);
// Raw strings are refused although raw identifiers pass. `r#self` is refused too, because `self`
// cannot be a raw identifier.
static_assert(!lexes<"r#\"raw\"#">);
static_assert(lexes<"r#type">);
static_assert(!lexes<"r#self">);
static_assert(!lexes<"0x1f">);
static_assert(!lexes<"1u33">);
static_assert(lexes<"1_000usize">);
static_assert(!lexes<"'ab'">);
// The text reads as the character literal `' '` followed by a lone apostrophe. That apostrophe has
// a space after it, so it starts neither a character nor a lifetime.
static_assert(!lexes<"' '' x">);
static_assert(!lexes<"x '">);
static_assert(lexes<"#(#a),*">);
// A repetition needs at least one interpolation inside it, so both an empty body and a body of
// plain tokens fail.
static_assert(!lexes<"#()*">);
static_assert(!lexes<"#(a)*">);
// The star must close the repetition: it may not be missing, with or without a separator, nor be
// set apart by a space. Nesting one repetition in another fails as well.
static_assert(!lexes<"#(#a)">);
static_assert(!lexes<"#(#a),">);
static_assert(!lexes<"#(#a) *">);
static_assert(!lexes<"#(#a #(#b)*)*">);
// The longer run of parentheses fails where this one passes, so the pair pins the limit on nesting
// depth from both sides.
static_assert(lexes<"((((((((((((((((((((((((((((((((x))))))))))))))))))))))))))))))))">);
static_assert(!lexes<"(((((((((((((((((((((((((((((((((x)))))))))))))))))))))))))))))))))">);

static_assert(binds<"#x #x", One<"x">>);
// Names must match in both directions: an interpolation without an argument fails, and so does an
// argument the template does not use. Passing the same name twice fails too.
static_assert(!binds<"#x", One<"y">>);
static_assert(!binds<"#x", One<"x">, One<"y">>);
static_assert(!binds<"#x", One<"x">, One<"x">>);
// A list may appear only inside a repetition, and each repetition needs a list of its own to set
// its length. In the last case below `#(#a)*` has one, but `#(#x)*` does not, so the whole
// template is rejected.
static_assert(!binds<"#x", List<"x">>);
static_assert(!binds<"#(#x)*", One<"x">>);
static_assert(binds<"#(#a #x)*", List<"a">, One<"x">>);
static_assert(!binds<"#(#a)* #(#x)*", List<"a">, One<"x">>);

// ---------------------------------------------------------------------------
// Streams written out token by token: `a` an identifier, `:j` a joint punct,
// `lit 0u32` a literal, `(` ... `)` a group, `@7` a span other than the call
// site (on a group's open entry its span, on the close entry span_close()).

std::string at(Span s) {
  // Call-site tokens get no suffix, so expected lists mention a span only where it differs: span 7
  // gives `@7`.
  return s.is_call_site() ? "" : "@" + std::to_string(s.id);
}

// Appends entries for the stream in order and recurses into groups. The contents of a group land
// between its open and close entries, so the flat list still shows nesting.
void describe_into(Vec<std::string>& out, const TokenStream& stream) {
  for (const TokenTree& t : stream) {
    switch (t.kind()) {
      case TokenKind::Ident:
        // The `r#` prefix is added from the raw flag, since text() holds the name without it.
        out.push_back((t.raw() ? "r#" : "") + t.text() + at(t.span()));
        break;
      case TokenKind::Punct:
        // Building a std::string from the character makes the `+` a concatenation; with a bare
        // char it would be arithmetic on the pointer to the suffix.
        out.push_back(std::string(1, t.ch()) + (t.spacing() == Spacing::Joint ? "j" : "") +
                      at(t.span()));
        break;
      case TokenKind::Literal:
        out.push_back("lit " + t.text() + at(t.span()));
        break;
      case TokenKind::Group: {
        // Both tables are indexed by the numeric value of the delimiter, so their order must
        // follow that enum: parenthesis, brace, bracket, none. Reordering the enum would mislabel
        // groups here.
        static constexpr const char* kOpen[] = {"(", "{", "[", "<none>"};
        static constexpr const char* kClose[] = {")", "}", "]", "</none>"};
        int d = static_cast<int>(t.delimiter());
        out.push_back(kOpen[d] + at(t.span()));
        describe_into(out, t.stream());
        // The closing entry uses span_close(), so a group whose two ends carry different spans can
        // be told apart.
        out.push_back(kClose[d] + at(t.span_close()));
        break;
      }
    }
  }
}

Vec<std::string> describe(const TokenStream& stream) {
  Vec<std::string> out;
  describe_into(out, stream);
  return out;
}

using Tokens = Vec<std::string>;

// Holds an expanded stream and its expected entries. The streams are built while the case list is
// initialised, so a template that throws ends the test before any case is compared.
struct Case {
  TokenStream got;
  Tokens want;
};

// EXPECT_EQ does not stop the loop, so one run reports each failing case; the index tells them
// apart.
void expect_cases(const Vec<Case>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(describe(cases[i].got), cases[i].want) << "case " << i;
  }
}

// With no span given, the identifiers sit at the call site and so print without a suffix.
TokenStream idents(std::initializer_list<const char*> names, Span span = {}) {
  TokenStream out;
  for (const char* n : names) out.push(make_ident(n, span));
  return out;
}

// Makes one single-identifier stream per name, so the list has as many elements as there are
// names.
Vec<TokenStream> ident_list(std::initializer_list<const char*> names) {
  Vec<TokenStream> out;
  for (const char* n : names) out.push_back(idents({n}));
  return out;
}

// ---------------------------------------------------------------------------
// Lexing of template text

TEST(TemplateText, PunctSpacingFollowsTheCompiler) {
  // A punct is joint only when another punct follows with no gap. In `Vec<u8>,` the `>` touches
  // the comma and prints as `>j`, while in `- -1` both minus signs stand alone: a space follows
  // the first and a digit the second. `self.0.1` must give two integer literals, not one float.
  expect_cases({
      {quote<"a::b">(), {"a", ":j", ":", "b"}},
      {quote<"fn f() -> T">(), {"fn", "f", "(", ")", "-j", ">", "T"}},
      {quote<"x => y">(), {"x", "=j", ">", "y"}},
      {quote<"Option<(..)>>::new()">(),
       {"Option", "<", "(", ".j", ".", ")", ">j", ">j", ":j", ":", "new", "(", ")"}},
      {quote<"(|| x)()">(), {"(", "|j", "|", "x", ")", "(", ")"}},
      {quote<"x: Vec<u8>,">(), {"x", ":", "Vec", "<", "u8", ">j", ","}},
      {quote<"x?; a - -1">(), {"x", "?j", ";", "a", "-", "-", "lit 1"}},
      {quote<"__v @ _ ! ~ $ % ^ * / + <= &&">(),
       {"__v", "@", "_", "!", "~", "$", "%", "^", "*", "/", "+", "<j", "=", "&j", "&"}},
      {quote<"self.0.1">(), {"self", ".", "lit 0", ".", "lit 1"}},
  });
}

// The apostrophe is joint to the name after it, but it does not make the punct before it joint: in
// `&'__a` the `&` stays alone.
TEST(TemplateText, LifetimesAreAJointApostropheAndAnIdent) {
  expect_cases({
      {quote<"&'__a T">(), {"&", "'j", "__a", "T"}},
      {quote<"'de">(), {"'j", "de"}},
      {quote<"impl<'de> X<'de, '_>">(),
       {"impl", "<", "'j", "de", ">", "X", "<", "'j", "de", ",", "'j", "_", ">"}},
      {quote<"&'static [&'static str]">(),
       {"&", "'j", "static", "[", "&", "'j", "static", "str", "]"}},
      {quote<"&mut'a">(), {"&", "mut", "'j", "a"}},
  });
}

// In `##x` the second hash starts the interpolation, so the first is a plain token. It is not
// joint, because what follows is an inserted value rather than a punct; the `=` in `=#x` behaves
// the same way.
TEST(TemplateText, HashIsPlainUnlessItStartsAnInterpolation) {
  expect_cases({
      {quote<"#[doc(hidden)] const X">(), {"#", "[", "doc", "(", "hidden", ")", "]", "const", "X"}},
      {quote<"#![allow(x)]">(), {"#j", "!", "[", "allow", "(", "x", ")", "]"}},
      {quote<"# x #">(), {"#", "x", "#"}},
      {quote<"##x">("x"_a = idents({"y"})), {"#", "y"}},
      {quote<"=#x">("x"_a = idents({"y"})), {"=", "y"}},
  });
}

// Escapes are kept as written, not decoded. `'x)` has no closing quote after one character, so it
// lexes as a lifetime, and tabs, newlines and carriage returns only separate tokens.
TEST(TemplateText, LiteralsKeepTheirSourceText) {
  expect_cases({
      {quote<R"("unknown field `{}`", "a \" b" b"ab")">(),
       {R"(lit "unknown field `{}`")", ",", R"(lit "a \" b")", R"(lit b"ab")"}},
      {quote<"0 1u32 1_000usize 7u64">(), {"lit 0", "lit 1u32", "lit 1_000usize", "lit 7u64"}},
      {quote<R"('a' '\'' '\u{1f600}' 'x)">(),
       {"lit 'a'", R"(lit '\'')", R"(lit '\u{1f600}')", "'j", "x"}},
      {quote<"r#type r#match b">(), {"r#type", "r#match", "b"}},
      {quote<"\t{\n  x\r\n}\n">(), {"{", "x", "}"}},
  });
}

// ---------------------------------------------------------------------------
// Interpolation

TEST(TemplateInterpolation, StreamsTreesAndOptionals) {
  // Gives each inserted value its own span, so the expected lists prove that values keep theirs
  // while the template's tokens stay at the call site. An empty Optional contributes no tokens at
  // all.
  TokenStream value = quote_spanned<"a + b">(Span{4});
  TokenTree name = make_ident("x", Span{3});
  Optional<TokenStream> absent;
  Optional<TokenStream> present = idents({"W"}, Span{5});
  Optional<TokenTree> tree = make_ident("t", Span{6});
  expect_cases({
      {quote<"let #name = #value;">("name"_a = name, "value"_a = value),
       {"let", "x@3", "=", "a@4", "+@4", "b@4", ";"}},
      {quote<"fn f() #where_clause {}">("where_clause"_a = absent),
       {"fn", "f", "(", ")", "{", "}"}},
      {quote<"fn f() #where_clause {}">("where_clause"_a = present),
       {"fn", "f", "(", ")", "W@5", "{", "}"}},
      {quote<"{ #body [#t] }">("body"_a = value, "t"_a = tree),
       {"{", "a@4", "+@4", "b@4", "[", "t@6", "]", "}"}},
      {quote<"#USE #use">("USE"_a = idents({"U"}), "use"_a = idents({"u"})), {"U", "u"}},
  });
}

// `#twice` appears two times and `#repeated` is emitted once per list element. If expansion moved
// tokens out of an rvalue at its first use, the later uses would come out empty.
TEST(TemplateInterpolation, RvaluesStayWholeWhenUsedMoreThanOnce) {
  TokenStream once = idents({"a", "b"});
  TokenStream twice = idents({"c", "d"});
  TokenStream repeated = idents({"e"});
  Vec<TokenStream> list = ident_list({"x", "y"});
  TokenStream got = quote<"#once #twice #twice #(#list #repeated),*">(
      "once"_a = std::move(once), "twice"_a = std::move(twice), "repeated"_a = std::move(repeated),
      "list"_a = std::move(list));
  EXPECT_EQ(describe(got), (Tokens{"a", "b", "c", "d", "c", "d", "x", "e", ",", "y", "e"}));
  // Temporaries live until the call returns.
  EXPECT_EQ(describe(quote<"[#x]">("x"_a = idents({"tmp"}))), (Tokens{"[", "tmp", "]"}));
}

// Both calls add after what the stream already holds. The given span marks both ends of the
// parentheses but not the inserted `c`.
TEST(TemplateInterpolation, AppendsToAnExistingStream) {
  TokenStream out = idents({"before"});
  quote_into<"a::#x">(out, "x"_a = idents({"b"}));
  quote_spanned_into<"(#x)">(out, Span{2}, "x"_a = idents({"c"}));
  EXPECT_EQ(describe(out), (Tokens{"before", "a", ":j", ":", "b", "(@2", "c", ")@2"}));
}

// ---------------------------------------------------------------------------
// Repetitions

TEST(TemplateRepetition, SeparatorsForZeroOneAndThreeElements) {
  // A separator after the closing parenthesis goes between elements only, so three elements get
  // two commas. A comma inside the body belongs to each element, so three elements get three.
  Vec<TokenStream> none;
  Vec<TokenStream> one = ident_list({"a"});
  Vec<TokenStream> three = ident_list({"a", "b", "c"});
  expect_cases({
      {quote<"[#(#v)*]">("v"_a = none), {"[", "]"}},
      {quote<"[#(#v)*]">("v"_a = one), {"[", "a", "]"}},
      {quote<"[#(#v)*]">("v"_a = three), {"[", "a", "b", "c", "]"}},
      {quote<"[#(#v),*]">("v"_a = none), {"[", "]"}},
      {quote<"[#(#v),*]">("v"_a = one), {"[", "a", "]"}},
      {quote<"[#(#v),*]">("v"_a = three), {"[", "a", ",", "b", ",", "c", "]"}},
      {quote<"[#(#v,)*]">("v"_a = none), {"[", "]"}},
      {quote<"[#(#v,)*]">("v"_a = one), {"[", "a", ",", "]"}},
      {quote<"[#(#v,)*]">("v"_a = three), {"[", "a", ",", "b", ",", "c", ",", "]"}},
      {quote<"#(#v)|*">("v"_a = three), {"a", "|", "b", "|", "c"}},
      {quote<"#(#v);*">("v"_a = three), {"a", ";", "b", ";", "c"}},
  });
}

// Lists step together by index while a single value such as `#wrapper` is emitted again in each
// round. With an empty list there are no rounds, so the wrapper is not emitted even once.
TEST(TemplateRepetition, ListsAdvanceInLockstepAndValuesRepeat) {
  Vec<TokenStream> members = ident_list({"x", "y"});
  Vec<TokenStream> values = ident_list({"p", "q"});
  Vec<TokenTree> indices = {int_literal(0), int_literal(1)};
  TokenStream wrapper = idents({"__wrap"});
  Vec<TokenStream> types = ident_list({"A", "B"});
  expect_cases({
      {quote<"S { #(#members: #values),* }">("members"_a = members, "values"_a = values),
       {"S", "{", "x", ":", "p", ",", "y", ":", "q", "}"}},
      {quote<"#(#m: #wrapper.#n),*">("m"_a = members, "wrapper"_a = wrapper, "n"_a = indices),
       {"x", ":", "__wrap", ".", "lit 0", ",", "y", ":", "__wrap", ".", "lit 1"}},
      {quote<"(#(&'__a #t, )*)">("t"_a = types),
       {"(", "&", "'j", "__a", "A", ",", "&", "'j", "__a", "B", ",", ")"}},
      {quote<"#((#t))*">("t"_a = types), {"(", "A", ")", "(", "B", ")"}},
      {quote<"#(#t #wrapper)*">("t"_a = Vec<TokenStream>{}, "wrapper"_a = wrapper), {}},
  });
}

TEST(TemplateRepetition, AnyIndexableListType) {
  std::array<TokenTree, 2> array = {make_ident("a"), make_ident("b")};
  Vec<TokenTree> trees = {make_ident("c"), make_ident("d"), make_ident("e")};
  // Starts at the second element, so the expansion must give `d` and `e` and never `c`.
  std::span<const TokenTree> span(trees.data() + 1, 2);
  // The empty middle element still counts as a round: its `<` and `>` and the separators around it
  // appear with nothing between them.
  Vec<Optional<TokenStream>> optionals = {idents({"f"}), nullopt, idents({"g"})};
  expect_cases({
      {quote<"#(#v),*">("v"_a = array), {"a", ",", "b"}},
      {quote<"#(#v),*">("v"_a = span), {"d", ",", "e"}},
      {quote<"#(<#v>),*">("v"_a = optionals), {"<", "f", ">", ",", "<", ">", ",", "<", "g", ">"}},
  });
}

TEST(TemplateRepetition, ListsOfDifferentLengthsAreAnInternalError) {
  Vec<TokenStream> two = ident_list({"a", "b"});
  Vec<TokenStream> three = ident_list({"c", "d", "e"});
  try {
    // Must throw; otherwise control reaches FAIL on the next line. The lengths are only known at
    // run time, so this cannot be rejected while binding.
    quote<"#(#k: #v),*">("k"_a = two, "v"_a = three);
    FAIL() << "no error";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "lists of different lengths in one template repetition: `#k` has 2, `#v` has 3");
  }
  // A zero-length list against three elements is also a mismatch, not an empty expansion.
  EXPECT_THROW((quote<"#(#k #k #v)*">("k"_a = three, "v"_a = Vec<TokenStream>{})), InternalError);
}

// ---------------------------------------------------------------------------
// Spans

TEST(TemplateSpans, OwnTokensAtCallSiteOrTheGivenSpan) {
  // One element sits at the call site and one at span 2. Under Span{7} the first still prints as
  // plain `p`, which shows that inserted tokens are not given the template's span, while the
  // separator comma is.
  Vec<TokenStream> list = {idents({"p"}), idents({"q"}, Span{2})};
  TokenTree c = make_ident("c", Span{3});
  TokenTree private_segment = make_ident("__private229");
  expect_cases({
      {quote<"#(#a),* f([b]) { #c }">("a"_a = list, "c"_a = c),
       {"p", ",", "q@2", "f", "(", "[", "b", "]", ")", "{", "c@3", "}"}},
      {quote_spanned<"#(#a),* f([b]) { #c }">(Span{7}, "a"_a = list, "c"_a = c),
       {"p", ",@7", "q@2", "f@7", "(@7", "[@7", "b@7", "]@7", ")@7", "{@7", "c@3", "}@7"}},
      {quote_spanned<"_korvo::#private::de::missing_field">(Span{9}, "private"_a = private_segment),
       {"_korvo@9", ":j@9", ":@9", "__private229", ":j@9", ":@9", "de@9", ":j@9", ":@9",
        "missing_field@9"}},
      {quote_spanned<"&'a r#x 0 \"s\"">(Span{8}),
       {"&@8", "'j@8", "a@8", "r#x@8", "lit 0@8", "lit \"s\"@8"}},
  });
}

// ---------------------------------------------------------------------------
// Token helpers

TEST(TemplateHelpers, Identifiers) {
  TokenTree id = make_ident("__field0", Span{2});
  EXPECT_TRUE(id.is_ident("__field0"));
  EXPECT_EQ(id.span(), Span{2});
  EXPECT_TRUE(make_ident("_").is_ident("_"));
  EXPECT_TRUE(make_ident("$crate").is_ident("$crate"));
  EXPECT_TRUE(make_ident("caf\u00e9").is_ident("caf\u00e9"));
  // The name is passed without any `r#` prefix, and `$` is accepted in `$crate` but not in `$x`.
  // Non-ASCII letters are fine here, unlike in template text.
  for (const char* bad : {"", "1a", "a b", "r#type", "a-b", "$x", "a\n"}) {
    EXPECT_THROW(make_ident(bad), InternalError) << bad;
  }
}

TEST(TemplateHelpers, Literals) {
  struct LiteralCase {
    TokenTree got;
    std::string text;
  };
  // The largest 32-bit and 64-bit values check that numbers print as unsigned. Strings escape
  // quotes, backslashes and newlines but keep `é` as it is, whereas a byte string writes the byte
  // 0xff as an escape.
  LiteralCase cases[] = {
      {int_literal(0), "0"},
      {int_literal(42), "42"},
      {u32_literal(4294967295u), "4294967295u32"},
      {u64_literal(18446744073709551615ull), "18446744073709551615u64"},
      {usize_literal(3), "3usize"},
      {string_literal("a\"b\\c\n"), R"("a\"b\\c\n")"},
      {string_literal("caf\u00e9"), "\"caf\u00e9\""},
      {byte_string_literal("a\xff"), R"(b"a\xff")"},
  };
  for (const LiteralCase& c : cases) {
    EXPECT_TRUE(c.got.is_literal()) << c.text;
    EXPECT_EQ(c.got.text(), c.text);
    EXPECT_TRUE(c.got.span().is_call_site());
  }
  // The span is an optional last argument; the loop above covers its call-site default.
  EXPECT_EQ(string_literal("x", Span{4}).span(), Span{4});
  EXPECT_EQ(u32_literal(1, Span{5}).span(), Span{5});
}

}  // namespace
}  // namespace korvo
