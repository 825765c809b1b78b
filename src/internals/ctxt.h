// The error context of one expansion: every problem in the user's input is
// recorded here, so that one derive call reports all of them at once.
//
// Lifecycle: a context is open until `check` takes its records, and checked
// afterwards. Leaving a context unchecked is a bug of the system. The
// destructor cannot report it (it must never throw, and nothing may unwind
// across the C ABI), so the test lives in `finish`. The only way to get a
// context is `with_ctxt`, which runs `finish` when its body returns normally;
// when the body throws, `finish` is skipped and the exception in flight stays
// the one reported.
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/error.h"
#include "platform/internal_error.h"
#include "platform/optional.h"
#include "platform/tokens.h"
#include "platform/vec.h"

namespace korvo::internals {

// A message: text itself, or a value that renders one with `to_string()`.
template <class M>
concept MessageText = std::constructible_from<std::string, const M&> || requires(const M& m) {
  { m.to_string() } -> std::convertible_to<std::string>;
};

template <MessageText M>
std::string message_text(const M& message) {
  if constexpr (std::constructible_from<std::string, const M&>) {
    return std::string(message);
  } else {
    return std::string(message.to_string());
  }
}

class Ctxt;

template <class F>
auto with_ctxt(F&& body) -> std::invoke_result_t<F, Ctxt&>;

class Ctxt {
 public:
  // Holders keep a `const Ctxt&`; a context never moves while they exist.
  Ctxt(const Ctxt&) = delete;
  Ctxt& operator=(const Ctxt&) = delete;
  ~Ctxt() = default;

  // Records `message` spanning the tokens `element` prints (the call site when
  // it prints none). `element` is a TokenStream, a TokenTree, or anything with
  // an `emit_tokens(TokenStream&, const E&)` overload.
  // Throws InternalError when the context was already checked.
  template <class E, MessageText M>
  void error_spanned_by(const E& element, const M& message) const {
    ensure_open();
    TokenStream tokens;
    if constexpr (std::is_same_v<E, TokenStream>) {
      tokens = element;
    } else if constexpr (std::is_same_v<E, TokenTree>) {
      tokens.push(element);
    } else {
      emit_tokens(tokens, element);
    }
    errors_->push_back(SpannedError::spanning(tokens, message_text(message)));
  }

  // Records a parser error with its own messages and spans.
  // Throws InternalError when the context was already checked.
  void parse_error(SpannedError error) const;

  // Takes the records: nothing when none were made, else one error holding
  // every message in recording order. Afterwards the context is checked.
  // Throws InternalError when it was already checked.
  [[nodiscard]] Optional<SpannedError> check() &&;

  bool checked() const { return !errors_.has_value(); }

  // The end-of-life test: throws InternalError("forgot to check for errors")
  // when the context is still open, unless an exception is already in flight
  // (so it is safe in a destructor and never masks the first failure).
  void finish() const;

 private:
  template <class F>
  friend auto with_ctxt(F&& body) -> std::invoke_result_t<F, Ctxt&>;

  Ctxt() = default;
  void ensure_open() const;

  // Present until `check` takes it; appended to through const references.
  mutable Optional<Vec<SpannedError>> errors_{Vec<SpannedError>{}};
};

// Runs `body(cx)` with a fresh context and tests it when the body returns:
// an unchecked context turns the call into InternalError("forgot to check for
// errors"). An exception from the body passes through untouched.
template <class F>
auto with_ctxt(F&& body) -> std::invoke_result_t<F, Ctxt&> {
  Ctxt cx;
  using R = std::invoke_result_t<F, Ctxt&>;
  if constexpr (std::is_void_v<R>) {
    std::forward<F>(body)(cx);
    cx.finish();
  } else {
    R result = std::forward<F>(body)(cx);
    cx.finish();
    return result;
  }
}

}  // namespace korvo::internals
