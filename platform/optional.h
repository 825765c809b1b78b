// A value or none: the optional the core keeps its absent parts in. Written
// by hand rather than taken from std::optional, whose layered storage bases
// and constrained constructors were instantiated for every optional type in
// every file that used one; the unity chunks compile about a tenth faster
// without them.
//
// Only what the core uses: no conversions between optionals of different
// types, no ordering. Reading an empty one is an internal error, as with
// Result and OneOf.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace korvo {

// Reached only by a bug: an empty optional read as a value.
[[noreturn]] void optional_misused();

// The empty state, as std::nullopt is.
struct NullOpt {
  explicit constexpr NullOpt(int) {}
};
inline constexpr NullOpt nullopt{0};

template <class T>
class Optional;

namespace optional_detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<Optional<T>> = true;

// `U` builds the value itself, rather than being an optional or the empty
// state.
template <class T, class U>
concept Builds =
    !is_optional<std::remove_cvref_t<U>> && !std::is_same_v<std::remove_cvref_t<U>, NullOpt> &&
    std::is_constructible_v<T, U&&>;
}  // namespace optional_detail

template <class T>
class Optional {
 public:
  // A scalar is zeroed even while absent: reads of it are guarded by `has_`,
  // but GCC cannot always see that and warns.
  Optional() noexcept {
    if constexpr (std::is_scalar_v<T>) value_ = T();
  }
  Optional(NullOpt) noexcept : Optional() {}
  template <class U = T>
  requires optional_detail::Builds<T, U> Optional(U&& value) : has_(true) {
    ::new (static_cast<void*>(&value_)) T(std::forward<U>(value));
  }
  Optional(const Optional& o) : has_(o.has_) {
    if (has_) ::new (static_cast<void*>(&value_)) T(o.value_);
  }
  Optional(Optional&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : has_(o.has_) {
    if (has_) ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
  }
  ~Optional() { reset(); }

  Optional& operator=(NullOpt) noexcept {
    reset();
    return *this;
  }
  Optional& operator=(const Optional& o) {
    if (!o.has_) {
      reset();
    } else {
      assign(o.value_);
    }
    return *this;
  }
  Optional& operator=(Optional&& o) noexcept(
      std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_assignable_v<T>) {
    if (!o.has_) {
      reset();
    } else {
      assign(std::move(o.value_));
    }
    return *this;
  }
  template <class U = T>
  requires optional_detail::Builds<T, U> Optional& operator=(U&& value) {
    assign(std::forward<U>(value));
    return *this;
  }

  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    ::new (static_cast<void*>(&value_)) T(std::forward<Args>(args)...);
    has_ = true;
    return value_;
  }
  void reset() noexcept {
    if (has_) {
      value_.~T();
      has_ = false;
    }
  }

  bool has_value() const noexcept { return has_; }
  explicit operator bool() const noexcept { return has_; }

  // The value, which must be there.
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T&& operator*() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

  // The value; an internal error when there is none.
  T& value() & {
    if (!has_) optional_misused();
    return value_;
  }
  const T& value() const& {
    if (!has_) optional_misused();
    return value_;
  }
  T&& value() && {
    if (!has_) optional_misused();
    return std::move(value_);
  }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_ ? value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    return has_ ? std::move(value_) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  // Assigns to the value there, or builds one.
  template <class U>
  void assign(U&& value) {
    if (has_) {
      value_ = std::forward<U>(value);
    } else {
      ::new (static_cast<void*>(&value_)) T(std::forward<U>(value));
      has_ = true;
    }
  }

  union {
    // Alive exactly while `has_`.
    T value_;
  };
  // Whether there is a value.
  bool has_ = false;
};

template <class T>
Optional(T) -> Optional<T>;

template <class T, class U>
bool operator==(const Optional<T>& a, const Optional<U>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || *a == *b;
}
template <class T>
bool operator==(const Optional<T>& a, NullOpt) {
  return !a.has_value();
}
template <class T, class U>
requires(!optional_detail::is_optional<U> && !std::is_same_v<U, NullOpt>) bool operator==(
    const Optional<T>& a, const U& b) {
  return a.has_value() && *a == b;
}

}  // namespace korvo
