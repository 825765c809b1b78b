/*
 * Checks the Rust code that turns an incoming key (an index, a string or bytes) into a field or
 * variant. It works at three levels: deserialize_generated, which emits the `__Field` enum with
 * its visitor and Deserialize impl; deserialize_identifier, which emits the visitor methods alone;
 * and deserialize_custom, which emits the body for a user's own identifier enum. Expected Rust is
 * written as text, lexed by the shared helpers and compared either as tokens or as printed text.
 * The cases mostly differ in what happens to a key that matches no name: an error, a fixed
 * variant, or a capture of the value.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/de/identifier.h"
#include "src/fragment.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using de::identifier::deserialize_custom;
using de::identifier::deserialize_generated;
using de::identifier::deserialize_identifier;
using de::identifier::FieldWithAliases;
using gen_testing::flatten;
using gen_testing::lex_call_site;
using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::show;
using internals::Container;
using internals::Name;

// The names get a default Span, so these sets suit checks of text. Tests of spans take their alias
// sets from parsed fields instead.
std::set<Name> names(std::initializer_list<const char*> texts) {
  std::set<Name> out;
  for (const char* t : texts) out.insert(Name{t, Span{}});
  return out;
}

// From `fn <name>` through its body, or nothing when there is no such method.
TokenStream method(const TokenStream& block, std::string_view name) {
  TokenStream out;
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    // Looks at the top level only. Callers pass either the content of an impl or the output of
    // deserialize_identifier, where the methods are not nested. Whole identifiers are compared, so
    // `visit_str` does not match `visit_borrowed_str`.
    if (!block[i].is_ident("fn") || !block[i + 1].is_ident(name)) continue;
    for (size_t j = i; j < block.size(); ++j) {
      out.push(block[j]);
      if (block[j].is_group(Delimiter::Brace)) return out;
    }
  }
  return out;
}

// Every `fn` name of the block, in order.
Vec<std::string> method_names(const TokenStream& block) {
  Vec<std::string> out;
  // Does not enter groups, so the result is the method list of one impl. Comparing it whole
  // catches extra and missing methods as well as a changed order.
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    if (block[i].is_ident("fn")) out.push_back(block[i + 1].text());
  }
  return out;
}

// The first `n` trees.
TokenStream head(const TokenStream& s, size_t n) {
  TokenStream out;
  // Stops early on a short stream; the comparison then fails without an out-of-range read.
  for (size_t i = 0; i < n && i < s.size(); ++i) out.push(s[i]);
  return out;
}

// The body of the impl whose self type starts with `self_ty`.
TokenStream impl_body(const TokenStream& block, std::string_view self_ty) {
  // The output holds one impl for `__FieldVisitor` and one for `__Field`. Comparing the full
  // identifier after `for` keeps them apart.
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    if (!block[i].is_ident("for") || !block[i + 1].is_ident(self_ty)) continue;
    // Generic arguments such as `<'de>` may stand between the self type and the body, so the
    // search goes on to the first brace group. The content is returned without its braces.
    for (size_t j = i + 2; j < block.size(); ++j) {
      if (block[j].is_group(Delimiter::Brace)) return block[j].stream();
    }
  }
  return {};
}

// Whether the shown tokens hold the tokens of `snippet`.
bool holds(const std::string& shown_tokens, std::string_view snippet) {
  // Printing the snippet by the same route as the output makes spacing equal. The match is a plain
  // substring, so a short snippet could also be found inside a longer token.
  return shown_tokens.find(show(lex_call_site(snippet))) != std::string::npos;
}

// Holds the part of the signature that the visit methods share. The comma after the bound is part
// of the expected tokens.
constexpr const char* kSigTail =
    "-> _korvo::__private229::Result<Self::Value, __E> where __E: _korvo::de::Error,";

// Covers methods that take one `__value` parameter; visit_unit takes none and is spelled out where
// it is checked.
std::string sig(const std::string& method, const std::string& param) {
  return "fn " + method + "<__E>(self, __value: " + param + ") " + kSigTail;
}

// ---------------------------------------------------------------------------
// The generated identifier type

TEST(DeIdentifierGenerated, StructFieldsWithIgnoreArm) {
  // Fields a, skipped b and c: positions 0 and 1 name __field0 and __field2.
  const std::set<Name> a = names({"a"});
  const std::set<Name> c = names({"c"});
  // The entries point at the name sets, so the sets are named locals that outlive the call.
  const Vec<FieldWithAliases> fields = {{de::field_i(0), &a}, {de::field_i(2), &c}};
  // The first extra stream is pasted into the enum as its last variant, which is why it brings its
  // own comma. The second becomes the catch-all of the three match-based methods and must name
  // that same variant.
  Fragment out =
      deserialize_generated(fields, false, false, lex_call_site("__ignore,"),
                            lex_call_site("_korvo::__private229::Ok(__Field::__ignore)"));
  EXPECT_TRUE(out.is_block());
  const std::string ok = "_korvo::__private229::Ok";
  // Since the catch-all yields `__ignore`, no error is built: the output mentions neither FIELDS
  // nor a conversion of bytes to text. The number match ends its catch-all with a comma, while the
  // string and byte matches wrap it in braces.
  EXPECT_TRUE(SameTokens(
      out.tokens,
      "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { __field0, __field2, __ignore, "
      "} #[doc(hidden)] struct __FieldVisitor; "
      "#[automatically_derived] impl<'de> _korvo::de::Visitor<'de> for __FieldVisitor { "
      "type Value = __Field; "
      "fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
      "_korvo::__private229::fmt::Result { "
      "_korvo::__private229::Formatter::write_str(__formatter, \"field identifier\") } " +
          sig("visit_u64", "u64") + " { match __value { 0u64 => " + ok +
          "(__Field::__field0), 1u64 => " + ok + "(__Field::__field2), _ => " + ok +
          "(__Field::__ignore), } } " + sig("visit_str", "&str") + " { match __value { \"a\" => " +
          ok + "(__Field::__field0), \"c\" => " + ok + "(__Field::__field2), _ => { " + ok +
          "(__Field::__ignore) } } } " + sig("visit_bytes", "&[u8]") +
          " { match __value { b\"a\" => " + ok + "(__Field::__field0), b\"c\" => " + ok +
          "(__Field::__field2), _ => { " + ok +
          "(__Field::__ignore) } } } } "
          "#[automatically_derived] impl<'de> _korvo::Deserialize<'de> for __Field { #[inline] "
          "fn deserialize<__D>(__deserializer: __D) -> _korvo::__private229::Result<Self, "
          "__D::Error> where __D: _korvo::Deserializer<'de>, { "
          "_korvo::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor) } }"));
}

TEST(DeIdentifierGenerated, UnknownFieldsFailAgainstFields) {
  // deny_unknown_fields: no catch-all, the runtime's errors, the index count.
  const std::set<Name> a = names({"a"});
  const std::set<Name> c = names({"c"});
  const Vec<FieldWithAliases> fields = {{de::field_i(0), &a}, {de::field_i(2), &c}};
  // Without the two streams there is neither an extra variant nor a replacement arm, so unmatched
  // keys become errors.
  Fragment out = deserialize_generated(fields, false, false, nullopt, nullopt);
  EXPECT_TRUE(SameTokens(head(out.tokens, 7),
                         "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { __field0, "
                         "__field2, }"));
  // Narrowing to the visitor's impl keeps `deserialize`, from the other impl, out of the list of
  // methods.
  const TokenStream body = impl_body(out.tokens, "__FieldVisitor");
  EXPECT_EQ(method_names(body),
            (Vec<std::string>{"expecting", "visit_u64", "visit_str", "visit_bytes"}));
  // The two kept fields answer to 0 and 1 even though the second is named __field2. Index 2
  // therefore falls to the error, whose range counts entries and not source positions.
  EXPECT_TRUE(SameTokens(
      method(body, "visit_u64"),
      sig("visit_u64", "u64") +
          " { match __value { 0u64 => _korvo::__private229::Ok(__Field::__field0), 1u64 => "
          "_korvo::__private229::Ok(__Field::__field2), _ => "
          "_korvo::__private229::Err(_korvo::de::Error::invalid_value("
          "_korvo::de::Unexpected::Unsigned(__value), &\"field index 0 <= i < 2\",)), } }"));
  EXPECT_TRUE(SameTokens(
      method(body, "visit_str"),
      sig("visit_str", "&str") +
          " { match __value { \"a\" => _korvo::__private229::Ok(__Field::__field0), \"c\" => "
          "_korvo::__private229::Ok(__Field::__field2), _ => { "
          "_korvo::__private229::Err(_korvo::de::Error::unknown_field(__value, FIELDS)) } } }"));
  // The error takes the key as text, so the catch-all shadows `__value` with a lossy string before
  // it makes the same unknown_field call as visit_str.
  EXPECT_TRUE(SameTokens(
      method(body, "visit_bytes"),
      sig("visit_bytes", "&[u8]") +
          " { match __value { b\"a\" => _korvo::__private229::Ok(__Field::__field0), b\"c\" => "
          "_korvo::__private229::Ok(__Field::__field2), _ => { "
          "let __value = &_korvo::__private229::from_utf8_lossy(__value); "
          "_korvo::__private229::Err(_korvo::de::Error::unknown_field(__value, FIELDS)) } } }"));
}

TEST(DeIdentifierGenerated, FlattenCapturesEveryUnknownKey) {
  const std::set<Name> a = names({"a"});
  const Vec<FieldWithAliases> fields = {{de::field_i(0), &a}};
  // The capture variant holds Content<'de>, so the enum itself needs the lifetime, and each place
  // that names the type must carry it too.
  Fragment out = deserialize_generated(
      fields, true, false, lex_call_site("__other(_korvo::__private229::de::Content<'de>),"),
      lex_call_site("_korvo::__private229::Ok(__Field::__other(__value))"));
  // `__Field<'de>` in the enum, the visitor's Value and the Deserialize impl.
  EXPECT_TRUE(SameTokens(head(out.tokens, 11),
                         "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field<'de> { "
                         "__field0, __other(_korvo::__private229::de::Content<'de>), }"));
  std::string text = show(out.tokens);
  EXPECT_TRUE(holds(text, "type Value = __Field<'de>;")) << text;
  EXPECT_TRUE(holds(text, "_korvo::Deserialize<'de> for __Field<'de>")) << text;

  const TokenStream body = impl_body(out.tokens, "__FieldVisitor");
  // Capture has to accept keys of many kinds, so the visitor gains methods for bool, the number
  // types, char and unit, plus borrowed forms for strings and bytes. Without flatten there are
  // just four methods.
  EXPECT_EQ(method_names(body),
            (Vec<std::string>{"expecting", "visit_bool", "visit_i8", "visit_i16", "visit_i32",
                              "visit_i64", "visit_u8", "visit_u16", "visit_u32", "visit_u64",
                              "visit_f32", "visit_f64", "visit_char", "visit_unit", "visit_str",
                              "visit_bytes", "visit_borrowed_str", "visit_borrowed_bytes"}));
  // Numbers never match positions.
  EXPECT_TRUE(SameTokens(method(body, "visit_u64"),
                         sig("visit_u64", "u64") +
                             " { _korvo::__private229::Ok(__Field::__other("
                             "_korvo::__private229::de::Content::U64(__value))) }"));
  // The scalar methods wrap the value in the matching Content variant and return it at once, with
  // no match.
  EXPECT_TRUE(SameTokens(method(body, "visit_char"),
                         sig("visit_char", "char") +
                             " { _korvo::__private229::Ok(__Field::__other("
                             "_korvo::__private229::de::Content::Char(__value))) }"));
  // The std::string is needed because two C string pointers cannot be joined with `+`.
  EXPECT_TRUE(
      SameTokens(method(body, "visit_unit"), std::string("fn visit_unit<__E>(self) ") + kSigTail +
                                                 " { _korvo::__private229::Ok(__Field::__other("
                                                 "_korvo::__private229::de::Content::Unit)) }"));
  // A known name keeps its arm under flatten; the capture applies only to what the arms leave
  // over.
  const std::string arm = "\"a\" => _korvo::__private229::Ok(__Field::__field0),";
  const std::string barm = "b\"a\" => _korvo::__private229::Ok(__Field::__field0),";
  // This arm uses `__value` by name, so the string and byte methods must first rebind `__value`
  // from the raw input to a Content value.
  const std::string other = "_korvo::__private229::Ok(__Field::__other(__value))";
  // A plain `&str` may not outlive the call, so it is copied into an owned Content::String before
  // it is stored.
  EXPECT_TRUE(SameTokens(method(body, "visit_str"),
                         sig("visit_str", "&str") + " { match __value { " + arm +
                             " _ => { let __value = _korvo::__private229::de::Content::String("
                             "_korvo::__private229::ToString::to_string(__value)); " +
                             other + " } } }"));
  EXPECT_TRUE(SameTokens(method(body, "visit_bytes"),
                         sig("visit_bytes", "&[u8]") + " { match __value { " + barm +
                             " _ => { let __value = _korvo::__private229::de::Content::ByteBuf("
                             "__value.to_vec()); " +
                             other + " } } }"));
  // Here the input lives for 'de, so Content::Str can keep the reference and no copy is made.
  EXPECT_TRUE(SameTokens(method(body, "visit_borrowed_str"),
                         sig("visit_borrowed_str", "&'de str") + " { match __value { " + arm +
                             " _ => { let __value = _korvo::__private229::de::Content::Str("
                             "__value); " +
                             other + " } } }"));
  // The same split holds for bytes: this method keeps the slice, while visit_bytes makes a vector
  // from it.
  EXPECT_TRUE(SameTokens(method(body, "visit_borrowed_bytes"),
                         sig("visit_borrowed_bytes", "&'de [u8]") + " { match __value { " + barm +
                             " _ => { let __value = _korvo::__private229::de::Content::Bytes("
                             "__value); " +
                             other + " } } }"));
}

// The variant flag wins over the flatten flag when both are true. Treating the two as independent
// would give variant identifiers a lifetime and capture methods.
TEST(DeIdentifierGenerated, VariantsNeverCaptureEvenWithFlatten) {
  const std::set<Name> a = names({"A"});
  const Vec<FieldWithAliases> fields = {{de::field_i(0), &a}};
  Fragment out = deserialize_generated(fields, true, true, nullopt, nullopt);
  std::string text = show(out.tokens);
  // Seven trees reach the brace group, which shows that no `<'de>` follows the name. With the
  // lifetime it would take eleven, since `<`, `'`, `de` and `>` are separate trees.
  EXPECT_TRUE(
      SameTokens(head(out.tokens, 7),
                 "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { __field0, }"));
  const TokenStream body = impl_body(out.tokens, "__FieldVisitor");
  // These are the same four methods as without flatten, so the flag adds nothing here.
  EXPECT_EQ(method_names(body),
            (Vec<std::string>{"expecting", "visit_u64", "visit_str", "visit_bytes"}));
  // The flag also selects the wording, the error function and the list constant. The three checks
  // belong together: a mix of field and variant text would mislead users of the generated code.
  EXPECT_TRUE(holds(text, "\"variant identifier\"")) << text;
  EXPECT_TRUE(holds(text, "unknown_variant(__value, VARIANTS)")) << text;
  EXPECT_TRUE(holds(text, "&\"variant index 0 <= i < 1\",")) << text;
}

// ---------------------------------------------------------------------------
// The visitor methods

TEST(DeIdentifierMethods, AliasesInTextOrderWithTheirSpans) {
  auto p = gen_testing::parse(
      "struct S { #[korvo(rename = \"b\", alias = \"c\", alias = \"a\")] x: u8, y: u8 }");
  ASSERT_TRUE(p);
  gen_testing::with_container(
      *p,
      [&](const Container& cont) {
        // Uses the alias sets from the parsed fields, not hand-made ones, because the real spans
        // are what is checked further down.
        const auto& fs = cont.data.as_struct()->fields;
        const Vec<FieldWithAliases> fields = {{de::field_i(0), &fs[0].attrs.aliases()},
                                              {de::field_i(1), &fs[1].attrs.aliases()}};
        // The first argument is the type path to put before `::__field0`. The result holds bare
        // methods with no impl around them, so method() can search it directly.
        Fragment out = deserialize_identifier(lex_call_site("__Field"), fields, false, nullopt,
                                              nullopt, false, nullopt);
        const std::string ok = "_korvo::__private229::Ok";
        // The source order is b, c, a, but the arms follow the set's order: a, b, c. Three names
        // lead to __field0, and `y`, which has no attribute, is matched by its own name.
        const std::string arms = "\"a\" => " + ok + "(__Field::__field0), \"b\" => " + ok +
                                 "(__Field::__field0), \"c\" => " + ok +
                                 "(__Field::__field0), \"y\" => " + ok + "(__Field::__field1),";
        EXPECT_TRUE(SameTokens(method(out.tokens, "visit_str"),
                               sig("visit_str", "&str") + " { match __value { " + arms +
                                   " _ => { _korvo::__private229::Err(_korvo::de::Error::"
                                   "unknown_field(__value, FIELDS)) } } }"));
        // Index arms count entries, not names.
        EXPECT_TRUE(holds(show(out.tokens), "&\"field index 0 <= i < 2\","));

        // Names at their literal or identifier; byte strings at the call site.
        Vec<std::string> str_spans, byte_spans;
        for (const TokenTree& t : flatten(method(out.tokens, "visit_str"))) {
          // The first character tells the literals apart: a quote opens a string and `b` opens a
          // byte string. Other literals, such as numbers, fit neither test.
          if (t.is_literal() && t.text().front() == '"') str_spans.push_back(p->text_at(t.span()));
        }
        for (const TokenTree& t : flatten(method(out.tokens, "visit_bytes"))) {
          if (t.is_literal() && t.text().front() == 'b') byte_spans.push_back(p->text_at(t.span()));
        }
        // Renames and aliases point at their attribute literals, quotes included; `y` points at
        // the field's identifier. An error in the generated code can thus be traced to the right
        // place in the user's source.
        EXPECT_EQ(str_spans, (Vec<std::string>{"\"a\"", "\"b\"", "\"c\"", "y"}));
        EXPECT_EQ(byte_spans, (Vec<std::string>{"", "", "", ""}));
      },
      internals::Derive::Deserialize);
}

TEST(DeIdentifierMethods, ExpectationAndBorrowedArms) {
  const std::set<Name> a = names({"A"});
  // The target is an ordinary identifier here, so the arms read `E::A` and show that the path and
  // the variant name are simply joined.
  const Vec<FieldWithAliases> fields = {{SyntaxToken::ident("A"), &a}};
  // An unmatched arm suppresses the lossy text of bytes; a borrowed arm adds
  // the borrowed methods, which use it in place of the owned one.
  Fragment out = deserialize_identifier(lex_call_site("E"), fields, true, lex_call_site("OWNED"),
                                        lex_call_site("BORROWED"), false, "what I expect");
  // Passing a borrowed arm adds two methods but not the scalar ones, since those depend on the
  // capture flag, which is false here.
  EXPECT_EQ(method_names(out.tokens),
            (Vec<std::string>{"expecting", "visit_u64", "visit_str", "visit_bytes",
                              "visit_borrowed_str", "visit_borrowed_bytes"}));
  // The text passed as the last argument replaces the default wording of the expectation.
  EXPECT_TRUE(SameTokens(method(out.tokens, "expecting"),
                         "fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) "
                         "-> _korvo::__private229::fmt::Result { "
                         "_korvo::__private229::Formatter::write_str(__formatter, "
                         "\"what I expect\") }"));
  // A number has nothing to borrow, so an unmatched index uses the owned arm even when a borrowed
  // one exists.
  EXPECT_TRUE(SameTokens(method(out.tokens, "visit_u64"),
                         sig("visit_u64", "u64") +
                             " { match __value { 0u64 => _korvo::__private229::Ok(E::A), _ => "
                             "OWNED, } }"));
  EXPECT_TRUE(SameTokens(method(out.tokens, "visit_bytes"),
                         sig("visit_bytes", "&[u8]") +
                             " { match __value { b\"A\" => _korvo::__private229::Ok(E::A), _ => { "
                             "OWNED } } }"));
  // The arms for known names are the same as in visit_bytes; just the catch-all and the lifetime
  // of the parameter differ.
  EXPECT_TRUE(SameTokens(method(out.tokens, "visit_borrowed_bytes"),
                         sig("visit_borrowed_bytes", "&'de [u8]") +
                             " { match __value { b\"A\" => _korvo::__private229::Ok(E::A), _ => { "
                             "BORROWED } } }"));
}

TEST(DeIdentifierMethods, BytesOfNamesAreEscaped) {
  // A name with a quote, a backslash and a non-ASCII character.
  const std::set<Name> a = names({"a\"b\\c\xc3\xa9"});
  const Vec<FieldWithAliases> fields = {{de::field_i(0), &a}};
  Fragment out = deserialize_identifier(lex_call_site("__Field"), fields, false, nullopt, nullopt,
                                        false, nullopt);
  const TokenStream bytes = method(out.tokens, "visit_bytes");
  const TokenStream str = method(out.tokens, "visit_str");
  // The next step indexes `size() - 1`, which would wrap on an empty stream, so a missing method
  // has to stop the test here.
  ASSERT_FALSE(bytes.empty());
  // The last tree of a method is its body. Inside, tree 0 is `match`, tree 1 is `__value` and tree
  // 2 is the brace group with the arms, whose first tree is the literal under test.
  const TokenTree& match_body = bytes[bytes.size() - 1].stream()[2];
  ASSERT_TRUE(match_body.is_group(Delimiter::Brace)) << show(bytes);
  // A Rust byte string may hold ASCII characters only, so the two UTF-8 bytes of the last
  // character must appear as hex escapes.
  EXPECT_EQ(match_body.stream()[0].text(), "b\"a\\\"b\\\\c\\xc3\\xa9\"");
  const TokenTree& str_match = str[str.size() - 1].stream()[2];
  // A normal string literal may contain the character itself, so here just the quote and the
  // backslash are escaped.
  EXPECT_EQ(str_match.stream()[0].text(), "\"a\\\"b\\\\c\xc3\xa9\"");
}

// ---------------------------------------------------------------------------
// Identifier enums

// The body of `source`, an enum marked as an identifier.
std::string custom_body(std::string_view source) {
  auto p = gen_testing::parse(source);
  // Returns instead of asserting, because fatal gtest assertions need a function that returns
  // void.
  if (!p) return "";
  std::string out;
  gen_testing::with_container(
      *p,
      [&](const Container& cont) {
        const de::Parameters params(cont);
        Fragment body = deserialize_custom(params, cont.data.as_enum()->variants, cont.attrs);
        // The generated code is a run of items and statements (constant, struct, impl, `let`)
        // followed by a call, so it has to be a block and not a lone expression.
        EXPECT_TRUE(body.is_block());
        // The tokens are turned into a string inside the callback, so nothing that refers to the
        // container leaves it.
        out = show(body.tokens);
      },
      internals::Derive::Deserialize);
  return out;
}

// Sends expected Rust through the same lexer and printer as custom_body, so the two results can be
// compared as plain strings.
std::string shown(std::string_view source) {
  return show(lex_call_site(source));
}

TEST(DeIdentifierCustom, PlainFieldIdentifier) {
  // Every variant is recognised, skipped ones included.
  const std::string ok = "_korvo::__private229::Ok";
  // Unlike the generated `__Field`, this output brings its own FIELDS list and calls
  // deserialize_identifier itself. Skipped B still gets a name and index 1, so the range ends at
  // 2. `rename_all` changes the matched text to "a" and "b", but the results stay F::A and F::B.
  // The PhantomData fields use the type and the lifetime, since Rust rejects a struct parameter
  // that is not used.
  EXPECT_EQ(
      custom_body("#[korvo(field_identifier, rename_all = \"lowercase\")] enum F { A, "
                  "#[korvo(skip_deserializing)] B }"),
      shown("#[doc(hidden)] const FIELDS: &'static [&'static str] = &[\"a\", \"b\"]; "
            "#[doc(hidden)] struct __FieldVisitor<'de> { "
            "marker: _korvo::__private229::PhantomData<F>, "
            "lifetime: _korvo::__private229::PhantomData<&'de ()>, } "
            "#[automatically_derived] impl<'de> _korvo::de::Visitor<'de> for __FieldVisitor<'de> { "
            "type Value = F; "
            "fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
            "_korvo::__private229::fmt::Result { "
            "_korvo::__private229::Formatter::write_str(__formatter, \"field identifier\") } " +
            sig("visit_u64", "u64") + " { match __value { 0u64 => " + ok + "(F::A), 1u64 => " + ok +
            "(F::B), _ => _korvo::__private229::Err(_korvo::de::Error::invalid_value("
            "_korvo::de::Unexpected::Unsigned(__value), &\"field index 0 <= i < 2\",)), } } " +
            sig("visit_str", "&str") + " { match __value { \"a\" => " + ok + "(F::A), \"b\" => " +
            ok +
            "(F::B), _ => { _korvo::__private229::Err(_korvo::de::Error::unknown_field(__value, "
            "FIELDS)) } } } " +
            sig("visit_bytes", "&[u8]") + " { match __value { b\"a\" => " + ok +
            "(F::A), b\"b\" => " + ok +
            "(F::B), _ => { let __value = &_korvo::__private229::from_utf8_lossy(__value); "
            "_korvo::__private229::Err(_korvo::de::Error::unknown_field(__value, FIELDS)) } } } } "
            "let __visitor = __FieldVisitor { "
            "marker: _korvo::__private229::PhantomData::<F>, "
            "lifetime: _korvo::__private229::PhantomData, }; "
            "_korvo::Deserializer::deserialize_identifier(__deserializer, __visitor)"));
}

TEST(DeIdentifierCustom, LastVariantDecidesUnmatchedInput) {
  // `present` and `absent` hold snippets and not whole outputs, so a case states just the tokens
  // its last variant decides.
  struct Case {
    const char* source;
    Vec<std::string> present;
    Vec<std::string> absent;
  };
  // Deserializes the inner type of the newtype variant from the key itself, then applies the
  // variant's constructor to a successful result. An error from the inner type passes through
  // unchanged.
  const std::string map_other =
      "_korvo::__private229::Result::map(_korvo::Deserialize::deserialize("
      "_korvo::__private229::de::IdentifierDeserializer::from(__value)), F::Other)";
  // The Borrowed wrapper marks the input as living for the visitor's lifetime, which is what lets
  // an inner `&str` refer to it without a copy.
  const std::string map_borrowed_other =
      "_korvo::__private229::Result::map(_korvo::Deserialize::deserialize("
      "_korvo::__private229::de::IdentifierDeserializer::from("
      "_korvo::__private229::de::Borrowed(__value))), F::Other)";
  // The absent lists carry the main rule: a catch-all variant has neither a name nor an index of
  // its own, hence no "Z", "Other" or 1u64. This differs from the generated variant identifier,
  // where an `other` variant still matches its own name. FIELDS is missing in those cases because
  // no unknown_field error refers to it. The bound `'de: 'a` says that the input must outlive what
  // the enum borrows.
  const Vec<Case> cases = {
      // `other` last: no list constant, unknown input yields that variant.
      {"#[korvo(field_identifier)] enum F { A, #[korvo(other)] Z }",
       {"type Value = F;", "_ => _korvo::__private229::Ok(F::Z),",
        "_ => { _korvo::__private229::Ok(F::Z) }", "\"field identifier\""},
       {"FIELDS", "from_utf8_lossy", "\"Z\"", "visit_borrowed_str", "1u64"}},
      // A newtype last: unknown input goes to its type, borrowed input wrapped.
      {"#[korvo(field_identifier)] enum F<'a> { A, Other(&'a str) }",
       {"_ => " + map_other + ",", "_ => { " + map_other + " }",
        "fn visit_borrowed_str<__E>(self, __value: &'de str)",
        "_ => { " + map_borrowed_other + " }", "struct __FieldVisitor<'de: 'a, 'a>",
        "type Value = F<'a>;", "PhantomData::<F<'a>>",
        "_korvo::de::Visitor<'de> for __FieldVisitor<'de, 'a>"},
       {"FIELDS", "from_utf8_lossy", "\"Other\"", "1u64"}},
      // A unit last: all recognised.
      {"#[korvo(variant_identifier)] enum V { N, U }",
       {"#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[\"N\", \"U\"];",
        "0u64 => _korvo::__private229::Ok(V::N), 1u64 => _korvo::__private229::Ok(V::U),",
        "&\"variant index 0 <= i < 2\",", "unknown_variant(__value, VARIANTS)"},
       {"visit_borrowed_str"}},
      // A 'static borrow: the visitor names 'static and has no 'de parameter.
      {"#[korvo(field_identifier)] enum F { A, Other(&'static str) }",
       {"_korvo::__private229::PhantomData<&'static ()>,",
        "impl _korvo::de::Visitor<'static> for __FieldVisitor"},
       {"__FieldVisitor<'de>", "PhantomData<&'de ()>"}},
      // The container's own text replaces the fixed one.
      {"#[korvo(field_identifier, expecting = \"a key\")] enum F { A }",
       {"_korvo::__private229::Formatter::write_str(__formatter, \"a key\")"},
       {"\"field identifier\""}},
  };
  for (const Case& c : cases) {
    std::string body = custom_body(c.source);
    // The source, the snippet and the full output go into the message, because many cases share
    // this one check.
    for (const std::string& s : c.present) {
      EXPECT_TRUE(holds(body, s)) << c.source << "\n  lacks: " << s << "\n  in: " << body;
    }
    // Catches leftovers that a present check cannot see, such as a list constant that nothing uses
    // or an arm for the catch-all variant.
    for (const std::string& s : c.absent) {
      EXPECT_FALSE(holds(body, s)) << c.source << "\n  has: " << s << "\n  in: " << body;
    }
  }
}

TEST(DeIdentifierCustom, BorrowedMethodsTakeTheLifetimeTheImplVisits) {
  // Under a 'static borrow the impl declares no 'de for the borrowed methods.
  const std::string map = "_korvo::__private229::Result::map(_korvo::Deserialize::deserialize(";
  const std::string from = "_korvo::__private229::de::IdentifierDeserializer::from(";
  const std::string ok = "_korvo::__private229::Ok";
  // `Other` gets no arm here, since it is the newtype that receives whatever does not match.
  const std::string arms = "\"Id\" => " + ok + "(K::Id), \"Name\" => " + ok + "(K::Name),";
  const std::string barms = "b\"Id\" => " + ok + "(K::Id), b\"Name\" => " + ok + "(K::Name),";
  // The prefixes leave three parentheses open. The two before the comma close `from` and
  // `deserialize`, and the last one closes `map`.
  const std::string owned = map + from + "__value)), K::Other)";
  const std::string borrowed =
      map + from + "_korvo::__private229::de::Borrowed(__value))), K::Other)";
  // Compares the whole body, so a stray 'de in any signature fails the test. The borrowed methods
  // take `&'static str` and `&'static [u8]`, to agree with the Visitor<'static> impl. visit_str
  // and visit_bytes keep plain references and use the owned arm, because their input need not last
  // beyond the call. Id and Name take indexes 0 and 1, and a larger index goes to `Other`.
  EXPECT_EQ(
      custom_body("#[korvo(field_identifier)] enum K { Id, Name, Other(&'static str) }"),
      shown("#[doc(hidden)] struct __FieldVisitor { "
            "marker: _korvo::__private229::PhantomData<K>, "
            "lifetime: _korvo::__private229::PhantomData<&'static ()>, } "
            "#[automatically_derived] impl _korvo::de::Visitor<'static> for __FieldVisitor { "
            "type Value = K; "
            "fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
            "_korvo::__private229::fmt::Result { "
            "_korvo::__private229::Formatter::write_str(__formatter, \"field identifier\") } " +
            sig("visit_u64", "u64") + " { match __value { 0u64 => " + ok + "(K::Id), 1u64 => " +
            ok + "(K::Name), _ => " + owned + ", } } " + sig("visit_str", "&str") +
            " { match __value { " + arms + " _ => { " + owned + " } } } " +
            sig("visit_bytes", "&[u8]") + " { match __value { " + barms + " _ => { " + owned +
            " } } } " + sig("visit_borrowed_str", "&'static str") + " { match __value { " + arms +
            " _ => { " + borrowed + " } } } " + sig("visit_borrowed_bytes", "&'static [u8]") +
            " { match __value { " + barms + " _ => { " + borrowed + " } } } } " +
            "let __visitor = __FieldVisitor { "
            "marker: _korvo::__private229::PhantomData::<K>, "
            "lifetime: _korvo::__private229::PhantomData, }; "
            "_korvo::Deserializer::deserialize_identifier(__deserializer, __visitor)"));
}

// An enum without variants has no last variant to act as a catch-all, so the error path is taken
// and the empty list must still be emitted for unknown_variant to name it.
TEST(DeIdentifierCustom, EmptyEnumListsNothing) {
  std::string body = custom_body("#[korvo(variant_identifier)] enum V {}");
  EXPECT_TRUE(holds(body, "const VARIANTS: &'static [&'static str] = &[];")) << body;
  // With no arms, the match consists of its catch-all alone, and the range 0 <= i < 0 accepts no
  // index.
  EXPECT_TRUE(holds(body,
                    "match __value { _ => _korvo::__private229::Err(_korvo::de::Error::"
                    "invalid_value(_korvo::de::Unexpected::Unsigned(__value), "
                    "&\"variant index 0 <= i < 0\",)), }"))
      << body;
  EXPECT_TRUE(holds(body,
                    "match __value { _ => { _korvo::__private229::Err(_korvo::de::Error::"
                    "unknown_variant(__value, VARIANTS)) } }"))
      << body;
}

TEST(DeIdentifierCustom, NotAnIdentifierEnumIsAnInternalError) {
  // The enum has neither `field_identifier` nor `variant_identifier`. deserialize_custom requires
  // one of them, so calling it for this enum is a mistake in the generator, not in the user's
  // source.
  auto p = gen_testing::parse("enum E { A }");
  ASSERT_TRUE(p);
  gen_testing::with_container(
      *p,
      [&](const Container& cont) {
        const de::Parameters params(cont);
        // The exception is caught inside the callback, so it does not unwind through
        // with_container.
        try {
          deserialize_custom(params, cont.data.as_enum()->variants, cont.attrs);
          // Reached if the call returns normally. Without it, a missing exception would let the
          // test pass.
          ADD_FAILURE() << "no error";
        } catch (const InternalError& e) {
          // Compares the characters of the message; comparing the two pointers for equality would
          // say nothing about the text.
          EXPECT_STREQ(e.what(), "internal error: entered unreachable code");
        }
      },
      internals::Derive::Deserialize);
}

}  // namespace
}  // namespace korvo
