// A growable array on the heap: the engine's vector.
//
// Copies are deep, like a value; moves take the buffer. Adding always adds
// (running out of memory aborts, see fb::alloc), also when what is added
// is an element of the same array or lives inside one: the new element is
// made before the old storage is released, and an assignment takes or
// copies its source before it destroys anything. When the array grows, a
// trivially copyable T is moved by realloc, any other T one element at a
// time into the new storage.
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
    fb::free(p_);
  }
  Vec& operator=(const Vec& o) {
    if (this != &o) *this = Vec(o);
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
    if (n > cap_) relocate(n);
  }

  void push_back(const T& v) {
    if (n_ == cap_) {
      grow_and_emplace(v);
      return;
    }
    new (p_ + n_) T(v);
    ++n_;
  }
  void push_back(T&& v) {
    if (n_ == cap_) {
      grow_and_emplace(fb::move(v));
      return;
    }
    new (p_ + n_) T(fb::move(v));
    ++n_;
  }
  // Appends an element made from `args` (value-initialised when there are
  // none) and returns it.
  template <class... A>
  T& emplace_back(A&&... args) {
    if (n_ == cap_) return grow_and_emplace(fb::forward<A>(args)...);
    T* e = new (p_ + n_) T{fb::forward<A>(args)...};
    ++n_;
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
    for (; n_ < n; ++n_) new (p_ + n_) T{};
  }
  // Copies [b, e), which may lie inside this array.
  void append(const T* b, const T* e) {
    const size_t k = static_cast<size_t>(e - b);
    if (k == 0) return;
    if (n_ + k > cap_) {
      const size_t cap = grown(n_ + k);
      if constexpr (bytewise()) {
        // Elements hold no pointers to storage they own: a range outside
        // this array stays put, one inside it moves with it.
        const bool inside = b >= p_ && b < p_ + n_;
        const size_t at = inside ? static_cast<size_t>(b - p_) : 0;
        relocate(cap);
        if (inside) b = p_ + at;
      } else {
        T* q = allocate(cap);
        for (size_t i = 0; i < k; ++i) new (q + n_ + i) T(b[i]);
        adopt(q, cap);
        n_ += k;
        return;
      }
    }
    if constexpr (bytewise()) {
      std::memcpy(static_cast<void*>(p_ + n_), b, k * sizeof(T));
    } else {
      for (size_t i = 0; i < k; ++i) new (p_ + n_ + i) T(b[i]);
    }
    n_ += k;
  }
  void append(const Vec& o) { append(o.begin(), o.end()); }

 private:
  // Asked only where T is complete: an element may hold a Vec of its own type.
  static constexpr bool bytewise() { return FB_TRIVIALLY_COPYABLE(T); }

  size_t grown(size_t need) const { return max(need, cap_ < 4 ? size_t{4} : cap_ * 2); }

  // The bytes of `cap` elements.
  static size_t bytes(size_t cap) {
    static_assert(alignof(T) <= alignof(max_align_t), "the storage comes from malloc, aligned for max_align_t only");
    if (cap > static_cast<size_t>(-1) / 2 / sizeof(T)) out_of_memory();
    return cap * sizeof(T);
  }
  static T* allocate(size_t cap) { return static_cast<T*>(fb::alloc(bytes(cap))); }
  // Makes the storage hold `cap` elements.
  void relocate(size_t cap) {
    if constexpr (bytewise()) {
      p_ = static_cast<T*>(fb::realloc(p_, bytes(cap)));
      cap_ = cap;
    } else {
      adopt(allocate(cap), cap);
    }
  }
  // Moves the elements into `q`, storage for `cap`, which replaces the old.
  void adopt(T* q, size_t cap) {
    for (size_t i = 0; i < n_; ++i) {
      new (q + i) T(fb::move(p_[i]));
      p_[i].~T();
    }
    fb::free(p_);
    p_ = q;
    cap_ = cap;
  }
  // The new element is made while `args`, which may refer into the old
  // storage, are still valid.
  template <class... A>
  T& grow_and_emplace(A&&... args) {
    const size_t cap = grown(n_ + 1);
    if constexpr (bytewise()) {
      const T v{fb::forward<A>(args)...};
      relocate(cap);
      new (p_ + n_) T(v);
    } else {
      T* q = allocate(cap);
      new (q + n_) T{fb::forward<A>(args)...};
      adopt(q, cap);
    }
    return p_[n_++];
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
