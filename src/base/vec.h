// A growable array on the heap: the engine's vector.
//
// Copies are deep, like a value; moves take the buffer. Adding always adds
// (running out of memory aborts, see fb::alloc), also when what is added
// is an element of the same array or lives inside one: new elements are
// made before the old storage is released, and an assignment takes or
// copies its source before it destroys anything. Elements move to new
// storage as bytes when T is trivially copyable (by realloc when reserved),
// else one at a time.
#pragma once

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
    static_assert(alignof(T) <= kMaxAlign, "the storage comes from malloc, aligned for kMaxAlign only");
    destroy(0);
    fb::free(p_);
  }
  Vec& operator=(const Vec& o) {
    if (this != &o) {
      // Kept until the copy is made: `o` may live inside an element.
      Vec old(fb::move(*this));
      append(o.begin(), o.end());
    }
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      T* p = o.p_;
      const size_t n = o.n_, cap = o.cap_;
      o.p_ = nullptr;
      o.n_ = o.cap_ = 0;
      destroy(0);
      fb::free(p_);
      p_ = p;
      n_ = n;
      cap_ = cap;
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
  FB_INLINE T& operator[](size_t i) {
    FB_ASSERT(i < n_);
    return p_[i];
  }
  FB_INLINE const T& operator[](size_t i) const {
    FB_ASSERT(i < n_);
    return p_[i];
  }
  FB_INLINE T& front() {
    FB_ASSERT(n_ != 0);
    return p_[0];
  }
  FB_INLINE const T& front() const {
    FB_ASSERT(n_ != 0);
    return p_[0];
  }
  FB_INLINE T& back() {
    FB_ASSERT(n_ != 0);
    return p_[n_ - 1];
  }
  FB_INLINE const T& back() const {
    FB_ASSERT(n_ != 0);
    return p_[n_ - 1];
  }

  void reserve(size_t n) {
    if (n <= cap_) return;
    if constexpr (bytewise()) {
      p_ = static_cast<T*>(fb::realloc(p_, array_bytes(n, sizeof(T))));
      cap_ = n;
    } else {
      adopt(static_cast<T*>(fb::alloc(array_bytes(n, sizeof(T)))), n);
    }
  }

  void push_back(const T& v) {
    if constexpr (bytewise()) {
      // A copy first when full: `v` may be an element, and realloc, which
      // can grow the storage where it is, may also move it.
      if (n_ == cap_) {
        const T copy(v);
        reserve(grown_capacity(cap_, n_ + 1));
        new (fb::place, p_ + n_) T(copy);
      } else {
        new (fb::place, p_ + n_) T(v);
      }
      ++n_;
    } else {
      T* q = room(1);
      new (fb::place, q + n_) T(v);
      settle(q, 1);
    }
  }
  void push_back(T&& v) {
    if constexpr (bytewise()) {
      push_back(static_cast<const T&>(v));
    } else {
      T* q = room(1);
      new (fb::place, q + n_) T(fb::move(v));
      settle(q, 1);
    }
  }
  // Appends an element made from `args` (value-initialised when there are
  // none) and returns it.
  template <class... A>
  T& emplace_back(A&&... args) {
    T* q = room(1);
    T* e = new (fb::place, q + n_) T{fb::forward<A>(args)...};
    settle(q, 1);
    return *e;
  }
  void pop_back() {
    FB_ASSERT(n_ != 0);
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
    reserve(n);
    for (; n_ < n; ++n_) new (fb::place, p_ + n_) T{};
  }
  // Copies [b, e), which may lie inside this array.
  void append(const T* b, const T* e) {
    const size_t k = static_cast<size_t>(e - b);
    if (k == 0) return;
    T* q = room(k);
    if constexpr (bytewise()) {
      FB_MEMCPY(static_cast<void*>(q + n_), b, k * sizeof(T));
    } else {
      for (size_t i = 0; i < k; ++i) new (fb::place, q + n_ + i) T(b[i]);
    }
    settle(q, k);
  }
  void append(const Vec& o) { append(o.begin(), o.end()); }

 private:
  // Asked only where T is complete: an element may hold a Vec of its own type.
  static constexpr bool bytewise() { return FB_TRIVIALLY_COPYABLE(T); }

  // Where `k` more elements go: this array's storage when they fit, else
  // new storage, which settle() makes this array's once they are in place.
  // Until then the old storage stays valid, so the new elements may be
  // made from what it holds.
  FB_INLINE T* room(size_t k) const {
    if (n_ + k <= cap_) return p_;
    return static_cast<T*>(fb::alloc(array_bytes(grown_capacity(cap_, n_ + k), sizeof(T))));
  }
  FB_INLINE void settle(T* q, size_t k) {
    if (q != p_) adopt(q, grown_capacity(cap_, n_ + k));
    n_ += k;
  }
  // Moves the elements into `q`, storage for `cap`, which replaces the old.
  void adopt(T* q, size_t cap) {
    if constexpr (bytewise()) {
      if (n_ != 0) FB_MEMCPY(static_cast<void*>(q), p_, n_ * sizeof(T));
    } else {
      for (size_t i = 0; i < n_; ++i) {
        new (fb::place, q + i) T(fb::move(p_[i]));
        p_[i].~T();
      }
    }
    fb::free(p_);
    p_ = q;
    cap_ = cap;
  }
  void destroy(size_t from) {
    if constexpr (!FB_TRIVIALLY_DESTRUCTIBLE(T)) {
      for (size_t i = from; i < n_; ++i) p_[i].~T();
    }
  }

  T* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

}  // namespace fb
