// A growable array on the heap: the engine's vector.
//
// Elements are moved by copying their bytes when the array grows, so T must
// not point into itself (every record of the engine qualifies: tokens,
// syntax nodes, model records and arrays of them). Copies are deep, like a
// value; moves take the buffer. A failed allocation leaves the array as it
// was, drops the element being added and sets allocation_failed(), which
// the entry point turns into an internal error.
#pragma once

#include <cstring>

#include "base/util.h"

namespace fb {

template <class T>
class Vec {
 public:
  Vec() = default;
  Vec(const T* b, const T* e) { append(b, e); }
  Vec(const Vec& o) { append(o.begin(), o.end()); }
  Vec(Vec&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr; o.n_ = o.cap_ = 0; }
  ~Vec() {
    destroy(0);
    mem_free(p_);
  }
  Vec& operator=(const Vec& o) {
    if (this != &o) {
      clear();
      append(o.begin(), o.end());
    }
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      destroy(0);
      mem_free(p_);
      p_ = o.p_;
      n_ = o.n_;
      cap_ = o.cap_;
      o.p_ = nullptr;
      o.n_ = o.cap_ = 0;
    }
    return *this;
  }

  FB_INLINE size_t size() const { return n_; }
  FB_INLINE bool empty() const { return n_ == 0; }
  FB_INLINE T* data() { return p_; }
  FB_INLINE const T* data() const { return p_; }
  FB_INLINE T* begin() { return p_; }
  FB_INLINE T* end() { return p_ + n_; }
  FB_INLINE const T* begin() const { return p_; }
  FB_INLINE const T* end() const { return p_ + n_; }
  FB_INLINE T& operator[](size_t i) { return p_[i]; }
  FB_INLINE const T& operator[](size_t i) const { return p_[i]; }
  FB_INLINE T& front() { return p_[0]; }
  FB_INLINE const T& front() const { return p_[0]; }
  FB_INLINE T& back() { return p_[n_ - 1]; }
  FB_INLINE const T& back() const { return p_[n_ - 1]; }

  bool reserve(size_t n) {
    if (n <= cap_) return true;
    if (n > static_cast<size_t>(-1) / 2 / sizeof(T)) {
      allocation_failed() = true;
      return false;
    }
    void* q = mem_realloc(p_, n * sizeof(T));
    if (!q) return false;
    p_ = static_cast<T*>(q);
    cap_ = n;
    return true;
  }

  void push_back(const T& v) {
    if (n_ == cap_) {
      // `v` may be an element of this array: copy it before growing.
      T copy(v);
      if (!grow(n_ + 1)) return;
      new (p_ + n_) T(fb::move(copy));
    } else {
      new (p_ + n_) T(v);
    }
    ++n_;
  }
  void push_back(T&& v) {
    if (n_ == cap_ && !grow(n_ + 1)) return;
    new (p_ + n_) T(fb::move(v));
    ++n_;
  }
  // Appends a value-initialised element and returns it; when memory runs
  // out it returns a scratch element that belongs to no array.
  template <class... A>
  T& emplace_back(A&&... args) {
    if (n_ == cap_ && !grow(n_ + 1)) return scratch();
    new (p_ + n_) T{fb::forward<A>(args)...};
    return p_[n_++];
  }
  void pop_back() {
    --n_;
    p_[n_].~T();
  }
  void clear() {
    destroy(0);
    n_ = 0;
  }
  // Shrinks to `n` elements, or grows with value-initialised ones.
  void resize(size_t n) {
    if (n < n_) {
      destroy(n);
      n_ = n;
      return;
    }
    if (!reserve(n)) return;
    for (; n_ < n; ++n_) new (p_ + n_) T{};
  }
  // Copies [b, e), which may lie inside this array.
  void append(const T* b, const T* e) {
    size_t k = static_cast<size_t>(e - b);
    if (k == 0) return;
    if (n_ + k > cap_) {
      const bool inside = b >= p_ && b < p_ + n_;
      const size_t at = inside ? static_cast<size_t>(b - p_) : 0;
      if (!grow(n_ + k)) return;
      if (inside) b = p_ + at;
    }
    if constexpr (__is_trivially_copyable(T)) {
      std::memcpy(static_cast<void*>(p_ + n_), b, k * sizeof(T));
    } else {
      for (size_t i = 0; i < k; ++i) new (p_ + n_ + i) T(b[i]);
    }
    n_ += k;
  }
  void append(const Vec& o) { append(o.begin(), o.end()); }

 private:
  bool grow(size_t need) { return reserve(max(need, cap_ < 4 ? size_t{4} : cap_ * 2)); }
  void destroy(size_t from) {
    if constexpr (!FB_TRIVIALLY_DESTRUCTIBLE(T)) {
      for (size_t i = from; i < n_; ++i) p_[i].~T();
    }
  }
  // Raw storage, so that no guard or exit-time destructor is needed; a
  // value left in it from an earlier failure is abandoned, not destroyed.
  static T& scratch() {
    alignas(T) static thread_local unsigned char storage[sizeof(T)];
    return *new (storage) T{};
  }

  T* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

}  // namespace fb
