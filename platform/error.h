// Errors that point at user tokens, and the compile errors they turn into.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/tokens.h"

namespace korvo {

struct ErrorMessage {
  std::string text;
  Span start;
  Span end;
};

// One or more messages, each spanning the tokens from `start` to `end`.
class SpannedError {
 public:
  SpannedError(Span span, std::string message);
  SpannedError(Span start, Span end, std::string message);
  // From the first to the last tree of `tokens`; the call site when empty.
  static SpannedError spanning(const TokenStream& tokens, std::string message);

  // Appends the other's messages after this one's, keeping their order.
  void absorb(SpannedError other);

  const std::vector<ErrorMessage>& messages() const { return messages_; }
  // The text form: the first message.
  const std::string& text() const { return messages_.front().text; }

  // One `::core::compile_error!{"..."}` per message: the path at the start
  // span and the braces at the end span, so the compiler underlines the range.
  TokenStream error_tokens() const;

 private:
  std::vector<ErrorMessage> messages_;
};

// A value or the error that kept it from being made.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(SpannedError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const SpannedError& error() const& { return std::get<1>(v_); }
  SpannedError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, SpannedError> v_;
};

}  // namespace korvo
