// A set of small integers below N, in one or a few machine words.
#pragma once

#include "base/util.h"

namespace fb {

template <size_t N>
class Bits {
 public:
  static constexpr size_t kWords = (N + 63) / 64;

  constexpr bool test(size_t i) const {
    FB_ASSERT(i < N);
    return (w_[i / 64] >> (i % 64)) & 1u;
  }
  // Adds `i`; returns whether it was new.
  constexpr bool insert(size_t i) {
    FB_ASSERT(i < N);
    uint64_t bit = uint64_t{1} << (i % 64);
    bool fresh = (w_[i / 64] & bit) == 0;
    w_[i / 64] |= bit;
    return fresh;
  }
  constexpr void erase(size_t i) {
    FB_ASSERT(i < N);
    w_[i / 64] &= ~(uint64_t{1} << (i % 64));
  }
  constexpr bool empty() const {
    for (size_t k = 0; k < kWords; ++k)
      if (w_[k]) return false;
    return true;
  }
  constexpr size_t count() const {
    size_t n = 0;
    for (size_t k = 0; k < kWords; ++k) n += popcount64(w_[k]);
    return n;
  }
  friend constexpr bool operator==(const Bits& a, const Bits& b) {
    for (size_t k = 0; k < kWords; ++k)
      if (a.w_[k] != b.w_[k]) return false;
    return true;
  }
  friend constexpr bool operator!=(const Bits& a, const Bits& b) { return !(a == b); }

 private:
  uint64_t w_[kWords] = {};
};

}  // namespace fb
