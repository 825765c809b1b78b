/*
 * Runs the derive entry points and the shared front end on small items given as text and checks
 * the errors or tokens that come back. Input lexes the text and keeps the source map beside the
 * tokens, so that a reported span can be matched to the words it covers. The entry tests go
 * through expect_entry, which picks the check from whether messages are expected: clean output, or
 * a list read back by compile_errors. The later tests parse the item and call front::expand with
 * callbacks, to see in which order they run and which problem stops the road.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/contents.h"
#include "platform/internal_error.h"
#include "platform/lexer.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/vec.h"
#include "src/front.h"
#include "src/lib.h"
#include "tests/cpp/model_test_util.h"

namespace korvo {
namespace {

using internals::Container;
using internals::Ctxt;
using internals::Derive;
using internals::model_testing::expect_messages;
using internals::model_testing::Want;

// The source of one item with every token at a span of its byte range.
struct Input {
  std::string source;
  SourceMap map;
  TokenStream tokens;

  // Lexes the member copy rather than src, so the text belongs to this object. A constructor
  // cannot return an error, so a failed lex is recorded as a test failure and leaves the tokens
  // empty.
  explicit Input(std::string_view src) : source(src) {
    Result<TokenStream> lexed = lex(source, map);
    if (lexed) {
      tokens = std::move(*lexed);
    } else {
      ADD_FAILURE() << "lex failed: " << lexed.error().text();
    }
  }
};

// The messages of an entry's output, which must consist of nothing but
// `::core::compile_error!{"..."}` calls; nullopt (with a failure) otherwise.
Optional<SpannedError> compile_errors(const TokenStream& out) {
  Optional<SpannedError> errors;
  // One error is eight trees: two colons, `core`, two colons, `compile_error`, `!` and the brace
  // group. Three errors give 24 trees; a count such as 23 cannot be a whole list. The check also
  // keeps out[i + 7] within bounds in the loop.
  if (out.size() % 8 != 0) {
    ADD_FAILURE() << "not a list of compile errors: " << out.to_string();
    return nullopt;
  }
  for (size_t i = 0; i < out.size(); i += 8) {
    // The order of the tests matters: the group is known to be a brace group with one tree before
    // its first tree is read.
    const bool shape = out[i].is_punct(':') && out[i + 1].is_punct(':') &&
                       out[i + 2].is_ident("core") && out[i + 3].is_punct(':') &&
                       out[i + 4].is_punct(':') && out[i + 5].is_ident("compile_error") &&
                       out[i + 6].is_punct('!') && out[i + 7].is_group(Delimiter::Brace) &&
                       out[i + 7].stream().size() == 1 && out[i + 7].stream()[0].is_literal();
    if (!shape) {
      ADD_FAILURE() << "not a compile error: " << out.to_string();
      return nullopt;
    }
    StringLiteralSyntax lit{SyntaxToken(out[i + 7].stream()[0])};
    // The span runs from the leading colon to the brace group, the two ends of the call, and the
    // literal gives the message text.
    SpannedError one(out[i].span(), out[i + 7].span(), string_value(lit));
    // The first call starts the result and later ones are absorbed into it, so the messages stay
    // in output order.
    if (errors) {
      errors->absorb(std::move(one));
    } else {
      errors = std::move(one);
    }
  }
  return errors;
}

using EntryFn = TokenStream (*)(const TokenStream&);

// An item and what an entry must make of it. An empty message list means the item has to derive
// without errors.
struct EntryCase {
  std::string source;
  Vec<Want> messages;
};

void expect_entry(EntryFn entry, const Vec<EntryCase>& cases) {
  for (const EntryCase& c : cases) {
    Input in(c.source);
    TokenStream out = entry(in.tokens);
    if (c.messages.empty()) {
      // A clean item gives generated code (the wrapped impl), never errors.
      const bool wrapped = out.empty() || (out.size() > 2 && out[0].is_punct('#'));
      EXPECT_TRUE(wrapped) << "in: " << c.source << "\n  out: " << out.to_string();
      // Searching the printed text also reaches into nested groups, which the look at the first
      // tree does not.
      EXPECT_EQ(out.to_string().find("compile_error"), std::string::npos) << c.source;
      continue;
    }
    Optional<SpannedError> errors = compile_errors(out);
    if (!errors) continue;
    // The spans in the output refer to the map filled while lexing this source, so the two are
    // handed over together.
    internals::attr_testing::ParsedItem shown{c.source, in.map, {}};
    expect_messages(shown, errors, c.messages);
  }
}

// ---------------------------------------------------------------------------
// The entries

TEST(RoadTest, ParserErrorsAloneForWhatIsNoItem) {
  // Both entries must give the same result for the same cases.
  for (EntryFn entry : {&derive_serialize, &derive_deserialize}) {
    expect_entry(entry, {
                            {"", {{"*", {"*"}}}},
                            {"fn f() {}", {{"*", {"*"}}}},
                            // A parse failure stops before the attributes are read.
                            {"#[korvo(bogus)] struct S { a: u8 } trailing", {{"*", {"*"}}}},
                        });
  }
}

// The attribute problem does not hide the union problem: both come out, the attribute first, and
// the union error spans the whole item.
TEST(RoadTest, EntriesTurnRecordsIntoCompileErrors) {
  const char* unions = "#[korvo(bogus)] union U { a: u8 }";
  const char* three =
      "#[korvo(rename_all = \"bad\")] struct S { #[korvo(flatten, flatten)] a: u8, #[korvo(alias = "
      "1)] "
      "b: u8 }";
  const std::string rule_message =
      "unknown rename rule `rename_all = \"bad\"`, expected one of \"lowercase\", \"UPPERCASE\", "
      "\"PascalCase\", \"camelCase\", \"snake_case\", \"SCREAMING_SNAKE_CASE\", \"kebab-case\", "
      "\"SCREAMING-KEBAB-CASE\"";
  for (EntryFn entry : {&derive_serialize, &derive_deserialize}) {
    expect_entry(
        entry,
        {
            {"struct S;", {}},
            {"#[korvo(rename_all = \"camelCase\")] enum E<'a, T: Tr<Self>> { A(&'a T), B { b: "
             "Box<Self> } }",
             {}},
            {unions,
             {{"unknown korvo container attribute `bogus`", {"bogus"}},
              {"Korvo does not support derive for unions", {unions}}}},
            // Three problems: three errors, in recording order, and nothing else.
            {three,
             {{rule_message, {"\"bad\""}},
              {"duplicate korvo attribute `flatten`", {"flatten", 2}},
              {"*", {"1"}}}},
        });
  }
}

// One item, two independent derives: only the transparent check differs.
TEST(RoadTest, EachDeriveOnItsOwn) {
  // The default on `b` leaves `a` as the one transparent field for deserializing. Serializing
  // still counts both `a` and `b`, so the same item is refused there.
  const char* source = "#[korvo(transparent)] struct W { a: u8, #[korvo(default)] b: u16 }";
  expect_entry(&derive_serialize,
               {{source,
                 {{"#[korvo(transparent)] requires struct to have at most one transparent field",
                   {source}}}}});
  expect_entry(&derive_deserialize, {{source, {}}});
}

// Each walk from parse to generated code takes a long run of operators.
TEST(RoadTest, LongOperatorChainsDerive) {
  // Each round adds five operators to the array length and one to the discriminant, so the chains
  // reach 50,000 and 10,000 operators. A walk that recursed once per operator would need a stack
  // that deep. The `Self` in the length makes the rewriting of `Self` go through the chain too.
  std::string length = "1", discriminant = "1";
  for (int i = 0; i < 10000; ++i) {
    length += " + Self::N * 2 - 1 << 0 | 1";
    discriminant += " | 1";
  }
  for (EntryFn entry : {&derive_serialize, &derive_deserialize}) {
    expect_entry(entry, {{"struct S { a: [u8; " + length + "] }", {}},
                         {"enum E { A = " + discriminant + ", B }", {}}});
  }
}

// ---------------------------------------------------------------------------
// The front end under the expansions

TEST(RoadTest, SelfIsRewrittenBeforeTheModelIsBuilt) {
  Input in("struct S<T: Tr<Self>> { a: Option<Box<Self>>, b: T }");
  Result<ItemSyntax> item = parse_item(in.tokens);
  ASSERT_TRUE(item);
  std::string field_type;
  std::string bound;
  // The callback prints what it needs into strings of the test, because the container is in reach
  // only inside it. The empty stream it returns still counts as success.
  Result<TokenStream> out = front::expand(*item, Derive::Serialize, [&](const Container& cont) {
    field_type = tokens_of(cont.data.as_struct()->fields[0].ty).to_compact_string();
    bound = tokens_of(cont.generics).to_compact_string();
    return TokenStream();
  });
  EXPECT_TRUE(out);
  EXPECT_EQ(field_type, "Option<Box<S<T>>>");
  EXPECT_EQ(bound, "<T:Tr<S<T>>>");
}

TEST(RoadTest, PreconditionsRecordAfterTheModelAndBeforeTheCheck) {
  Input in("#[korvo(bogus)] struct S(u8);");
  Result<ItemSyntax> item = parse_item(in.tokens);
  ASSERT_TRUE(item);
  // The counters show that a recorded attribute error does not keep the preconditions from
  // running, while generation is held back once errors exist.
  int preconditions = 0;
  int generated = 0;
  Result<TokenStream> out = front::expand(
      *item, Derive::Deserialize,
      [&](const Ctxt& cx, const Container& cont) {
        ++preconditions;
        EXPECT_EQ(cont.data.as_struct()->style, internals::Style::Newtype);
        cx.error_spanned_by(cont.data.as_struct()->fields[0].ty, "own problem");
      },
      [&](const Container&) {
        ++generated;
        return TokenStream();
      });
  EXPECT_EQ(preconditions, 1);
  EXPECT_EQ(generated, 0);
  ASSERT_FALSE(out);
  internals::attr_testing::ParsedItem shown{in.source, in.map, {}};
  expect_messages(
      shown, out.error(),
      {{"unknown korvo container attribute `bogus`", {"bogus"}}, {"own problem", {"u8"}}});
}

TEST(RoadTest, CleanItemReachesGenerationOnce) {
  Input in("enum E { A, B(u8) }");
  Result<ItemSyntax> item = parse_item(in.tokens);
  ASSERT_TRUE(item);
  int preconditions = 0;
  Result<TokenStream> out = front::expand(
      *item, Derive::Serialize, [&](const Ctxt&, const Container&) { ++preconditions; },
      [&](const Container& cont) {
        TokenStream ts;
        ts.push(TokenTree::ident("generated"));
        ts.push(TokenTree::ident(cont.ident.text()));
        return ts;
      });
  EXPECT_EQ(preconditions, 1);
  // The streamed error text is evaluated only when the assertion fails, so error() is not called
  // on a successful result.
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->to_string(), "generated E");
}

// A union stops right after the model: no preconditions, no generation.
TEST(RoadTest, UnionStopsBeforePreconditions) {
  Input in("union U { a: u8 }");
  Result<ItemSyntax> item = parse_item(in.tokens);
  ASSERT_TRUE(item);
  // Both callbacks raise the same counter, so zero proves that neither ran.
  int calls = 0;
  Result<TokenStream> out = front::expand(
      *item, Derive::Serialize, [&](const Ctxt&, const Container&) { ++calls; },
      [&](const Container&) {
        ++calls;
        return TokenStream();
      });
  EXPECT_EQ(calls, 0);
  ASSERT_FALSE(out);
  ASSERT_EQ(out.error().messages().size(), 1u);
  EXPECT_EQ(out.error().text(), "Korvo does not support derive for unions");
}

// A failure inside the road is the one reported, not the unchecked context.
TEST(RoadTest, InternalErrorsPassThrough) {
  Input in("struct S;");
  for (int where = 0; where < 2; ++where) {
    // The item is parsed again in each round, so the second does not depend on what expand did
    // with the first.
    Result<ItemSyntax> item = parse_item(in.tokens);
    ASSERT_TRUE(item);
    try {
      (void)front::expand(
          *item, Derive::Serialize,
          [&](const Ctxt&, const Container&) {
            // Round 0 throws here; round 1 returns normally and throws from the generation. That
            // callback spells out its return type because its body has no return statement to
            // deduce it from.
            if (where == 0) internal_error("from the preconditions");
          },
          [&](const Container&) -> TokenStream { internal_error("from the generation"); });
      ADD_FAILURE() << "no error";
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string(e.what()),
                where == 0 ? "from the preconditions" : "from the generation");
    }
  }
}

}  // namespace
}  // namespace korvo
