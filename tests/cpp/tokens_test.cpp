#include "platform/tokens.h"

#include <gtest/gtest.h>

#include <utility>

namespace korvo {
namespace {

// `(a [b])`, with the only hold on each stream.
TokenTree nested() {
  TokenStream inner;
  inner.push(TokenTree::ident("b"));
  TokenStream outer;
  outer.push(TokenTree::ident("a"));
  outer.push(TokenTree::group(Delimiter::Bracket, std::move(inner)));
  return TokenTree::group(Delimiter::Parenthesis, std::move(outer), Span{1});
}

TEST(Tokens, CopiesOfAGroupShareItsTreesAndOutliveTheOriginal) {
  TokenTree copy = TokenTree::ident("x");
  {
    TokenTree group = nested();
    copy = group;
    EXPECT_EQ(&copy.stream(), &group.stream());
  }
  ASSERT_TRUE(copy.is_group(Delimiter::Parenthesis));
  EXPECT_EQ(copy.span(), Span{1});
  EXPECT_EQ(copy.to_string(), "(a [b])");
  TokenTree moved = std::move(copy);
  EXPECT_EQ(moved.to_string(), "(a [b])");
  moved = TokenTree::punct(';');
  EXPECT_EQ(moved.to_string(), ";");
}

// The tree assigned from lives in the stream the assignment lets go of; the
// sanitizer build reports any read of it after that stream is freed.
TEST(Tokens, AssignmentFromATreeInsideTheGroup) {
  TokenTree tree = nested();
  tree = tree.stream()[1];
  ASSERT_TRUE(tree.is_group(Delimiter::Bracket));
  EXPECT_EQ(tree.to_string(), "[b]");
  tree = tree.stream()[0];
  EXPECT_TRUE(tree.is_ident("b"));

  TokenTree again = nested();
  const TokenTree& self = again;
  again = self;
  EXPECT_EQ(again.to_string(), "(a [b])");
  TokenTree inner = again.stream()[1];
  again = std::move(inner);
  EXPECT_EQ(again.to_string(), "[b]");
}

}  // namespace
}  // namespace korvo
