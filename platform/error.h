// Errors that point at user tokens, and the compile errors they turn into.
#pragma once

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/rebuild_assign.h"
#include "platform/tokens.h"
#include "platform/vec.h"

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

  const Vec<ErrorMessage>& messages() const { return messages_; }
  // The text form: the first message.
  const std::string& text() const { return messages_.front().text; }

  // One `::core::compile_error!{"..."}` per message: the path at the start
  // span and the braces at the end span, so the compiler underlines the range.
  TokenStream error_tokens() const;

 private:
  Vec<ErrorMessage> messages_;
};

// Reached only by a bug: the value of an error, or the error of a value.
[[noreturn]] void result_misused();

// A value or the error that kept it from being made. A tagged union rather
// than a std::variant: Results of hundreds of types are made and dropped in
// every file, and std::variant's machinery for each of them was a large part
// of what compiling the core cost.
template <class T>
class Result {
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  Result(T value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(std::move(value)); }
  Result(SpannedError error) : ok_(false) {
    ::new (static_cast<void*>(&error_)) SpannedError(std::move(error));
  }
  Result(const Result& o) : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(o.value_);
    } else {
      ::new (static_cast<void*>(&error_)) SpannedError(o.error_);
    }
  }
  Result(Result&& o) noexcept : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
    } else {
      ::new (static_cast<void*>(&error_)) SpannedError(std::move(o.error_));
    }
  }
  Result& operator=(const Result& o) { return rebuild_assign(*this, o); }
  Result& operator=(Result&& o) noexcept { return rebuild_assign(*this, std::move(o)); }
  ~Result() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~SpannedError();
    }
  }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }
  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const SpannedError& error() const& { return const_cast<Result*>(this)->checked_error(); }
  SpannedError&& error() && { return std::move(checked_error()); }

 private:
  T& checked_value() {
    if (!ok_) result_misused();
    return value_;
  }
  SpannedError& checked_error() {
    if (ok_) result_misused();
    return error_;
  }

  // One of the two, as `ok_` says.
  union {
    T value_;
    SpannedError error_;
  };
  // Whether the value is held.
  bool ok_;
};

}  // namespace korvo
