// Inputs for the item-layer tests (items, the meta walk, literal contents):
// source text lexed with byte-range spans, invisible groups written as
// `$[...]`, and exact token comparison.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/lexer.h"
#include "platform/tokens.h"

namespace korvo::item_test {

// `$[...]` becomes an invisible group holding the bracket's contents, at the
// bracket's spans, as macro_rules hands over a fragment; `$[]` is an empty
// one. Other groups are rebuilt with their spans.
inline TokenStream expand_none_groups(const TokenStream& in) {
  TokenStream out;
  for (size_t i = 0; i < in.size(); ++i) {
    const TokenTree& t = in[i];
    if (t.is_punct('$') && i + 1 < in.size() && in[i + 1].is_group(Delimiter::Bracket)) {
      const TokenTree& g = in[++i];
      out.push(TokenTree::group(Delimiter::None, expand_none_groups(g.stream()), g.span(),
                                g.span_open(), g.span_close()));
    } else if (t.is_group()) {
      out.push(TokenTree::group(t.delimiter(), expand_none_groups(t.stream()), t.span(),
                                t.span_open(), t.span_close()));
    } else {
      out.push(t);
    }
  }
  return out;
}

// Source text with every token at a span of its own byte range.
struct Source {
  std::string text;
  SourceMap map;
  TokenStream tokens;

  explicit Source(std::string_view src) : text(src) {
    Result<TokenStream> lexed = lex(text, map);
    if (!lexed) {
      ADD_FAILURE() << "lexer failed on `" << src << "`: " << lexed.error().text();
      return;
    }
    tokens = expand_none_groups(*lexed);
  }

  // The source text from the start of `start` to the end of `end`; "" when
  // either is the call site.
  std::string covered(Span start, Span end) const {
    if (start.is_call_site() || end.is_call_site()) return "";
    uint32_t b = map.range(start).first;
    uint32_t e = map.range(end).second;
    if (e < b) return "<reversed " + std::to_string(b) + ".." + std::to_string(e) + ">";
    return text.substr(b, e - b);
  }
  std::string covered(const SpannedError& err) const {
    return covered(err.messages().front().start, err.messages().front().end);
  }
};

inline std::string describe(const TokenTree& t) {
  std::string s = t.to_string();
  return s.size() > 40 ? s.substr(0, 40) + "..." : s;
}

// Every property the bridge carries: kind, text, raw flag, character,
// spacing, delimiter and each span, at every depth.
inline ::testing::AssertionResult same_tokens(const TokenStream& want, const TokenStream& got,
                                              const std::string& where = "") {
  if (want.size() != got.size())
    return ::testing::AssertionFailure()
           << where << ": " << want.size() << " trees expected, got " << got.size()
           << "\n  want: " << want.to_string() << "\n  got:  " << got.to_string();
  for (size_t i = 0; i < want.size(); ++i) {
    const TokenTree& a = want[i];
    const TokenTree& b = got[i];
    std::string at = where + "/" + std::to_string(i) + " `" + describe(a) + "`";
    bool same = a.kind() == b.kind() && a.span() == b.span();
    if (same) {
      switch (a.kind()) {
        case TokenKind::Ident:
          same = a.text() == b.text() && a.raw() == b.raw();
          break;
        case TokenKind::Punct:
          same = a.ch() == b.ch() && a.spacing() == b.spacing();
          break;
        case TokenKind::Literal:
          same = a.text() == b.text();
          break;
        case TokenKind::Group:
          same = a.delimiter() == b.delimiter() && a.span_open() == b.span_open() &&
                 a.span_close() == b.span_close();
          break;
      }
    }
    if (!same)
      return ::testing::AssertionFailure() << at << ": differs from `" << describe(b) << "` (span "
                                           << a.span().id << " vs " << b.span().id << ")";
    if (a.is_group()) {
      auto inner = same_tokens(a.stream(), b.stream(), at);
      if (!inner) return inner;
    }
  }
  return ::testing::AssertionSuccess();
}

// True when every tree at every depth, group delimiters included, is at `s`.
inline bool all_at(const TokenStream& ts, Span s) {
  for (const TokenTree& t : ts) {
    if (t.span() != s) return false;
    if (t.is_group() && (t.span_open() != s || t.span_close() != s || !all_at(t.stream(), s)))
      return false;
  }
  return true;
}

}  // namespace korvo::item_test
