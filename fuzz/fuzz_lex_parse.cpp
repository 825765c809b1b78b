// Lexes and parses arbitrary text the ways the core does: as a whole item
// (which must print back to exactly the tokens it was parsed from), as the
// contents of a string literal in every syntax an attribute value can hold,
// and through the attribute walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/contents.h"
#include "platform/lexer.h"
#include "platform/literal.h"
#include "platform/meta.h"
#include "platform/syntax.h"

namespace korvo {
namespace {

bool same(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    if (x.kind() != y.kind() || x.span() != y.span() || x.text() != y.text() || x.raw() != y.raw())
      return false;
    if (x.is_punct() && (x.ch() != y.ch() || x.spacing() != y.spacing())) return false;
    if (x.is_group() && (x.delimiter() != y.delimiter() || !same(x.stream(), y.stream())))
      return false;
  }
  return true;
}

// `fn(, u8)`: the one input the parser deliberately does not print back
// as it came (the comma is dropped).
bool has_stray_fn_comma(const TokenStream& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (!t.is_group()) continue;
    if (t.is_group(Delimiter::Parenthesis) && i > 0 && s[i - 1].is_ident("fn")) {
      const TokenStream& in = t.stream();
      for (size_t j = 0; j < in.size(); ++j) {
        bool after_sep = j == 0 || in[j - 1].is_punct(',');
        if (in[j].is_punct(',') && after_sep) return true;
      }
    }
    if (has_stray_fn_comma(t.stream())) return true;
  }
  return false;
}

void item_round_trip(std::string_view text) {
  SourceMap map;
  Result<TokenStream> tokens = lex(text, map);
  if (!tokens) return;
  Result<ItemSyntax> item = parse_item(*tokens);
  if (!item) return;
  if (!same(tokens_of(*item), *tokens) && !has_stray_fn_comma(*tokens)) std::abort();
  // Walk every attribute the way the readers do.
  for (const AttributeSyntax& attr : item->attrs) {
    auto handler = [](MetaItemCursor& meta) -> Optional<SpannedError> {
      if (meta.peek_token('=')) {
        Result<ParseCursor*> value = meta.take_value();
        if (!value) return std::move(value).error();
        Result<ExpressionSyntax> e = parse_next<ExpressionSyntax>(**value);
        if (!e) return std::move(e).error();
        (void)meta.error_at_path("x");
        return nullopt;
      }
      if (meta.input().peek_group(Delimiter::Parenthesis)) {
        return parse_nested_items(
            meta, [](MetaItemCursor&) -> Optional<SpannedError> { return nullopt; });
      }
      return nullopt;
    };
    (void)parse_nested_items(attr, handler);
    (void)parse_attribute_args(attr);
  }
}

void literal_contents(std::string_view text) {
  StringLiteralSyntax lit{SyntaxToken::literal(string_literal_text(text), Span{1})};
  (void)parse_contents<TypeSyntax>(lit);
  (void)parse_contents<PathSyntax>(lit);
  (void)parse_contents<ExpressionPathSyntax>(lit);
  (void)parse_contents_with(lit, [](ParseCursor& c) { return parse_where_predicates(c); });
  (void)parse_contents_with(lit, [](ParseCursor& c) -> Result<int> {
    if (Optional<SpannedError> e = parse_lifetime_sum(c, [](LifetimeSyntax) {}))
      return std::move(*e);
    return 0;
  });
}

}  // namespace
}  // namespace korvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    korvo::literal_contents(rest);
  } else {
    korvo::item_round_trip(rest);
  }
  return 0;
}
