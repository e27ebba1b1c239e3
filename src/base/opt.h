// An optional value, held in place.
#pragma once

#include "base/util.h"

namespace fb {

struct NoneT {};
inline constexpr NoneT none{};

template <class T>
class Opt {
 public:
  Opt() {}
  Opt(NoneT) {}  // NOLINT: implicit on purpose
  Opt(const T& v) : has_(true) { new (&v_) T(v); }  // NOLINT
  Opt(T&& v) : has_(true) { new (&v_) T(fb::move(v)); }  // NOLINT
  Opt(const Opt& o) : has_(o.has_) {
    if (has_) new (&v_) T(o.v_);
  }
  Opt(Opt&& o) noexcept : has_(o.has_) {
    if (has_) new (&v_) T(fb::move(o.v_));
  }
  ~Opt() { reset(); }
  Opt& operator=(const Opt& o) {
    if (this != &o) {
      reset();
      if (o.has_) emplace(o.v_);
    }
    return *this;
  }
  Opt& operator=(Opt&& o) noexcept {
    if (this != &o) {
      reset();
      if (o.has_) emplace(fb::move(o.v_));
    }
    return *this;
  }
  Opt& operator=(NoneT) {
    reset();
    return *this;
  }

  template <class... A>
  T& emplace(A&&... args) {
    reset();
    new (&v_) T(fb::forward<A>(args)...);
    has_ = true;
    return v_;
  }
  void reset() {
    if (has_) v_.~T();
    has_ = false;
  }

  bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }
  T& operator*() { return v_; }
  const T& operator*() const { return v_; }
  T* operator->() { return &v_; }
  const T* operator->() const { return &v_; }
  T value_or(const T& other) const { return has_ ? v_ : other; }

 private:
  bool has_ = false;
  union {
    T v_;
  };
};

}  // namespace fb
