// Assignment that builds the new value and then puts it in place of the old.
// Written for types with many members: a member-wise assignment compiles the
// assignment of every member type (and theirs, all the way down), where this
// only needs the copy or move constructor, which is compiled anyway. The
// source is taken before the old value is dropped, since it may live inside
// it (`ty = std::move(inner)`). T's move constructor must not throw, and the
// object assigned to must not be a base-class subobject.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace korvo {

template <class T>
T& rebuild_assign(T& self, T&& from) noexcept {
  static_assert(std::is_nothrow_move_constructible_v<T>);
  if (&self != &from) {
    T taken(std::move(from));
    self.~T();
    ::new (static_cast<void*>(&self)) T(std::move(taken));
  }
  return self;
}

template <class T>
T& rebuild_assign(T& self, const T& from) {
  if (&self != &from) rebuild_assign(self, T(from));
  return self;
}

}  // namespace korvo
