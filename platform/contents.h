// The text of a string literal parsed as syntax: `from = "Vec<u8>"`,
// `bound = "T: Clone"`, `borrow = "'a + 'b"`.
//
// The text is the literal's value (escapes resolved, a raw string verbatim).
// Every token read from it, group delimiters included, carries the literal's
// span, and so does every error. The whole text must be consumed. A literal
// with a suffix always fails once its text has parsed, naming the suffix. A
// text the lexer rejects fails with the lexer's message.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "platform/error.h"
#include "platform/function_ref.h"
#include "platform/optional.h"
#include "platform/syntax.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo {

// The token as a string literal (ordinary or raw, any suffix), or nothing.
Optional<StringLiteralSyntax> as_string_literal(const SyntaxToken& token);
// The value with escapes resolved; empty for a token that is no string.
std::string string_value(const StringLiteralSyntax& lit);
// `y` in `"x"y`; empty without a suffix.
std::string suffix_text(const StringLiteralSyntax& lit);

namespace contents_detail {
template <class T>
inline constexpr bool is_result = false;
template <class T>
inline constexpr bool is_result<Result<T>> = true;

// The literal's text lexed at its span.
Result<TokenStream> lex_text(const StringLiteralSyntax& lit);
// What fails after a successful parse: tokens left over, then a suffix.
Optional<SpannedError> finish(const StringLiteralSyntax& lit, const ParseCursor& c);
}  // namespace contents_detail

// Runs `parse` (ParseCursor& -> Result<T>) over the literal's text and gives
// its result, or the first failure.
template <class F>
auto parse_contents_with(const StringLiteralSyntax& lit, F&& parse)
    -> std::invoke_result_t<F&, ParseCursor&> {
  using R = std::invoke_result_t<F&, ParseCursor&>;
  static_assert(contents_detail::is_result<R>, "the parse function must return a Result");
  Result<TokenStream> tokens = contents_detail::lex_text(lit);
  if (!tokens) return R(std::move(tokens).error());
  ParseCursor c(*tokens, lit.span());
  R result = parse(c);
  if (!result) return result;
  if (Optional<SpannedError> err = contents_detail::finish(lit, c)) return R(std::move(*err));
  return result;
}

// The text as a type, a type-style path (`a::B<T>`, `B::<T>`, `Fn(A) -> B`)
// or an expression path (`Vec::<u8>::new`, `<T as Trait>::f`).
template <class T>
Result<T> parse_contents(const StringLiteralSyntax& lit);
template <>
Result<TypeSyntax> parse_contents<TypeSyntax>(const StringLiteralSyntax& lit);
template <>
Result<PathSyntax> parse_contents<PathSyntax>(const StringLiteralSyntax& lit);
template <>
Result<ExpressionPathSyntax> parse_contents<ExpressionPathSyntax>(const StringLiteralSyntax& lit);

// Where-predicates separated by commas up to the end of `c`; a comma after
// the last is allowed and no text at all is an empty list (`,` alone is not).
Result<Vec<PredicateSyntax>> parse_where_predicates(ParseCursor& c);

// `'a + 'b`, a `+` after the last lifetime allowed, no text at all accepted.
// Each lifetime goes to `each` as soon as it is read, so one read before a
// failure has been seen.
Optional<SpannedError> parse_lifetime_sum(ParseCursor& c, FunctionRef<void(LifetimeSyntax)> each);

}  // namespace korvo
