// Fallible steps return Result<T>: a value or the first error, which travels
// up unchanged. Input errors are values, never exceptions.
#pragma once

#include "base/result.h"
#include "base/string.h"
#include "core/span.h"

namespace fb::core {

// A compile error: a message and a span range. An internal error is a
// broken invariant of the engine rather than a fault of the input: the
// entry point reports it as a failure of the derive, never as the user's
// compile error.
struct Error {
  String message;
  Span start = kCallSite;
  Span end = kCallSite;
  bool internal = false;
};

Error error_at(Span span, String message);
// The message of a broken invariant, and the error that carries it.
inline constexpr Str kUnreachable = "internal error: entered unreachable code";
Error unreachable_error();

struct Unit {};

template <class T>
using Result = fb::Result<T, Error>;

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace fb::core

#define FB_CONCAT_INNER(a, b) a##b
#define FB_CONCAT(a, b) FB_CONCAT_INNER(a, b)

// Returns the error of a failed Result from the enclosing function.
#define FB_TRY(expr)                                                    \
  do {                                                                  \
    auto&& fb_try_result_ = (expr);                                     \
    if (!fb_try_result_.ok()) return ::fb::move(fb_try_result_).error(); \
  } while (0)

// `FB_ASSIGN(auto x, f());` declares x from the value or returns the error.
#define FB_ASSIGN(lhs, expr) FB_ASSIGN_IMPL(FB_CONCAT(fb_assign_, __LINE__), lhs, expr)
#define FB_ASSIGN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                  \
  if (!tmp.ok()) return ::fb::move(tmp).error();      \
  lhs = ::fb::move(*tmp)
