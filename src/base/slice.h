// A run of elements that another object owns: a pointer pair, passed by
// value. A function that reads a run which may be part of a Vec or a single
// element (token trees, above all) takes a Slice; one whose callers always
// hand it a whole Vec takes the Vec by reference, which is cheaper to
// compile at each call (docs/PERFORMANCE.md). The elements must outlive it.
#pragma once

#include "base/util.h"

namespace fb {

template <class T>
class Vec;

template <class T>
class Slice {
 public:
  constexpr Slice() = default;
  constexpr Slice(const T* b, const T* e) : b_(b), e_(e) {}
  // Every element of `v`. Not forced inline: it stands at every call that
  // passes a whole Vec, and one call is cheaper to compile there.
  Slice(const Vec<T>& v) : b_(v.data()), e_(v.data() + v.size()) {}  // NOLINT: implicit on purpose
  // The one element `only`.
  constexpr explicit Slice(const T& only) : b_(&only), e_(&only + 1) {}

  FB_INLINE constexpr const T* begin() const { return b_; }
  FB_INLINE constexpr const T* end() const { return e_; }
  FB_INLINE constexpr const T* data() const { return b_; }
  FB_INLINE constexpr size_t size() const { return static_cast<size_t>(e_ - b_); }
  FB_INLINE constexpr bool empty() const { return b_ == e_; }
  FB_INLINE constexpr const T& operator[](size_t i) const {
    FB_ASSERT(i < size());
    return b_[i];
  }
  FB_INLINE constexpr const T& front() const {
    FB_ASSERT(b_ != e_);
    return *b_;
  }
  FB_INLINE constexpr const T& back() const {
    FB_ASSERT(b_ != e_);
    return e_[-1];
  }

  // All but the first `n` elements; the first `n`.
  constexpr Slice drop_front(size_t n = 1) const {
    FB_ASSERT(n <= size());
    return Slice(b_ + n, e_);
  }
  constexpr Slice take(size_t n) const {
    FB_ASSERT(n <= size());
    return Slice(b_, b_ + n);
  }

 private:
  const T* b_ = nullptr;
  const T* e_ = nullptr;
};

}  // namespace fb
