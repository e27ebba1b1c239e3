// Fallible steps return Result<T>: a value or the first error, which travels
// up unchanged. No exceptions are used for input errors.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "syntax/token.h"

namespace fb::syntax {

// A compile error: a message and a span range.
struct Error {
  std::string message;
  Span start = kCallSite;
  Span end = kCallSite;
};

Error error_at(Span span, std::string message);
// From the first to the last tree of the range; the call site when empty.
Error error_spanned(TokRange range, std::string message);
Error error_spanned(const Token* begin, const Token* end, std::string message);

struct Unit {};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}          // NOLINT: implicit on purpose
  Result(Error error) : v_(std::move(error)) {}      // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() & { return std::get<0>(v_); }
  T&& operator*() && { return std::get<0>(std::move(v_)); }
  const T& operator*() const& { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace fb::syntax

#define FB_CONCAT_INNER(a, b) a##b
#define FB_CONCAT(a, b) FB_CONCAT_INNER(a, b)

// Returns the error of a failed Result from the enclosing function.
#define FB_TRY(expr)                                            \
  do {                                                          \
    auto&& fb_try_result_ = (expr);                             \
    if (!fb_try_result_.ok()) return std::move(fb_try_result_).error(); \
  } while (0)

// `FB_ASSIGN(auto x, f());` declares x from the value or returns the error.
#define FB_ASSIGN(lhs, expr) FB_ASSIGN_IMPL(FB_CONCAT(fb_assign_, __LINE__), lhs, expr)
#define FB_ASSIGN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                  \
  if (!tmp.ok()) return std::move(tmp).error();       \
  lhs = std::move(*tmp)
