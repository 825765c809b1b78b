// One of `Ts`, tagged: the variant the syntax nodes and the front end's
// models hold their forms in. Written by hand rather than taken from
// std::variant, whose class and visitation machinery was instantiated for
// every variant in every file that saw it.
//
// The special members are declared here and compiled once, with
// one_of_members.h, in the file that owns each OneOf type, so that copying
// or dropping one elsewhere is a call and the structs holding one stay
// aggregates. `noinline` keeps them calls where several files are compiled
// as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace korvo {

// Reached only by a bug: a value read as a form it does not hold.
[[noreturn]] void one_of_misused();

namespace one_of_detail {

template <size_t I, class T, class... Ts>
struct Nth {
  using type = typename Nth<I - 1, Ts...>::type;
};
template <class T, class... Ts>
struct Nth<0, T, Ts...> {
  using type = T;
};

// The index of `T` among `Ts`, or sizeof...(Ts) when it is not one of them.
template <class T, class... Ts>
constexpr size_t index_of() {
  constexpr bool same[] = {std::is_same_v<T, Ts>...};
  for (size_t i = 0; i < sizeof...(Ts); ++i) {
    if (same[i]) return i;
  }
  return sizeof...(Ts);
}

// The form a `U` builds: its own type if that is a form, else the one form
// it converts to; sizeof...(Ts) when there is none or more than one, or when
// `U` is the variant itself.
template <class V, class U, class... Ts>
constexpr size_t form_for() {
  using Plain = std::remove_cvref_t<U>;
  if constexpr (std::is_same_v<Plain, V>) {
    return sizeof...(Ts);
  } else if constexpr (constexpr size_t exact = index_of<Plain, Ts...>(); exact < sizeof...(Ts)) {
    return exact;
  } else {
    constexpr bool converts[] = {std::is_convertible_v<U, Ts>...};
    size_t found = sizeof...(Ts), count = 0;
    for (size_t i = 0; i < sizeof...(Ts); ++i) {
      if (converts[i]) found = i, ++count;
    }
    return count == 1 ? found : sizeof...(Ts);
  }
}

template <class... Ts>
constexpr size_t max_size() {
  size_t m = 1;
  ((m = sizeof(Ts) > m ? sizeof(Ts) : m), ...);
  return m;
}

}  // namespace one_of_detail

template <class... Ts>
class OneOf {
  static_assert(sizeof...(Ts) > 0 && sizeof...(Ts) < 256);

 public:
  template <size_t I>
  using Form = typename one_of_detail::Nth<I, Ts...>::type;

  // The first form, value-initialized.
  [[gnu::noinline]] OneOf();
  [[gnu::noinline]] OneOf(const OneOf& o);
  [[gnu::noinline]] OneOf(OneOf&& o) noexcept;
  [[gnu::noinline]] OneOf& operator=(const OneOf& o);
  [[gnu::noinline]] OneOf& operator=(OneOf&& o) noexcept;
  [[gnu::noinline]] ~OneOf();

  template <class U, size_t I = one_of_detail::form_for<OneOf, U&&, Ts...>()>
  requires(I < sizeof...(Ts)) OneOf(U&& value) : index_(static_cast<uint8_t>(I)) {
    ::new (static_cast<void*>(storage_)) Form<I>(std::forward<U>(value));
  }
  // Builds the new form before the old one goes, since `value` may be part
  // of it.
  template <class U, size_t I = one_of_detail::form_for<OneOf, U&&, Ts...>()>
  requires(I < sizeof...(Ts)) OneOf& operator=(U&& value) {
    return *this = OneOf(std::forward<U>(value));
  }

  size_t index() const { return index_; }

  // Form `I`, which must be the one held.
  template <size_t I>
  Form<I>& unchecked() {
    return *std::launder(reinterpret_cast<Form<I>*>(storage_));
  }
  template <size_t I>
  const Form<I>& unchecked() const {
    return *std::launder(reinterpret_cast<const Form<I>*>(storage_));
  }

  template <class T>
  static constexpr size_t index_of = one_of_detail::index_of<T, Ts...>();

 private:
  // Calls `f(form)` for the form `self` holds; every call must return the
  // same type. `Self` is OneOf, const or not.
  template <size_t I = 0, class Self, class F>
  static decltype(auto) dispatch(Self& self, F& f) {
    if constexpr (I + 1 == sizeof...(Ts)) {
      return f(self.template unchecked<I>());
    } else {
      if (self.index_ == I) return f(self.template unchecked<I>());
      return dispatch<I + 1>(self, f);
    }
  }

  template <class F, class... Us>
  friend decltype(auto) visit(F&& f, OneOf<Us...>& v);
  template <class F, class... Us>
  friend decltype(auto) visit(F&& f, const OneOf<Us...>& v);

  // The form held, as `index_` says.
  alignas(Ts...) unsigned char storage_[one_of_detail::max_size<Ts...>()];
  // Which of `Ts` is held.
  uint8_t index_;
};

// std::variant's access functions, for OneOf.
template <class T, class... Ts>
T* get_if(OneOf<Ts...>* v) {
  constexpr size_t i = OneOf<Ts...>::template index_of<T>;
  static_assert(i < sizeof...(Ts), "not one of the forms");
  return v && v->index() == i ? &v->template unchecked<i>() : nullptr;
}
template <class T, class... Ts>
const T* get_if(const OneOf<Ts...>* v) {
  return get_if<T>(const_cast<OneOf<Ts...>*>(v));
}
template <class T, class... Ts>
bool holds_alternative(const OneOf<Ts...>& v) {
  return get_if<T>(&v) != nullptr;
}
template <class T, class... Ts>
T& get(OneOf<Ts...>& v) {
  T* p = get_if<T>(&v);
  if (!p) one_of_misused();
  return *p;
}
template <class T, class... Ts>
const T& get(const OneOf<Ts...>& v) {
  return get<T>(const_cast<OneOf<Ts...>&>(v));
}
template <class F, class... Ts>
decltype(auto) visit(F&& f, OneOf<Ts...>& v) {
  return OneOf<Ts...>::dispatch(v, f);
}
template <class F, class... Ts>
decltype(auto) visit(F&& f, const OneOf<Ts...>& v) {
  return OneOf<Ts...>::dispatch(v, f);
}

}  // namespace korvo

// V's special members, each after `how`: an explicit instantiation of a
// class needs the template's own name, which a member's decltype does not
// spell, so the members are named one by one.
#define KORVO_ONE_OF_SPECIAL_MEMBERS(how, V) \
  how V::OneOf();                            \
  how V::OneOf(const V&);                    \
  how V::OneOf(V&&) noexcept;                \
  how V& V::operator=(const V&);             \
  how V& V::operator=(V&&) noexcept;         \
  how V::~OneOf();

// Declares that V's special members are compiled in one file, with
// KORVO_ONE_OF_MEMBERS, so that no other file compiles them, even one that
// sees their definitions (several files are compiled as one).
#define KORVO_ONE_OF_EXTERN(V) KORVO_ONE_OF_SPECIAL_MEMBERS(extern template, V)
