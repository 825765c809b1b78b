/*
 * Checks the Rust code emitted for deserializing enums by comparing token streams. A test parses a
 * small Rust enum, goes through with_enum to reach its container model and variants, calls a
 * generator and compares the result with Rust text or with another generator's output. The first
 * group fixes the VARIANTS list and the `__Field` type that names a variant. The second group
 * takes the per-style generators as its reference, so it proves which body de::enum_::deserialize
 * picks and how it joins tagged and untagged parts, not what those bodies contain.
 */
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/vec.h"
#include "src/de.h"
#include "src/de/enum_.h"
#include "src/de/enum_adjacently.h"
#include "src/de/enum_externally.h"
#include "src/de/enum_internally.h"
#include "src/de/enum_untagged.h"
#include "src/fragment.h"
#include "tests/cpp/gen_test_util.h"

namespace korvo {
namespace {

using gen_testing::flatten;
using gen_testing::lex_call_site;
using gen_testing::Parsed;
using gen_testing::SameTokens;
using gen_testing::show;
using internals::Container;
using internals::Variant;

// Builds the model for the Deserialize derive and passes the variants as a span over the
// container's own list, so treat the span as valid only inside the callback.
void with_enum(const Parsed& p,
               const std::function<void(const Container&, std::span<const Variant>)>& body) {
  gen_testing::with_container(
      p,
      [&](const Container& cont) {
        // ASSERT_TRUE returns from this lambda alone: a source that is not an enum records the
        // failure and skips `body`, but the calling test runs on. It must come before as_enum(),
        // whose result is dereferenced.
        ASSERT_TRUE(cont.data.is_enum());
        body(cont, cont.data.as_enum()->variants);
      },
      internals::Derive::Deserialize);
}

// The first `n` trees.
TokenStream head(const TokenStream& s, size_t n) {
  TokenStream out;
  // Both bounds matter: a stream shorter than `n` is copied whole, so it fails the later
  // comparison and is not read past its end.
  for (size_t i = 0; i < n && i < s.size(); ++i) out.push(s[i]);
  return out;
}

// From `fn <name>` through its body, searched at any depth.
TokenStream method(const TokenStream& block, std::string_view name) {
  // Depth-first search in token order. The first match wins, and an empty stream means the method
  // was not found, which then shows up as a token mismatch in the test.
  for (size_t j = 0; j < block.size(); ++j) {
    if (j + 1 < block.size() && block[j].is_ident("fn") && block[j + 1].is_ident(name)) {
      TokenStream out;
      // Copies the signature tree by tree and stops after the first brace group at this level,
      // which is the method body. Parameter lists are parenthesis groups, so they do not end the
      // copy.
      for (size_t k = j; k < block.size(); ++k) {
        out.push(block[k]);
        if (block[k].is_group(Delimiter::Brace)) break;
      }
      return out;
    }
    if (block[j].is_group()) {
      // The visitor methods sit inside the brace group of an impl, so a search of the top level
      // alone would miss them.
      TokenStream inner = method(block[j].stream(), name);
      if (!inner.empty()) return inner;
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// VARIANTS and the variant identifier

TEST(DeEnumVariantIdentifier, SkippedVariantsLeaveGapsInTheNumbering) {
  auto p = gen_testing::parse("enum E { A, #[korvo(skip_deserializing)] B, C }");
  ASSERT_TRUE(p);
  with_enum(*p, [&](const Container&, std::span<const Variant> variants) {
    auto [variants_const, visitor] = de::enum_::prepare_enum_variant_enum(variants);
    EXPECT_TRUE(
        SameTokens(variants_const,
                   "#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[\"A\", \"C\"];"));
    EXPECT_TRUE(visitor.is_block());
    // A group counts as one tree, so seven trees cover `#`, `[...]`, `#`, `[...]`, `enum`,
    // `__Field` and the brace group with its variants.
    EXPECT_TRUE(SameTokens(head(visitor.tokens, 7),
                           "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { "
                           "__field0, __field2, }"));
    // Two numberings meet here. C is third in the source and keeps the name __field2, but skipped
    // B takes no index, so C answers to 1u64 and the range in the error ends at 2.
    EXPECT_TRUE(SameTokens(
        method(visitor.tokens, "visit_u64"),
        "fn visit_u64<__E>(self, __value: u64) -> _korvo::__private229::Result<Self::Value, __E> "
        "where __E: _korvo::de::Error, { match __value { "
        "0u64 => _korvo::__private229::Ok(__Field::__field0), "
        "1u64 => _korvo::__private229::Ok(__Field::__field2), "
        "_ => _korvo::__private229::Err(_korvo::de::Error::invalid_value("
        "_korvo::de::Unexpected::Unsigned(__value), &\"variant index 0 <= i < 2\",)), } }"));
    // The text "B" has no arm, so a skipped variant is reported as unknown, with VARIANTS as the
    // list of accepted names.
    EXPECT_TRUE(SameTokens(
        method(visitor.tokens, "visit_str"),
        "fn visit_str<__E>(self, __value: &str) -> _korvo::__private229::Result<Self::Value, __E> "
        "where __E: _korvo::de::Error, { match __value { "
        "\"A\" => _korvo::__private229::Ok(__Field::__field0), "
        "\"C\" => _korvo::__private229::Ok(__Field::__field2), "
        "_ => { _korvo::__private229::Err(_korvo::de::Error::unknown_variant(__value, "
        "VARIANTS)) } } }"));
    // The fixed text, even where the container has its own.
    EXPECT_NE(show(visitor.tokens).find("\"variant identifier\""), std::string::npos);
  });
}

// Sorting applies within one variant, not across them: alias "a" comes before rename "b", yet "Y"
// stays last although it sorts before both in ASCII.
TEST(DeEnumVariantIdentifier, NamesInSetOrderAtTheirSpans) {
  auto p = gen_testing::parse(
      "#[korvo(expecting = \"mine\")] enum E { #[korvo(rename = \"b\", alias = \"a\")] X, Y }");
  ASSERT_TRUE(p);
  with_enum(*p, [&](const Container&, std::span<const Variant> variants) {
    auto [variants_const, visitor] = de::enum_::prepare_enum_variant_enum(variants);
    EXPECT_TRUE(SameTokens(
        variants_const,
        "#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[\"a\", \"b\", \"Y\"];"));
    Vec<std::string> spans;
    // Maps each literal back to the source text under its span. "a" and "b" point at the attribute
    // literals with their quotes, while "Y" was made from the variant's identifier, so its source
    // text has none.
    for (const TokenTree& t : flatten(variants_const)) {
      if (t.is_literal()) spans.push_back(p->text_at(t.span()));
    }
    EXPECT_EQ(spans, (Vec<std::string>{"\"a\"", "\"b\"", "Y"}));
    std::string text = show(visitor.tokens);
    EXPECT_NE(text.find("\"variant identifier\""), std::string::npos) << text;
    EXPECT_EQ(text.find("mine"), std::string::npos) << text;
    // The snippet goes through the same lexer and printer as the output, so spacing in the literal
    // here cannot cause a mismatch.
    EXPECT_NE(text.find(show(
                  lex_call_site("\"a\" => _korvo::__private229::Ok(__Field::__field0), \"b\" => "
                                "_korvo::__private229::Ok(__Field::__field0), \"Y\" => "
                                "_korvo::__private229::Ok(__Field::__field1),"))),
              std::string::npos)
        << text;
  });
}

TEST(DeEnumVariantIdentifier, OtherVariantCatchesUnknownInput) {
  auto p = gen_testing::parse("enum E { A, #[korvo(other)] Z }");
  ASSERT_TRUE(p);
  with_enum(*p, [&](const Container&, std::span<const Variant> variants) {
    auto [variants_const, visitor] = de::enum_::prepare_enum_variant_enum(variants);
    // Its own name is still listed and still matched.
    EXPECT_TRUE(
        SameTokens(variants_const,
                   "#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[\"A\", \"Z\"];"));
    // One result serves both as the variant's own arm and as the catch-all, so a value such as
    // 7u64 gives __field1 and no invalid_value error.
    const std::string other = "_korvo::__private229::Ok(__Field::__field1)";
    EXPECT_TRUE(SameTokens(method(visitor.tokens, "visit_u64"),
                           "fn visit_u64<__E>(self, __value: u64) -> "
                           "_korvo::__private229::Result<Self::Value, __E> where __E: "
                           "_korvo::de::Error, { match __value { 0u64 => "
                           "_korvo::__private229::Ok(__Field::__field0), 1u64 => " +
                               other + ", _ => " + other + ", } }"));
    // With no error to build, the catch-all for bytes uses the variant directly and does not turn
    // `__value` into text first.
    EXPECT_TRUE(SameTokens(method(visitor.tokens, "visit_bytes"),
                           "fn visit_bytes<__E>(self, __value: &[u8]) -> "
                           "_korvo::__private229::Result<Self::Value, __E> where __E: "
                           "_korvo::de::Error, { match __value { b\"A\" => "
                           "_korvo::__private229::Ok(__Field::__field0), b\"Z\" => " +
                               other + ", _ => { " + other + " } } }"));
  });
}

// With no variant left, the constant and the enum are still emitted, both empty. The index range
// becomes 0 <= i < 0, which no number meets.
TEST(DeEnumVariantIdentifier, AllVariantsSkipped) {
  auto p = gen_testing::parse(
      "enum E { #[korvo(skip_deserializing)] A, #[korvo(skip_deserializing)] B }");
  ASSERT_TRUE(p);
  with_enum(*p, [&](const Container&, std::span<const Variant> variants) {
    auto [variants_const, visitor] = de::enum_::prepare_enum_variant_enum(variants);
    EXPECT_TRUE(SameTokens(variants_const,
                           "#[doc(hidden)] const VARIANTS: &'static [&'static str] = &[];"));
    EXPECT_TRUE(SameTokens(head(visitor.tokens, 7),
                           "#[allow(non_camel_case_types)] #[doc(hidden)] enum __Field { }"));
    EXPECT_NE(show(visitor.tokens).find("\"variant index 0 <= i < 0\""), std::string::npos);
  });
}

// ---------------------------------------------------------------------------
// Dispatch

TEST(DeEnumDispatch, EachTaggingStyleGetsItsOwnBody) {
  // `direct` calls the generator expected for the source's style. The tag and content strings in
  // the lambdas repeat those in the attribute and must be changed together with it.
  struct Case {
    const char* source;
    std::function<Fragment(const de::Parameters&, std::span<const Variant>,
                           const internals::attr::Container&)>
        direct;
  };
  const Vec<Case> cases = {
      {"enum E { A, B(u8) }",
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_externally::deserialize(params, v, attrs);
       }},
      {"#[korvo(tag = \"t\")] enum E { A, B { x: u8 } }",
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_internally::deserialize(params, v, attrs, "t");
       }},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { A, B(u8) }",
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_adjacently::deserialize(params, v, attrs, "t", "c");
       }},
      {"#[korvo(untagged)] enum E { A, B(u8) }",
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_untagged::deserialize(params, v, attrs, nullopt);
       }},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_enum(*p, [&](const Container& cont, std::span<const Variant> variants) {
      const de::Parameters params(cont);
      // Both calls share the same params, variants and attributes, so a difference can come only
      // from the dispatch. The kind is compared too, because equal trees do not tell a block from
      // an expression.
      Fragment want = c.direct(params, variants, cont.attrs);
      Fragment got = de::enum_::deserialize(params, variants, cont.attrs);
      EXPECT_EQ(got.kind, want.kind) << c.source;
      EXPECT_TRUE(gen_testing::same_trees(got.tokens, want.tokens)) << c.source;
      // Nothing is buffered for a purely tagged enum.
      if (cont.attrs.tag().kind() != internals::attr::TagType::Kind::Untagged) {
        // `__ok` is the name bound by the wrapper that expected_attempt describes, so its absence
        // shows that no fallback attempt was put around the tagged body.
        EXPECT_EQ(show(got.tokens).find("__ok"), std::string::npos) << c.source;
      }
    });
  }
}

