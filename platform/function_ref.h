// A non-owning reference to something callable, for callbacks that must not
// allocate and need not be templates. It must not outlive what it refers to;
// passing a lambda straight into a call is the intended use. A pointer to a
// member function is called on the first argument (`&Field::ser_bound`).
#pragma once

#include <type_traits>
#include <utility>

namespace korvo {

template <class Signature>
class FunctionRef;

// Something FunctionRef<R(Args...)> can refer to: an object (not a function,
// not another FunctionRef, not a pointer to a data member) callable with Args
// and giving R.
template <class F, class Ref, class R, class... Args>
concept FunctionRefTarget =
    !std::is_same_v<std::remove_cvref_t<F>, Ref> && std::is_object_v<std::remove_reference_t<F>> &&
    !std::is_member_object_pointer_v<std::remove_cvref_t<F>> &&
    std::is_invocable_r_v<R, F&, Args...>;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <FunctionRefTarget<FunctionRef, R, Args...> F>
  FunctionRef(F&& f)  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          auto& f = *static_cast<std::remove_reference_t<F>*>(object);
          if constexpr (std::is_member_function_pointer_v<std::remove_cvref_t<F>>) {
            return call_member(f, std::forward<Args>(args)...);
          } else {
            return f(std::forward<Args>(args)...);
          }
        }) {}

  // A plain function, which has no object to point at.
  FunctionRef(R (*f)(Args...))  // NOLINT: implicit by design
      : function_(f) {}

  R operator()(Args... args) const {
    if (function_ != nullptr) return function_(std::forward<Args>(args)...);
    return call_(object_, std::forward<Args>(args)...);
  }

 private:
  template <class M, class Self, class... Rest>
  static R call_member(M member, Self&& self, Rest&&... rest) {
    return (std::forward<Self>(self).*member)(std::forward<Rest>(rest)...);
  }

  void* object_ = nullptr;
  R (*function_)(Args...) = nullptr;
  R (*call_)(void*, Args...) = nullptr;
};

}  // namespace korvo
