// Helpers for the syntax parser and printer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/lexer.h"
#include "platform/syntax.h"

namespace korvo::roundtrip_test {

// Source text lexed with a span per token, so tests can say where things are.
struct Source {
  std::string text;
  SourceMap map;
  TokenStream tokens;

  explicit Source(std::string_view src) : text(src) {
    auto r = lex(text, map);
    EXPECT_TRUE(r.ok()) << "lexing " << text << ": " << (r.ok() ? "" : r.error().text());
    if (r.ok()) tokens = std::move(*r);
  }

  // The source text a span covers.
  std::string at(Span s) const {
    auto [b, e] = map.range(s);
    if (s.is_call_site()) return "<call site>";
    return text.substr(b, e - b);
  }
};

// Kind, text, raw flag, character, spacing, span and delimiter spans, at
// every depth. Empty when equal, else where the first difference is.
inline std::string diff_tokens(const TokenStream& a, const TokenStream& b,
                               const std::string& where = "") {
  if (a.size() != b.size())
    return where + ": " + std::to_string(a.size()) + " trees vs " + std::to_string(b.size()) +
           " (`" + a.to_string() + "` vs `" + b.to_string() + "`)";
  for (size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    std::string here = where + "/" + std::to_string(i);
    if (x.kind() != y.kind())
      return here + ": kind of `" + x.to_string() + "` vs `" + y.to_string() + "`";
    if (x.span() != y.span()) return here + ": span of `" + x.to_string() + "`";
    switch (x.kind()) {
      case TokenKind::Ident:
      case TokenKind::Literal:
        if (x.text() != y.text() || x.raw() != y.raw())
          return here + ": `" + x.to_string() + "` vs `" + y.to_string() + "`";
        break;
      case TokenKind::Punct:
        if (x.ch() != y.ch() || x.spacing() != y.spacing())
          return here + ": punct `" + x.to_string() + "` vs `" + y.to_string() + "` or spacing";
        break;
      case TokenKind::Group: {
        if (x.delimiter() != y.delimiter()) return here + ": delimiter";
        if (x.span_open() != y.span_open() || x.span_close() != y.span_close())
          return here + ": delimiter spans";
        std::string d = diff_tokens(x.stream(), y.stream(), here);
        if (!d.empty()) return d;
        break;
      }
    }
  }
  return "";
}

#define EXPECT_SAME_TREES(a, b) EXPECT_EQ(::korvo::roundtrip_test::diff_tokens((a), (b)), "")

// Builders for streams the lexer cannot make (None groups, deep nesting).
inline TokenTree ident(std::string_view s, uint32_t span = 0) {
  return TokenTree::ident(s, Span{span});
}
inline TokenTree punct(char c, Spacing sp = Spacing::Alone, uint32_t span = 0) {
  return TokenTree::punct(c, sp, Span{span});
}
inline TokenTree none_group(TokenStream s, uint32_t span = 0) {
  return TokenTree::group(Delimiter::None, std::move(s), Span{span});
}
inline TokenStream stream(std::initializer_list<TokenTree> trees) {
  TokenStream s;
  for (const TokenTree& t : trees) s.push(t);
  return s;
}
inline TokenStream concat(std::initializer_list<TokenStream> parts) {
  TokenStream s;
  for (const TokenStream& p : parts) s.append(p);
  return s;
}

}  // namespace korvo::roundtrip_test
