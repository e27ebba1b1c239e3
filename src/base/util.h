// The few language utilities the engine needs, without the standard
// library's headers: moves, forwards, min and max, the C functions it
// calls, the one way to the heap, and the asserts. Every builtin and
// attribute of one compiler family is spelled here, behind a macro with
// MSVC's spelling.
#pragma once

#include "base/sys.h"

// The C library's functions, as the compiler's builtins where it has them:
// they need no declaration, so no header, and the compiler expands the
// small constant cases inline. cl.exe calls the functions base/sys.h
// declares.
#if defined(__GNUC__) || defined(__clang__)
#define FB_MEMCPY __builtin_memcpy
#define FB_MEMCMP __builtin_memcmp
#define FB_REALLOC __builtin_realloc
#define FB_FREE __builtin_free
#define FB_ABORT __builtin_abort
#else
#define FB_MEMCPY ::memcpy
#define FB_MEMCMP ::memcmp
#define FB_REALLOC ::realloc
#define FB_FREE ::free
#define FB_ABORT ::abort
#endif

// Whether destroying a T runs no code (clang, MSVC and newer GCC spell the
// builtin one way, older GCC another).
#if defined(_MSC_VER)
#define FB_TRIVIALLY_DESTRUCTIBLE(T) __is_trivially_destructible(T)
#elif defined(__has_builtin)
#if __has_builtin(__is_trivially_destructible)
#define FB_TRIVIALLY_DESTRUCTIBLE(T) __is_trivially_destructible(T)
#endif
#endif
#ifndef FB_TRIVIALLY_DESTRUCTIBLE
#define FB_TRIVIALLY_DESTRUCTIBLE(T) __has_trivial_destructor(T)
#endif

// For the small accessors that every step calls: inlined even at -O0, the
// level the macro is built at by default, where a call per `size()` or
// `operator[]` would dominate the run time. Only for bodies of a load or
// two: at -O0 the compiler emits each forced-inline body anew at every
// call, so a comparison, a search or a body that calls a C function is
// cheaper to compile as one call. What each costs and saves is measured in
// docs/PERFORMANCE.md ("The idioms of the engine's code").
#if defined(_MSC_VER) && !defined(__clang__)
#define FB_INLINE __forceinline
#else
#define FB_INLINE [[gnu::always_inline]] inline
#endif

// Whether copying a T's bytes makes a valid T (the same builtin everywhere).
#define FB_TRIVIALLY_COPYABLE(T) __is_trivially_copyable(T)

#ifdef FB_ENABLE_ASSERTS
#define FB_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::fb::assert_failed(#condition, __FILE__, __LINE__))
#else
#define FB_ASSERT(condition) static_cast<void>(0)
#endif

namespace fb {

// For the overloads that only some types may take (C++17's SFINAE: a
// substitution that fails removes the candidate).
template <class T> T&& declval() noexcept;
template <class... T> using void_t = void;

template <class T> struct remove_ref { using type = T; };
template <class T> struct remove_ref<T&> { using type = T; };
template <class T> struct remove_ref<T&&> { using type = T; };

// Casts, forced inline: at -O0 each would otherwise be a function of its
// own for every type it is used with.
template <class T>
FB_INLINE constexpr typename remove_ref<T>::type&& move(T&& v) noexcept {
  return static_cast<typename remove_ref<T>::type&&>(v);
}

template <class T>
FB_INLINE constexpr T&& forward(typename remove_ref<T>::type& v) noexcept {
  return static_cast<T&&>(v);
}

// strlen and popcount, as builtins where the compiler has them (constant
// expressions either way).
FB_INLINE constexpr size_t str_len(const char* s) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_strlen(s);
#else
  size_t n = 0;
  while (s[n]) ++n;
  return n;
#endif
}

constexpr unsigned popcount64(uint64_t w) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_popcountll(w));
#else
  w = w - ((w >> 1) & 0x5555555555555555u);
  w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((w * 0x0101010101010101u) >> 56);
#endif
}

// Stores an enumerator: `set(ty.kind, Type::Kind::Path)` instead of
// `ty.kind = Type::Kind::Path`, in the sources that store enumerators
// often (the parsers of types and paths, the token builder, the token
// constructors, the ABI's decoder, the item parser). clang resolves every
// `=` with an operand of enumeration type against the built-in assignments
// of all pairs of arithmetic types, which costs its frontend far more than
// a call; here that happens once per enumeration. Elsewhere a plain `=`
// costs too little to matter; docs/PERFORMANCE.md has the figures.
template <class E>
FB_INLINE constexpr void set(E& slot, E value) {
  static_assert(__is_enum(E), "for enumerations; a plain `=` costs nothing extra elsewhere");
  slot = value;
}

template <class T>
constexpr const T& min(const T& a, const T& b) { return b < a ? b : a; }
template <class T>
constexpr const T& max(const T& a, const T& b) { return a < b ? b : a; }

// The engine's only way to the heap: malloc and realloc that never return
// null. When memory runs out they write "flubbox: out of memory" to stderr
// and abort, as the compiler that hosts the macro does itself; the input
// size limits keep a hostile input from getting that far. Memory from them
// may be released with free(), which is what the C entry point's caller
// does with the output buffers.
void* realloc(void* p, size_t n);
inline void* alloc(size_t n) { return fb::realloc(nullptr, n); }
void free(void* p);
// The same report and abort, for a size that cannot be represented.
[[noreturn]] void out_of_memory();
// For the growable arrays: the bytes of `n` elements of `size` bytes (out
// of memory when that passes half the address space), and the capacity
// that an array of capacity `cap` grows to when it needs `need`.
size_t array_bytes(size_t n, size_t size);
size_t grown_capacity(size_t cap, size_t need);

// A broken invariant of the engine: reports the condition and where it is
// checked, then aborts. FB_ASSERT checks only in the builds that define
// FB_ENABLE_ASSERTS (the tests, the sanitizer and fuzzing builds); the
// macro's build leaves it out, and the condition is then not evaluated.
[[noreturn]] void assert_failed(const char* condition, const char* file, int line);

}  // namespace fb
