// Helpers the syntax parsers share; not part of the platform's interface.
#pragma once

#include <utility>

#include "platform/optional.h"
#include "platform/syntax.h"

// Evaluates a Result; on error returns the error from the enclosing function,
// else binds `var` to the value.
#define KORVO_TRY(var, expr)                                 \
  auto var##_result = (expr);                                \
  if (!var##_result) return std::move(var##_result).error(); \
  auto& var = *var##_result

namespace korvo::parse_detail {

// Owns one value on the heap; neither copied nor moved.
template <class R>
class OnHeap {
 public:
  explicit OnHeap(R* value) : value_(value) {}
  OnHeap(const OnHeap&) = delete;
  OnHeap& operator=(const OnHeap&) = delete;
  ~OnHeap() { delete value_; }
  R& operator*() const { return *value_; }
  R* operator->() const { return value_; }

 private:
  R* value_;
};

// A `T` built on the heap, for a frame on a recursive path.
template <class T, class... Args>
OnHeap<T> heap_new(Args&&... args) {
  return OnHeap<T>(new T(std::forward<Args>(args)...));
}

// The result of `parse()` built straight in heap memory: a frame on a
// recursive path then holds a pointer, not a node of hundreds of bytes.
template <class F>
OnHeap<std::invoke_result_t<F&>> on_heap(F&& parse) {
  return OnHeap<std::invoke_result_t<F&>>(new std::invoke_result_t<F&>(parse()));
}

// KORVO_TRY with the result built on the heap (see on_heap): `var` is the
// value, held by the frame as a pointer.
#define KORVO_TRY_ON_HEAP(var, expr)                                      \
  auto var##_heap = ::korvo::parse_detail::on_heap([&] { return expr; }); \
  if (!*var##_heap) return std::move(*var##_heap).error();                \
  auto& var = **var##_heap

// `value` moved into a Result in a frame of its own. (g++ 12 takes the
// variant inside a moved PathSegment for uninitialised.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <class T>
[[gnu::noinline]] Result<T> moved_result(T& value) {
  return std::move(value);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A type, boxed without a TypeSyntax in the caller's frame.
Result<Box<TypeSyntax>> parse_type_boxed(ParseCursor& c, bool allow_plus);
// `node` as a type, the large TypeSyntax built in a frame of its own.
template <class Node>
[[gnu::noinline]] Result<TypeSyntax> as_type(Node&& node) {
  return TypeSyntax{std::forward<Node>(node)};
}

// Keywords that never name a path segment (`self`, `Self`, `super`, `crate`
// do, and so do the weak and edition-dependent keywords).
bool is_reserved_word(const TokenTree& t);
// An identifier that can begin a path segment in type or expression style.
bool is_segment_ident(const TokenTree& t);

bool can_begin_type(const ParseCursor& c);
bool can_begin_bound(const ParseCursor& c);

Result<BoundLifetimes> parse_bound_lifetimes(ParseCursor& c);
// `-> T`, or nothing.
Result<Optional<ReturnType>> parse_return_type(ParseCursor& c);
// At `<` (a preceding `::` already read into `colon2`).
Result<AngleBracketedArgs> parse_angle_args(ParseCursor& c, Optional<OpToken> colon2);
// More `:: segment`s after the path's last segment.
Optional<SpannedError> continue_path(ParseCursor& c, PathStyle style, PathSyntax& path);
// After a type path: a macro (`m!(..)`), a bare trait object (`A + B`, when
// `allow_plus`), or the path type itself.
Result<TypeSyntax> finish_path_type(ParseCursor& c, PathTypeSyntax path, bool allow_plus);
// `<T as Trait>::rest` at `<`, the rest read in `style`.
Result<PathTypeSyntax> parse_qualified_path(ParseCursor& c, PathStyle style);
// Parses the whole cursor with `parse`, then requires the end.
template <class F>
auto parse_all(ParseCursor& c, F parse) -> decltype(parse(c)) {
  auto r = parse(c);
  if (!r) return r;
  if (auto err = c.expect_end()) return std::move(*err);
  return r;
}

}  // namespace korvo::parse_detail
