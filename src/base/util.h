// The few language utilities the engine needs, without the standard
// library's headers: moves, forwards, min and max.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Whether destroying a T runs no code (clang and newer GCC spell the
// builtin one way, GCC 12 another).
#if defined(__has_builtin)
#if __has_builtin(__is_trivially_destructible)
#define FB_TRIVIALLY_DESTRUCTIBLE(T) __is_trivially_destructible(T)
#endif
#endif
#ifndef FB_TRIVIALLY_DESTRUCTIBLE
#define FB_TRIVIALLY_DESTRUCTIBLE(T) __has_trivial_destructor(T)
#endif

// For the small accessors that every step calls: inlined even at -O0, the
// level the macro is built at by default, where a call per `size()` or
// `operator[]` would dominate the run time.
#define FB_INLINE [[gnu::always_inline]] inline

namespace fb {

template <class T> struct remove_ref { using type = T; };
template <class T> struct remove_ref<T&> { using type = T; };
template <class T> struct remove_ref<T&&> { using type = T; };

template <class T>
constexpr typename remove_ref<T>::type&& move(T&& v) noexcept {
  return static_cast<typename remove_ref<T>::type&&>(v);
}

template <class T>
constexpr T&& forward(typename remove_ref<T>::type& v) noexcept {
  return static_cast<T&&>(v);
}

template <class T>
constexpr const T& min(const T& a, const T& b) { return b < a ? b : a; }
template <class T>
constexpr const T& max(const T& a, const T& b) { return a < b ? b : a; }

// Whether memory for Vec and String could not be had. Set once and never
// cleared by the containers; the C entry point reports it as an internal
// error and clears it for the next call.
bool& allocation_failed();

// malloc/realloc that record a failure instead of handing back null to a
// caller that cannot cope: they return null, and allocation_failed() is set.
void* mem_alloc(size_t n);
void* mem_realloc(void* p, size_t n);
void mem_free(void* p);

#ifdef FB_ALLOC_FAULTS
// Fault injection, in test builds only: from this call on, the calls of
// mem_alloc and mem_realloc are counted from 0, and those whose number is
// in [first, last) fail as if memory had run out.
void fail_allocations(uint64_t first, uint64_t last);
// How many calls were counted since then.
uint64_t allocations_counted();
#endif

}  // namespace fb
