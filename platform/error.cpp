/*
 * Builds errors tied to source spans and renders them as tokens that make the compiler report
 * them. Each error starts with one message, and `absorb` gathers more, so several problems can
 * come out of one expansion. The `_misused` functions are where a checked read of an absent value
 * ends up.
 */
#include "platform/error.h"

#include "platform/internal_error.h"
#include "platform/literal.h"
#include "platform/one_of.h"
#include "platform/optional.h"

namespace korvo {

SpannedError::SpannedError(Span span, std::string message)
    : SpannedError(span, span, std::move(message)) {}

SpannedError::SpannedError(Span start, Span end, std::string message) {
  messages_.push_back(ErrorMessage{std::move(message), start, end});
}

SpannedError SpannedError::spanning(const TokenStream& tokens, std::string message) {
  // One message covers the range from the first tree's span to the last one's.
  return SpannedError(tokens.first_span(), tokens.last_span(), std::move(message));
}

void result_misused() {
  internal_error("a result was read as what it does not hold");
}

void one_of_misused() {
  internal_error("a value was read as a form it does not hold");
}

void optional_misused() {
  internal_error("an empty optional was read as a value");
}

void SpannedError::absorb(SpannedError other) {
  messages_.reserve(messages_.size() + other.messages_.size());
  for (ErrorMessage& m : other.messages_) messages_.push_back(std::move(m));
}

TokenStream SpannedError::error_tokens() const {
  TokenStream out;
  // Eight trees per message: four colons, two identifiers, the `!` and the brace group.
  out.reserve(messages_.size() * 8);
  for (const ErrorMessage& m : messages_) {
    out.push(TokenTree::punct(':', Spacing::Joint, m.start));
    out.push(TokenTree::punct(':', Spacing::Alone, m.start));
    out.push(TokenTree::ident("core", m.start));
    out.push(TokenTree::punct(':', Spacing::Joint, m.start));
    out.push(TokenTree::punct(':', Spacing::Alone, m.start));
    out.push(TokenTree::ident("compile_error", m.start));
    out.push(TokenTree::punct('!', Spacing::Alone, m.start));
    TokenStream body;
    // The text is turned into literal source form, so quotes in a message cannot end the string
    // early.
    body.push(TokenTree::literal(string_literal_text(m.text), m.end));
    out.push(TokenTree::group(Delimiter::Brace, std::move(body), m.end));
  }
  return out;
}

}  // namespace korvo
