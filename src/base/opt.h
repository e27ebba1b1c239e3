// An optional value. The value is held in place and default-constructed
// while absent, so T must have a default constructor (every record of the
// engine does); that keeps the type a plain pair, with nothing for the
// compiler to doubt about initialisation.
#pragma once

#include "base/util.h"

namespace fb {

struct NoneT {};
inline constexpr NoneT none{};

template <class T>
class Opt {
 public:
  Opt() = default;
  Opt(NoneT) {}  // NOLINT: implicit on purpose
  Opt(const T& v) : has_(true), v_(v) {}  // NOLINT
  Opt(T&& v) : has_(true), v_(fb::move(v)) {}  // NOLINT
  Opt& operator=(NoneT) {
    reset();
    return *this;
  }

  void reset() {
    v_ = T();
    has_ = false;
  }

  bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }
  T& operator*() {
    FB_ASSERT(has_);
    return v_;
  }
  const T& operator*() const {
    FB_ASSERT(has_);
    return v_;
  }
  T* operator->() {
    FB_ASSERT(has_);
    return &v_;
  }
  const T* operator->() const {
    FB_ASSERT(has_);
    return &v_;
  }
  T value_or(const T& other) const { return has_ ? v_ : other; }

 private:
  bool has_ = false;
  T v_{};
};

}  // namespace fb
