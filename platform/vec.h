// A growable array: the sequence the core keeps its lists in. Written by
// hand rather than taken from std::vector, whose allocator, base and
// relocation layers were instantiated for every element type in every file
// that used one; the unity chunks compile about a seventh faster without
// them.
//
// Only what the core uses. Elements must move without throwing, which
// every type the core keeps does; the iterators are plain pointers, so the
// standard algorithms and std::span take a Vec as they take a vector.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace korvo {

template <class T>
class Vec {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  Vec() noexcept = default;
  // Each filling constructor delegates to the empty one first, so that the
  // destructor drops what was built when a copy throws halfway.
  Vec(std::initializer_list<T> init) : Vec() { append(init.begin(), init.end()); }
  template <class It>
  requires(!std::is_integral_v<It>) Vec(It first, It last) : Vec() { append(first, last); }
  // `n` value-initialized elements.
  explicit Vec(size_t n) : Vec() { resize(n); }
  Vec(const Vec& o) : Vec() { append(o.begin(), o.end()); }
  Vec(Vec&& o) noexcept
      : begin_(std::exchange(o.begin_, nullptr)),
        end_(std::exchange(o.end_, nullptr)),
        cap_(std::exchange(o.cap_, nullptr)) {}
  // Reuses the buffer when it is large enough: lists copied over one
  // another in a loop (a cursor's frames on every rewind) then allocate
  // nothing.
  Vec& operator=(const Vec& o) {
    if (this == &o) return *this;
    if (o.size() > capacity()) {
      Vec copy(o);
      swap(copy);
      return *this;
    }
    const size_t common = o.size() < size() ? o.size() : size();
    for (size_t i = 0; i < common; ++i) begin_[i] = o.begin_[i];
    destroy_from(begin_ + common);
    append(o.begin_ + common, o.end_);
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    Vec taken(std::move(o));
    swap(taken);
    return *this;
  }
  ~Vec() { release(); }

  void swap(Vec& o) noexcept {
    std::swap(begin_, o.begin_);
    std::swap(end_, o.end_);
    std::swap(cap_, o.cap_);
  }

  size_t size() const noexcept { return static_cast<size_t>(end_ - begin_); }
  bool empty() const noexcept { return begin_ == end_; }
  T* data() noexcept { return begin_; }
  const T* data() const noexcept { return begin_; }
  T* begin() noexcept { return begin_; }
  T* end() noexcept { return end_; }
  const T* begin() const noexcept { return begin_; }
  const T* end() const noexcept { return end_; }
  T& operator[](size_t i) noexcept { return begin_[i]; }
  const T& operator[](size_t i) const noexcept { return begin_[i]; }
  T& front() noexcept { return *begin_; }
  const T& front() const noexcept { return *begin_; }
  T& back() noexcept { return end_[-1]; }
  const T& back() const noexcept { return end_[-1]; }

  void reserve(size_t n) {
    if (n > capacity()) move_into(allocate(n), n);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (end_ == cap_) return grow_emplace(std::forward<Args>(args)...);
    ::new (static_cast<void*>(end_)) T(std::forward<Args>(args)...);
    return *end_++;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void pop_back() noexcept { (--end_)->~T(); }
  void clear() noexcept { destroy_from(begin_); }
  // Drops the elements past `n`, or appends value-initialized ones up to it.
  void resize(size_t n) {
    if (n <= size()) return destroy_from(begin_ + n);
    reserve(n);
    while (size() < n) emplace_back();
  }

  // Inserting appends, then rotates the new elements into place.
  T* insert(const T* pos, const T& value) { return emplace(pos, value); }
  T* insert(const T* pos, T&& value) { return emplace(pos, std::move(value)); }
  template <class... Args>
  T* emplace(const T* pos, Args&&... args) {
    const size_t at = static_cast<size_t>(pos - begin_);
    emplace_back(std::forward<Args>(args)...);
    rotate_in(at, size() - 1);
    return begin_ + at;
  }
  // `first` and `last` must not point into this Vec.
  template <class It>
  requires(!std::is_integral_v<It>) T* insert(const T* pos, It first, It last) {
    const size_t at = static_cast<size_t>(pos - begin_);
    const size_t old_size = size();
    append(first, last);
    rotate_in(at, old_size);
    return begin_ + at;
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    append(first, last);
  }
  T* erase(const T* pos) { return erase(pos, pos + 1); }
  T* erase(const T* first, const T* last) {
    T* out = begin_ + (first - begin_);
    T* from = begin_ + (last - begin_);
    if (out == from) return out;
    T* kept = out;
    for (T* p = from; p != end_; ++p, ++kept) *kept = std::move(*p);
    destroy_from(kept);
    return out;
  }

 private:
  static T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }

  // Room for `need` elements, growing by doubling, so that appending runs
  // in time linear in what is appended.
  void make_room(size_t need) {
    if (need > capacity()) move_into(allocate(grown(need)), grown(need));
  }
  size_t capacity() const { return static_cast<size_t>(cap_ - begin_); }
  size_t grown(size_t need) const {
    const size_t doubled = capacity() == 0 ? 1 : 2 * capacity();
    return need > doubled ? need : doubled;
  }

  template <class It>
  void append(It first, It last) {
    if constexpr (requires { last - first; }) make_room(size() + static_cast<size_t>(last - first));
    for (; first != last; ++first) emplace_back(*first);
  }

  // Moves the elements from index `from` on to index `at`, keeping the
  // order within both runs.
  void rotate_in(size_t at, size_t from) noexcept {
    if (at == from) return;  // appended at the end
    reverse(begin_ + at, begin_ + from);
    reverse(begin_ + from, end_);
    reverse(begin_ + at, end_);
  }
  static void reverse(T* first, T* last) noexcept {
    using std::swap;
    while (first != last && first != --last) swap(*first++, *last);
  }

  // Builds the new element in the new buffer before moving the old ones,
  // since `args` may refer to one of them.
  template <class... Args>
  T& grow_emplace(Args&&... args) {
    const size_t n = size();
    const size_t cap = grown(n + 1);
    T* fresh = allocate(cap);
    struct FreeUnlessBuilt {
      T* p;
      ~FreeUnlessBuilt() { ::operator delete(p); }
    } guard{fresh};
    ::new (static_cast<void*>(fresh + n)) T(std::forward<Args>(args)...);
    guard.p = nullptr;
    move_into(fresh, cap);
    return *end_++;
  }

  // Moves the elements to the start of `fresh`, `cap` long, and frees the
  // old buffer.
  void move_into(T* fresh, size_t cap) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    T* out = fresh;
    for (T* p = begin_; p != end_; ++p, ++out) {
      ::new (static_cast<void*>(out)) T(std::move(*p));
      p->~T();
    }
    ::operator delete(begin_);
    begin_ = fresh;
    end_ = out;
    cap_ = fresh + cap;
  }

  void destroy_from(T* p) noexcept {
    for (T* q = p; q != end_; ++q) q->~T();
    end_ = p;
  }
  void release() noexcept {
    destroy_from(begin_);
    ::operator delete(begin_);
  }

  // The first element.
  T* begin_ = nullptr;
  // One past the last element.
  T* end_ = nullptr;
  // One past the end of the buffer.
  T* cap_ = nullptr;
};

template <class T>
bool operator==(const Vec<T>& a, const Vec<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace korvo
