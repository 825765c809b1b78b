/*
 * Turns the text inside a string literal into syntax. `string_info` decides whether a token is a
 * string and supplies its value and suffix; the other literal helpers build on it. The
 * `parse_contents` specializations pass a parser to `parse_contents_with`, which lexes through
 * `lex_text`, runs the parser and closes with `finish`. The two list parsers at the end work on
 * whatever cursor they are given.
 */
#include "platform/contents.h"

#include "platform/lexer.h"
#include "platform/literal.h"
#include "platform/meta.h"

namespace korvo {

namespace {

// Analyzes the token afresh on each call; the literal syntax node holds just the token.
Optional<LiteralInfo> string_info(const SyntaxToken& token) {
  if (!token.tree.is_literal()) return nullopt;
  Optional<LiteralInfo> info = analyze_literal(token.text());
  if (!info || (info->kind != LiteralKind::Str && info->kind != LiteralKind::RawStr))
    return nullopt;
  return info;
}

}  // namespace

Optional<StringLiteralSyntax> as_string_literal(const SyntaxToken& token) {
  if (!string_info(token)) return nullopt;
  return StringLiteralSyntax{token};
}

std::string string_value(const StringLiteralSyntax& lit) {
  Optional<LiteralInfo> info = string_info(lit.token);
  return info ? std::move(info->value) : std::string();
}

std::string suffix_text(const StringLiteralSyntax& lit) {
  Optional<LiteralInfo> info = string_info(lit.token);
  return info ? std::move(info->suffix) : std::string();
}

namespace contents_detail {

Result<TokenStream> lex_text(const StringLiteralSyntax& lit) {
  Optional<LiteralInfo> info = string_info(lit.token);
  if (!info) return SpannedError(lit.span(), "expected a string literal");
  return lex(info->value, lit.span());
}

Optional<SpannedError> finish(const StringLiteralSyntax& lit, const ParseCursor& c) {
  // Leftover tokens win over a suffix: `"u8 u8"y` is reported for the second `u8`, `"u8"y` for the
  // `y`.
  if (Optional<SpannedError> err = c.expect_end()) return err;
  std::string suffix = suffix_text(lit);
  if (!suffix.empty())
    return SpannedError(lit.span(), "unexpected suffix `" + suffix + "` on string literal");
  return nullopt;
}

}  // namespace contents_detail

template <>
Result<TypeSyntax> parse_contents<TypeSyntax>(const StringLiteralSyntax& lit) {
  return parse_contents_with(lit, [](ParseCursor& c) { return parse_type(c); });
}

template <>
Result<PathSyntax> parse_contents<PathSyntax>(const StringLiteralSyntax& lit) {
  return parse_contents_with(lit, [](ParseCursor& c) { return parse_path(c, PathStyle::Type); });
}

template <>
Result<ExpressionPathSyntax> parse_contents<ExpressionPathSyntax>(const StringLiteralSyntax& lit) {
  return parse_contents_with(lit, [](ParseCursor& c) { return parse_expression_path(c); });
}

Result<Vec<PredicateSyntax>> parse_where_predicates(ParseCursor& c) {
  Vec<PredicateSyntax> out;
  while (!c.at_end()) {
    Result<PredicateSyntax> predicate = parse_predicate(c);
    if (!predicate) return std::move(predicate).error();
    out.push_back(std::move(*predicate));
    // Leaving before the comma check makes the last comma optional: `T: A` stops here, `T: A,` at
    // the loop condition.
    if (c.at_end()) break;
    if (!c.eat_punct(',')) return c.error_expected("`,`");
  }
  return out;
}

Optional<SpannedError> parse_lifetime_sum(ParseCursor& c, FunctionRef<void(LifetimeSyntax)> each) {
  while (!c.at_end()) {
    Result<LifetimeSyntax> lifetime = parse_next<LifetimeSyntax>(c);
    if (!lifetime) return std::move(lifetime).error();
    // Handed over before the `+` is checked: for `'a 'b` the callback sees `'a`, then the call
    // fails.
    each(std::move(*lifetime));
    if (c.at_end()) break;
    Result<PlusToken> plus = parse_next<PlusToken>(c);
    if (!plus) return std::move(plus).error();
  }
  return nullopt;
}

}  // namespace korvo
