// The value of a fallible step, or its error: a hand-written tagged union.
#pragma once

#include "base/util.h"

namespace fb {

// Exactly one union member is alive, chosen at construction and recorded in `ok_`, which no method
// changes afterwards. Test ok() before reading: the accessors check the state only through
// FB_ASSERT.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(const T& v) : ok_(true) { new (fb::place, &v_) T(v); }  // NOLINT: implicit on purpose
  Result(T&& v) : ok_(true) { new (fb::place, &v_) T(fb::move(v)); }  // NOLINT
  Result(E&& e) : ok_(false) { new (fb::place, &e_) E(fb::move(e)); }  // NOLINT
  Result(const E& e) : ok_(false) { new (fb::place, &e_) E(e); }  // NOLINT
  // The source keeps its `ok_` and its moved-from member, which its own destructor still destroys.
  Result(Result&& o) noexcept : ok_(o.ok_) {
    if (ok_) {
      new (fb::place, &v_) T(fb::move(o.v_));
    } else {
      new (fb::place, &e_) E(fb::move(o.e_));
    }
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  // A union does not destroy its members itself, so the live one is destroyed by hand.
  ~Result() {
    if (ok_) {
      v_.~T();
    } else {
      e_.~E();
    }
  }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  T& operator*() & {
    FB_ASSERT(ok_);
    return v_;
  }
  // On an rvalue Result this yields an rvalue reference, so the value can be moved out.
  T&& operator*() && {
    FB_ASSERT(ok_);
    return fb::move(v_);
  }
  const T& operator*() const& {
    FB_ASSERT(ok_);
    return v_;
  }
  T* operator->() {
    FB_ASSERT(ok_);
    return &v_;
  }
  const T* operator->() const {
    FB_ASSERT(ok_);
    return &v_;
  }
  const E& error() const& {
    FB_ASSERT(!ok_);
    return e_;
  }
  E&& error() && {
    FB_ASSERT(!ok_);
    return fb::move(e_);
  }

 private:
  bool ok_;
  union {
    T v_;
    E e_;
  };
};

}  // namespace fb
