/*
 * Pins how SpannedError picks its spans, keeps absorbed messages in order and renders them as
 * compile_error calls, using small distinct span numbers so that each one can be recognised in the
 * result.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

namespace korvo {
namespace {

TEST(SpannedError, SpanningUsesFirstAndLastTreeOrCallSite) {
  TokenStream s;
  s.push(TokenTree::ident("a", Span{4}));
  s.push(TokenTree::ident("b", Span{9}));
  SpannedError e = SpannedError::spanning(s, "m");
  EXPECT_EQ(e.messages()[0].start, Span{4});
  EXPECT_EQ(e.messages()[0].end, Span{9});
  SpannedError empty = SpannedError::spanning(TokenStream(), "m");
  EXPECT_TRUE(empty.messages()[0].start.is_call_site());
  EXPECT_TRUE(empty.messages()[0].end.is_call_site());
}

TEST(SpannedError, AbsorbKeepsOrderAndErrorTokensMakeOneCallPerMessage) {
  SpannedError e(Span{1}, Span{2}, "first");
  e.absorb(SpannedError(Span{3}, "second \"quoted\"\n"));
  e.absorb(SpannedError(Span{5}, "third"));
  ASSERT_EQ(e.messages().size(), 3u);
  EXPECT_EQ(e.text(), "first");

  TokenStream t = e.error_tokens();
  // Eight top-level trees per message: four colons, two identifiers, the bang and the brace group.
  // The literal inside the group is not counted.
  ASSERT_EQ(t.size(), 3u * 8);
  EXPECT_EQ(t.to_compact_string(),
            "::core::compile_error!{\"first\"}::core::compile_error!"
            "{\"second \\\"quoted\\\"\\n\"}::core::compile_error!{\"third\"}");
  // The path is at the start span, the braces and the message at the end.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t[i].span(), Span{1}) << i;
  EXPECT_EQ(t[7].span(), Span{2});
  EXPECT_EQ(t[7].stream()[0].span(), Span{2});
  // Index 15 is 8 + 7, the second call's braces; that message has one span for both ends.
  EXPECT_EQ(t[15].span(), Span{3});
}

}  // namespace
}  // namespace korvo
