// Helpers for the tests of generation support: items parsed from source text
// with byte-range spans, and token-for-token comparison of generated output
// with the Rust source it should equal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/lexer.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"
#include "src/de.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "src/private.h"

namespace korvo::gen_testing {

struct Parsed {
  std::string source;
  SourceMap map;
  TokenStream tokens;
  ItemSyntax item;

  // The source text a span covers; "" for the call site.
  std::string text_at(Span span) const {
    auto [begin, end] = map.range(span);
    if (span.is_call_site()) return "";
    return source.substr(begin, end - begin);
  }
};

// Null (and a test failure) when the source does not lex or parse.
inline std::unique_ptr<Parsed> parse(std::string_view source) {
  auto p = std::make_unique<Parsed>();
  p->source = std::string(source);
  Result<TokenStream> tokens = lex(p->source, p->map);
  if (!tokens) {
    ADD_FAILURE() << "lex failed: " << tokens.error().text() << "\n  in: " << source;
    return nullptr;
  }
  p->tokens = *tokens;
  Result<ItemSyntax> item = parse_item(p->tokens);
  if (!item) {
    ADD_FAILURE() << "parse failed: " << item.error().text() << "\n  in: " << source;
    return nullptr;
  }
  p->item = std::move(*item);
  return p;
}

// Source text lexed with every token at the call site.
inline TokenStream lex_call_site(std::string_view source) {
  Result<TokenStream> tokens = lex(source, Span{});
  if (!tokens) {
    ADD_FAILURE() << "lex failed: " << tokens.error().text() << "\n  in: " << source;
    return {};
  }
  return *tokens;
}

// Trees equal in kind, text and delimiter at every depth. Spacing is left
// out: the compiler reads `>` `>` alike whether joint or not.
inline bool same_trees(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    if (x.kind() != y.kind()) return false;
    switch (x.kind()) {
      case TokenKind::Ident:
        if (x.text() != y.text() || x.raw() != y.raw()) return false;
        break;
      case TokenKind::Punct:
        if (x.ch() != y.ch()) return false;
        break;
      case TokenKind::Literal:
        if (x.text() != y.text()) return false;
        break;
      case TokenKind::Group:
        if (x.delimiter() != y.delimiter() || !same_trees(x.stream(), y.stream())) return false;
        break;
    }
  }
  return true;
}

// Shows invisible groups, which to_string() leaves out.
inline std::string show(const TokenStream& s) {
  std::string out;
  for (const TokenTree& t : s) {
    if (!out.empty()) out += ' ';
    if (t.is_group() && t.delimiter() == Delimiter::None) {
      out += "«" + show(t.stream()) + "»";
    } else if (t.is_group()) {
      const char* d = t.delimiter() == Delimiter::Parenthesis ? "()"
                      : t.delimiter() == Delimiter::Brace     ? "{}"
                                                              : "[]";
      out += d[0];
      out += show(t.stream());
      out += d[1];
    } else {
      out += t.to_string();
    }
  }
  return out;
}

inline ::testing::AssertionResult SameTokens(const TokenStream& actual, std::string_view expected) {
  TokenStream want = lex_call_site(expected);
  if (same_trees(actual, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n  actual:   " << show(actual) << "\n  expected: " << show(want);
}

// Every tree at every depth, depth first, a group before its contents.
inline void flatten_into(const TokenStream& s, Vec<TokenTree>& out) {
  for (const TokenTree& t : s) {
    out.push_back(t);
    if (t.is_group()) flatten_into(t.stream(), out);
  }
}
inline Vec<TokenTree> flatten(const TokenStream& s) {
  Vec<TokenTree> out;
  flatten_into(s, out);
  return out;
}

// Runs `body` on the input model of the parsed item, built by the real
// Container::from_ast; fails the test when the item has recorded problems.
template <class F>
void with_container(const Parsed& p, F&& body,
                    internals::Derive derive = internals::Derive::Serialize) {
  internals::with_ctxt([&](internals::Ctxt& cx) {
    Optional<internals::Container> cont =
        internals::Container::from_ast(cx, p.item, derive, private_::ident());
    Optional<SpannedError> errors = std::move(cx).check();
    if (errors) {
      ADD_FAILURE() << "attribute errors: " << errors->text() << "\n  in: " << p.source;
      return;
    }
    if (!cont) {
      ADD_FAILURE() << "no model for: " << p.source;
      return;
    }
    body(static_cast<const internals::Container&>(*cont));
  });
}

// Runs `body(cont, params)` on the Deserialize model of the item in `p`.
template <class F>
void with_de_params(const Parsed& p, F&& body) {
  with_container(
      p,
      [&](const internals::Container& cont) {
        const de::Parameters params(cont);
        body(cont, params);
      },
      internals::Derive::Deserialize);
}

// The same from source text: `body(parsed, cont, params)`.
template <class F>
void with_de_params(std::string_view source, F&& body) {
  auto p = parse(source);
  ASSERT_TRUE(p);
  with_de_params(*p, [&](const internals::Container& cont, const de::Parameters& params) {
    body(*p, cont, params);
  });
}

// `body(cont, params, variants)` on the Deserialize model of the enum in `p`.
template <class F>
void with_de_enum(const Parsed& p, F&& body) {
  with_de_params(p, [&](const internals::Container& cont, const de::Parameters& params) {
    ASSERT_TRUE(cont.data.is_enum()) << p.source;
    body(cont, params, std::span<const internals::Variant>(cont.data.as_enum()->variants));
  });
}

inline const Vec<internals::Field>& struct_fields(const internals::Container& cont) {
  return cont.data.as_struct()->fields;
}

// The Deserialize visitor type and the head of its impl, for a type without
// generics and the plain `'de`.
inline std::string visitor_head(const std::string& ty, const std::string& expecting) {
  return "#[doc(hidden)] struct __Visitor<'de> { marker: _korvo::__private229::PhantomData<" + ty +
         ">, lifetime: _korvo::__private229::PhantomData<&'de ()>, } "
         "#[automatically_derived] impl<'de> _korvo::de::Visitor<'de> for __Visitor<'de> { "
         "type Value = " +
         ty +
         "; fn expecting(&self, __formatter: &mut _korvo::__private229::Formatter) -> "
         "_korvo::__private229::fmt::Result { "
         "_korvo::__private229::Formatter::write_str(__formatter, \"" +
         expecting + "\") } ";
}

inline std::string visitor_value(const std::string& ty) {
  return "__Visitor { marker: _korvo::__private229::PhantomData::<" + ty +
         ">, lifetime: _korvo::__private229::PhantomData, }";
}

// A derive's expansion: `impl` inside the anonymous const that brings in the
// runtime crate.
inline std::string wrapped(const std::string& impl) {
  return "#[doc(hidden)] #[allow(non_upper_case_globals, unused_attributes, "
         "unused_qualifications, clippy::absolute_paths,)] const _: () = { "
         "#[allow(unused_extern_crates, clippy::useless_attribute)] extern crate korvo as _korvo; "
         "_korvo::__require_korvo_not_korvo_core!(); " +
         impl + " };";
}

}  // namespace korvo::gen_testing
