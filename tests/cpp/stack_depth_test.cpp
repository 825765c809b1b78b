// The deepest input the nesting limits let through expands through both C
// entries on a thread with a small stack, and one level more is refused.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "platform/lexer.h"
#include "platform/vec.h"
#include "src/abi.h"
#include "src/codec.h"

// Sanitizer builds give the thread what their larger frames need.
#ifndef KORVO_TEST_STACK_SIZE
#define KORVO_TEST_STACK_SIZE (512 * 1024)
#endif

namespace korvo {
namespace {

// Every token at the call site, so the input numbers no spans.
TokenStream src(std::string_view text) {
  Result<TokenStream> t = lex(text, Span{});
  if (!t) ADD_FAILURE() << "lex failed: " << text << ": " << t.error().text();
  return t ? std::move(*t) : TokenStream{};
}

TokenStream cat(Vec<TokenStream> parts) {
  TokenStream out;
  for (TokenStream& p : parts) out.append(std::move(p));
  return out;
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

using Level = std::function<TokenStream(TokenStream)>;

// `before (inner after) behind`, the group of `d`.
Level group(Delimiter d, std::string before = "", std::string after = "", std::string behind = "") {
  return [=](TokenStream inner) {
    TokenTree g = TokenTree::group(d, cat({std::move(inner), src(after)}));
    return cat({src(before), single_tree(std::move(g)), src(behind)});
  };
}

// `before inner after`, no group.
Level tokens(std::string before, std::string after = "") {
  return [=](TokenStream inner) { return cat({src(before), std::move(inner), src(after)}); };
}

// An item with its nesting `n` levels deep.
using Item = std::function<TokenStream(size_t)>;

// A field's type: `leaf` in `n` levels, all inside `outer`. Built as trees,
// not lexed, so the entry's own group limit is what refuses.
Item field_type(std::string leaf, Level level, Level outer = tokens("")) {
  return [=](size_t n) {
    TokenStream ty = src(leaf);
    for (size_t i = 0; i < n; ++i) ty = level(std::move(ty));
    ty = outer(std::move(ty));
    TokenStream body = cat({src("a:"), std::move(ty), src(", b: &'a u8")});
    return cat(
        {src("struct S<'a>"), single_tree(TokenTree::group(Delimiter::Brace, std::move(body)))});
  };
}

// Nesting written as text, as inside a string literal.
Item text(std::string before, std::string open, std::string leaf, std::string close,
          std::string after) {
  return [=](size_t n) { return src(before + repeat(open, n) + leaf + repeat(close, n) + after); };
}

Item in_bound(std::string open, std::string close) {
  return text("#[korvo(bound = \"T: Tr<", open, "u8", close, ">\")] struct S<T> { a: T }");
}

// `[u8; len]`.
Level array_of_len() {
  return [](TokenStream len) {
    return single_tree(TokenTree::group(Delimiter::Bracket, cat({src("u8;"), std::move(len)})));
  };
}

struct Kind {
  const char* name;
  Item item;
  // What the refusal one level deeper says.
  const char* refusal = "nested";
};

Vec<Kind> kinds() {
  return {
      {"parens", field_type("u8", group(Delimiter::Parenthesis))},
      {"tuples", field_type("u8", group(Delimiter::Parenthesis, "", ","))},
      {"arrays", field_type("u8", group(Delimiter::Bracket, "", "; 1"))},
      {"slices", field_type("u8", group(Delimiter::Bracket))},
      {"fn return types", field_type("u8", tokens("fn() ->"))},
      {"fn arguments", field_type("u8", group(Delimiter::Parenthesis, "fn"))},
      {"references", field_type("u8", tokens("&'a"))},
      {"pointers", field_type("u8", tokens("*const"))},
      {"generic arguments", field_type("u8", tokens("Vec<", ">"))},
      {"qualified paths", field_type("u8", tokens("<", "as Tr>::A"))},
      {"trait objects", field_type("u8", group(Delimiter::Parenthesis, "Box<dyn Fn", "", ">"))},
      {"bound generics", in_bound("Vec<", ">")},
      {"bound fn types", in_bound("fn() -> ", "")},
      {"bound parens", in_bound("(", ")")},
      {"from and into",
       text("#[korvo(from = \"", "Vec<", "u8", ">", "\", into = \"T\")] struct S {}"),
       "failed to parse type"},
      {"where clauses", text("struct S<T> where T: Tr<", "Vec<", "u8", ">", "> { a: T }")},
      {"array lengths", field_type("1", group(Delimiter::Parenthesis), array_of_len())},
      {"calls", field_type("1", group(Delimiter::Parenthesis, "f"), array_of_len())},
      {"discriminants", text("enum E { A = ", "(", "1", ")", " }")},
      {"negations", text("struct S { a: [u8; ", "- ", "1", "", "] }")},
  };
}

struct Outcome {
  bool expanded = false;  // generated code, no errors
  std::string shown;      // the encoded output, for messages
};

Outcome expand(decltype(&korvo_derive_serialize) entry, const TokenStream& item) {
  std::string bytes;
  encode_tokens(item, bytes);
  korvo_buffer out{};
  int32_t status = entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, &out);
  std::string answer(reinterpret_cast<const char*>(out.data), out.len);
  korvo_buffer_free(out);
  if (status != KORVO_STATUS_OK) return {false, "panic: " + answer};
  // Read as bytes: the generated code may nest deeper than an input may.
  return {!answer.empty() && answer.find("compile_error") == std::string::npos, answer};
}

void check_kind(const Kind& k) {
  auto accepted = [&](size_t n) { return expand(&korvo_derive_serialize, k.item(n)).expanded; };
  ASSERT_TRUE(accepted(1)) << k.name;
  // Acceptance falls off at one depth: double past it, then halve back.
  size_t lo = 1, hi = 2;
  while (accepted(hi)) {
    lo = hi;
    hi *= 2;
    ASSERT_LE(hi, 16 * kMaxNestingDepth) << k.name << ": no limit";
  }
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    (accepted(mid) ? lo : hi) = mid;
  }
  for (auto entry : {&korvo_derive_serialize, &korvo_derive_deserialize}) {
    Outcome deepest = expand(entry, k.item(lo));
    EXPECT_TRUE(deepest.expanded) << k.name << " at " << lo << ": " << deepest.shown;
    Outcome deeper = expand(entry, k.item(lo + 1));
    EXPECT_FALSE(deeper.expanded) << k.name;
    EXPECT_NE(deeper.shown.find(k.refusal), std::string::npos) << k.name << ": " << deeper.shown;
  }
}

void* run_kind(void* kind) {
  check_kind(*static_cast<const Kind*>(kind));
  return nullptr;
}

class StackDepthTest : public testing::TestWithParam<Kind> {};

TEST_P(StackDepthTest, DeepestAcceptedInputExpandsOnASmallStack) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, KORVO_TEST_STACK_SIZE), 0);
  pthread_t thread;
  Kind kind = GetParam();
  ASSERT_EQ(pthread_create(&thread, &attr, run_kind, &kind), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StackDepthTest, testing::ValuesIn(kinds()),
                         [](const testing::TestParamInfo<Kind>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace korvo
