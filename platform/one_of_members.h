// OneOf's special members, for the one file that compiles them for each
// OneOf type, with KORVO_ONE_OF_MEMBERS; the rest of the core calls them.
#pragma once

#include <new>
#include <utility>

#include "platform/one_of.h"
#include "platform/rebuild_assign.h"

namespace korvo {

template <class... Ts>
OneOf<Ts...>::OneOf() : index_(0) {
  ::new (static_cast<void*>(storage_)) Form<0>();
}
template <class... Ts>
OneOf<Ts...>::OneOf(const OneOf& o) : index_(o.index_) {
  auto copy = [this]<class T>(const T& form) { ::new (static_cast<void*>(storage_)) T(form); };
  dispatch(o, copy);
}
template <class... Ts>
OneOf<Ts...>::OneOf(OneOf&& o) noexcept : index_(o.index_) {
  auto move = [this]<class T>(T& form) { ::new (static_cast<void*>(storage_)) T(std::move(form)); };
  dispatch(o, move);
}
// Assignment rebuilds the value, since assigning form to form would compile
// the assignments of every form's type (and of their members) once more.
template <class... Ts>
OneOf<Ts...>& OneOf<Ts...>::operator=(const OneOf& o) {
  return rebuild_assign(*this, o);
}
template <class... Ts>
OneOf<Ts...>& OneOf<Ts...>::operator=(OneOf&& o) noexcept {
  return rebuild_assign(*this, std::move(o));
}
template <class... Ts>
OneOf<Ts...>::~OneOf() {
  auto drop = []<class T>(T& form) { form.~T(); };
  dispatch(*this, drop);
}

}  // namespace korvo

// Compiles V's special members in this file.
#define KORVO_ONE_OF_MEMBERS(V) KORVO_ONE_OF_SPECIAL_MEMBERS(template, V)