// `if let ... = (|| { tagged })() { return ...; }` around the given body.
TokenStream expected_attempt(const Fragment& tagged) {
  TokenStream closure = lex_call_site("||");
  // Statements need braces to form a closure body; an expression can follow `||` as it is.
  if (tagged.is_block()) {
    closure.push(TokenTree::group(Delimiter::Brace, tagged.tokens));
  } else {
    closure.append(tagged.tokens);
  }
  TokenStream out =
      lex_call_site("if let _korvo::__private229::Result::<_, __D::Error>::Ok(__ok) =");
  // The parentheses let the `()` that follows call the closure. A `return` or `?` inside the
  // tagged body then leaves the closure alone, so a failure falls through to the untagged
  // variants.
  out.push(TokenTree::group(Delimiter::Parenthesis, closure));
  out.append(lex_call_site("() { return _korvo::__private229::Ok(__ok); }"));
  return out;
}

TEST(DeEnumDispatch, TrailingUntaggedVariantsAfterTheTaggedBody) {
  // `head` is the number of leading tagged variants. It splits the list by position, so the
  // untagged variants must come last in the source.
  struct Case {
    const char* source;
    size_t head;
    std::function<Fragment(const de::Parameters&, std::span<const Variant>,
                           const internals::attr::Container&)>
        tagged;
  };
  const Vec<Case> cases = {
      // The internally tagged head is tried first, then the two untagged.
      {"#[korvo(tag = \"t\")] enum E { A, #[korvo(untagged)] B(u8), #[korvo(untagged)] "
       "C(String) }",
       1,
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_internally::deserialize(params, v, attrs, "t");
       }},
      // Every variant untagged: the external body of no variants still runs.
      {"enum E { #[korvo(untagged)] A(u8), #[korvo(untagged)] B }", 0,
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_externally::deserialize(params, v, attrs);
       }},
      {"#[korvo(tag = \"t\", content = \"c\")] enum E { A(u8), B, #[korvo(untagged)] C(u8) }", 2,
       [](const de::Parameters& params, std::span<const Variant> v,
          const internals::attr::Container& attrs) {
         return de::enum_adjacently::deserialize(params, v, attrs, "t", "c");
       }},
  };
  for (const Case& c : cases) {
    auto p = gen_testing::parse(c.source);
    ASSERT_TRUE(p);
    with_enum(*p, [&](const Container& cont, std::span<const Variant> variants) {
      const de::Parameters params(cont);
      // For the first case the split is 1: A goes to the tagged generator, B and C to the untagged
      // one. With 0 the tagged generator gets an empty span.
      Fragment tagged = c.tagged(params, variants.first(c.head), cont.attrs);
      Fragment want = de::enum_untagged::deserialize(params, variants.subspan(c.head), cont.attrs,
                                                     expected_attempt(tagged));
      Fragment got = de::enum_::deserialize(params, variants, cont.attrs);
      EXPECT_EQ(got.kind, want.kind) << c.source;
      EXPECT_TRUE(gen_testing::same_trees(got.tokens, want.tokens))
          << c.source << "\n  actual:   " << show(got.tokens)
          << "\n  expected: " << show(want.tokens);

      // `||` must lex as one closure token pair: the first `|` is joint.
      Vec<TokenTree> all = flatten(got.tokens);
      bool seen = false;
      // Writing the bound as `i + 1 < size` keeps the look-ahead in range and avoids unsigned wrap
      // on an empty list. The loop stops at the first pair of bars.
      for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].is_punct('|') && all[i + 1].is_punct('|')) {
          EXPECT_EQ(all[i].spacing(), Spacing::Joint) << c.source;
          seen = true;
          break;
        }
      }
      // Without this flag the spacing check would pass unnoticed if the output held no closure.
      EXPECT_TRUE(seen) << c.source;
    });
  }
}

}  // namespace
}  // namespace korvo
