// A string slice: a pointer and a length, passed by value. It owns nothing;
// the text it views must outlive it. Comparisons are by bytes.
#pragma once

#include "base/util.h"

namespace fb {

class String;

class Str {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr Str() = default;
  FB_INLINE constexpr Str(const char* p, size_t n) : p_(p), n_(n) {}
  constexpr Str(const char* s) : p_(s), n_(s ? str_len(s) : 0) {}  // NOLINT: implicit on purpose
  // Our String (defined with it), and the standard string types in tests
  // and tools, told apart by their traits_type. The template is a candidate
  // at every conversion to a Str; a check that fails at once for a literal
  // or a Str keeps it cheap there.
  Str(const String& s);  // NOLINT: implicit on purpose
  template <class S, class = typename S::traits_type>
  constexpr Str(const S& s) : p_(s.data()), n_(s.size()) {}  // NOLINT

  // The standard string types, for tests and tools that use them:
  // `std::string(s)`. Explicit, so that comparisons stay unambiguous.
  template <class V, class = void_t<typename V::traits_type, decltype(V(static_cast<const char*>(nullptr), size_t{}))>>
  explicit operator V() const { return V(p_ ? p_ : "", n_); }

  FB_INLINE constexpr const char* data() const { return p_; }
  FB_INLINE constexpr size_t size() const { return n_; }
  FB_INLINE constexpr bool empty() const { return n_ == 0; }
  FB_INLINE constexpr const char* begin() const { return p_; }
  FB_INLINE constexpr const char* end() const { return p_ + n_; }
  FB_INLINE constexpr char operator[](size_t i) const {
    FB_ASSERT(i < n_);
    return p_[i];
  }
  FB_INLINE constexpr char front() const {
    FB_ASSERT(n_ != 0);
    return p_[0];
  }
  FB_INLINE constexpr char back() const {
    FB_ASSERT(n_ != 0);
    return p_[n_ - 1];
  }

  // From `pos`, which must be at most size() (asserted), `n` bytes or as
  // many as there are.
  constexpr Str substr(size_t pos, size_t n = npos) const {
    FB_ASSERT(pos <= n_);
    return Str(p_ + pos, min(n, n_ - pos));
  }
  constexpr void remove_prefix(size_t n) {
    FB_ASSERT(n <= n_);
    p_ += n;
    n_ -= n;
  }
  constexpr void remove_suffix(size_t n) {
    FB_ASSERT(n <= n_);
    n_ -= n;
  }

  size_t find(char c, size_t from = 0) const {
    for (size_t i = from; i < n_; ++i)
      if (p_[i] == c) return i;
    return npos;
  }
  size_t find(Str s, size_t from = 0) const {
    if (s.n_ > n_) return npos;
    for (size_t i = from; i + s.n_ <= n_; ++i)
      if (same(p_ + i, s.p_, s.n_)) return i;
    return npos;
  }
  // The last position holding any of `chars`.
  size_t find_last_of(Str chars) const {
    for (size_t i = n_; i-- > 0;)
      if (chars.find(p_[i]) != npos) return i;
    return npos;
  }
  bool contains(char c) const { return find(c) != npos; }
  bool starts_with(Str s) const { return s.n_ <= n_ && same(p_, s.p_, s.n_); }
  bool starts_with(char c) const { return n_ > 0 && p_[0] == c; }
  bool ends_with(Str s) const { return s.n_ <= n_ && same(p_ + n_ - s.n_, s.p_, s.n_); }
  bool ends_with(char c) const { return n_ > 0 && p_[n_ - 1] == c; }

  friend bool operator==(Str a, Str b) {
    return a.n_ == b.n_ && same(a.p_, b.p_, a.n_);
  }
  friend bool operator!=(Str a, Str b) { return !(a == b); }
  friend bool operator<(Str a, Str b) {
    size_t n = min(a.n_, b.n_);
    int c = n == 0 ? 0 : FB_MEMCMP(a.p_, b.p_, n);
    return c != 0 ? c < 0 : a.n_ < b.n_;
  }

 private:
  static bool same(const char* a, const char* b, size_t n) { return n == 0 || FB_MEMCMP(a, b, n) == 0; }

  const char* p_ = nullptr;
  size_t n_ = 0;
};

}  // namespace fb
