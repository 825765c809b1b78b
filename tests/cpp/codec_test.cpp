#include "src/codec.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/internal_error.h"
#include "src/abi.h"

namespace korvo {
namespace {

// Structural equality, spans included.
void expect_same(const TokenStream& a, const TokenStream& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    // Ends this call on a kind mismatch, because the checks below pick the fields to read by the
    // kind of x alone. Inside a group only the inner call ends; the outer loop goes on.
    ASSERT_EQ(x.kind(), y.kind()) << i;
    EXPECT_EQ(x.span(), y.span()) << i;
    EXPECT_EQ(x.text(), y.text()) << i;
    EXPECT_EQ(x.raw(), y.raw()) << i;
    if (x.is_punct()) {
      EXPECT_EQ(x.ch(), y.ch());
      EXPECT_EQ(x.spacing(), y.spacing());
    }
    if (x.is_group()) {
      EXPECT_EQ(x.delimiter(), y.delimiter());
      EXPECT_EQ(x.span_open(), y.span_open());
      EXPECT_EQ(x.span_close(), y.span_close());
      expect_same(x.stream(), y.stream());
    }
  }
}

TokenStream every_kind() {
  TokenStream inner;
  inner.push(TokenTree::ident("type", Span{3}, true));
  inner.push(TokenTree::ident("$crate", Span{4}));
  inner.push(TokenTree::ident("_", Span{5}));
  inner.push(TokenTree::punct(':', Spacing::Joint, Span{6}));
  inner.push(TokenTree::punct(':', Spacing::Alone, Span{7}));
  inner.push(TokenTree::literal("r#\"q\"#", Span{8}));
  inner.push(TokenTree::literal("\"x\"suffix", Span{9}));
  TokenStream s;
  s.push(TokenTree::punct('\'', Spacing::Joint, Span{1}));
  s.push(TokenTree::ident("a", Span{2}));
  s.push(TokenTree::group(Delimiter::None, inner, Span{10}, Span{11}, Span{12}));
  for (Delimiter d : {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket}) {
    s.push(TokenTree::group(d, TokenStream(), Span{}, Span{}, Span{}));
  }
  s.push(TokenTree::literal("1u32"));
  return s;
}

TEST(Codec, EveryTokenKindSurvivesTheTrip) {
  TokenStream s = every_kind();
  std::string bytes;
  encode_tokens(s, bytes);
  Result<TokenStream> back = decode_tokens(bytes, 12);
  ASSERT_TRUE(back.ok());
  expect_same(s, *back);
}

TEST(Codec, MalformedBytesAreInternalErrors) {
  std::string good;
  encode_tokens(every_kind(), good);
  // Rows with zero bytes pass an explicit length, since a plain C string would stop at the first
  // zero.
  const std::string cases[] = {
      std::string(1, '\x09'),                                 // unknown tag
      good.substr(0, good.size() - 3),                        // cut short
      std::string(1, KORVO_TAG_CLOSE),                        // close without open
      std::string("\x03\x00", 2) + std::string(12, '\0'),     // open without close
      std::string("\x01\x41\x00", 3) + std::string(4, '\0'),  // `A` is no punct
  };
  for (const std::string& bytes : cases) {
    EXPECT_THROW(decode_tokens(bytes, 12), InternalError);
  }
  // Span ids above the count the shim numbered.
  EXPECT_THROW(decode_tokens(good, 11), InternalError);
}

TEST(Codec, NestingPastTheLimitIsAnErrorAtTheGroup) {
  std::string bytes;
  // Writes one open more than the limit. Each takes 14 bytes: tag, delimiter and three
  // little-endian ids of 1, so dropping 14 bytes and one close below removes exactly one level.
  for (size_t i = 0; i <= kMaxNestingDepth; ++i) {
    bytes += static_cast<char>(KORVO_TAG_OPEN);
    bytes += '\0';
    bytes += std::string("\x01\0\0\0\x01\0\0\0\x01\0\0\0", 12);
  }
  bytes += std::string(kMaxNestingDepth + 1, static_cast<char>(KORVO_TAG_CLOSE));
  Result<TokenStream> r = decode_tokens(bytes, 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().messages()[0].start, Span{1});

  // One level less still decodes.
  std::string ok = bytes.substr(14);
  ok.pop_back();
  EXPECT_TRUE(decode_tokens(ok, 1).ok());
}

TEST(Codec, AbiEntriesNeverThrow) {
  // An open tag and its delimiter must be followed by twelve span bytes; here only two follow.
  const uint8_t junk[] = {3, 0, 9, 9};
  korvo_buffer out{};
  EXPECT_EQ(korvo_derive_serialize(junk, sizeof junk, 0, &out), KORVO_STATUS_PANIC);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.len),
            "malformed token stream from the bridge");
  // The buffer carries the message even on the panic status, so it is released after the text has
  // been copied out.
  korvo_buffer_free(out);
}

}  // namespace
}  // namespace korvo
