// An owned, growable run of bytes: messages, printed token text, decoded
// literal values. Views of it are Str slices; it is not NUL-terminated.
// Making one from a slice copies the bytes, so it is written out:
// `String(s)`.
#pragma once

#include "base/str.h"
#include "base/vec.h"

namespace fb {

class String {
 public:
  String() = default;
  explicit String(Str s) { append(s); }
  // A null pointer gives an empty string, because Str takes it as length zero.
  String(const char* s) { append(Str(s)); }  // NOLINT: implicit, for literals
  String(size_t n, char c) {
    for (size_t i = 0; i < n; ++i) push_back(c);
  }

  // Takes part only for types with a traits_type and a pointer-and-length constructor, such as
  // std::string. The empty literal replaces a null data(), which a string that has allocated
  // nothing returns.
  template <class V, class = void_t<typename V::traits_type, decltype(V(static_cast<const char*>(nullptr), size_t{}))>>
  explicit operator V() const { return V(data() ? data() : "", size()); }

  Str view() const { return Str(bytes_.data(), bytes_.size()); }
  FB_INLINE const char* data() const { return bytes_.data(); }
  FB_INLINE char* data() { return bytes_.data(); }
  FB_INLINE size_t size() const { return bytes_.size(); }
  FB_INLINE bool empty() const { return bytes_.empty(); }
  FB_INLINE char operator[](size_t i) const { return bytes_[i]; }
  FB_INLINE char& operator[](size_t i) { return bytes_[i]; }
  FB_INLINE char back() const { return bytes_.back(); }
  FB_INLINE const char* begin() const { return bytes_.begin(); }
  FB_INLINE const char* end() const { return bytes_.end(); }
  void clear() { bytes_.clear(); }
  void reserve(size_t n) { bytes_.reserve(n); }
  void pop_back() { bytes_.pop_back(); }
  void resize(size_t n) { bytes_.resize(n); }

  String& append(Str s) {
    bytes_.append(s.data(), s.data() + s.size());
    return *this;
  }
  void push_back(char c) { bytes_.push_back(c); }
  String& operator+=(Str s) { return append(s); }
  String& operator+=(const char* s) { return append(Str(s)); }
  String& operator+=(const String& s) { return append(s.view()); }
  // The engine writes push_back(c): clang resolves `s += c` against every
  // built-in compound assignment of two arithmetic types, which costs its
  // frontend far more than the call does.
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }
  // Decimal digits of `v`.
  String& append_uint(uint64_t v);

  // Returns a view rather than a copy, with the same lifetime as view(); `pos` may equal size(),
  // which gives an empty slice.
  Str substr(size_t pos, size_t n = Str::npos) const { return view().substr(pos, n); }
  size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  bool starts_with(Str s) const { return view().starts_with(s); }

  friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
  friend bool operator==(const String& a, Str b) { return a.view() == b; }
  friend bool operator==(const String& a, const char* b) { return a.view() == Str(b); }
  friend bool operator!=(const String& a, const String& b) { return !(a == b); }
  friend bool operator!=(const String& a, Str b) { return !(a == b); }
  friend bool operator!=(const String& a, const char* b) { return !(a == b); }
  friend bool operator<(const String& a, const String& b) { return a.view() < b.view(); }

 private:
  Vec<char> bytes_;
};

inline Str::Str(const String& s) : p_(s.data()), n_(s.size()) {}

inline String operator+(Str a, Str b) {
  String s(a);
  s += b;
  return s;
}
inline String operator+(String a, Str b) {
  a += b;
  return a;
}
inline String operator+(String a, char c) {
  a.push_back(c);
  return a;
}
inline String operator+(const char* a, const String& b) { return Str(a) + b.view(); }

// Decimal text of `v`.
String uint_text(uint64_t v);

}  // namespace fb
