/* What the engine takes from the compiler and the C runtime, declared here
 * so that it reads no system header: size_t, ptrdiff_t and the fixed-width
 * integers, a placement new of its own, and, for the compilers without the
 * C library's builtins, the C functions it calls. The compiler alone then
 * builds the engine, for any target it supports: cl.exe needs no INCLUDE
 * and no Windows SDK, a cross clang no sysroot.
 *
 * The integer types are the target's own, as the compiler names them, so
 * a test that includes <cstdint> or <cstddef> beside this header declares
 * the same typedefs again, which C and C++ allow. Valid C as well, for
 * abi/engine_abi.h.
 *
 * src/base/util.h turns the C functions into the calls the engine makes
 * (FB_MEMCPY and the others); the one report the engine writes itself is
 * declared beside it, in base.cc. */
#ifndef FLUBBOX_BASE_SYS_H
#define FLUBBOX_BASE_SYS_H

#if defined(_MSC_VER) && !defined(__clang__)
/* cl.exe predefines no type macros; the Windows ABI fixes the types. */
typedef signed char int8_t;
typedef short int16_t;
typedef int int32_t;
typedef long long int64_t;
typedef unsigned char uint8_t;
typedef unsigned short uint16_t;
typedef unsigned int uint32_t;
typedef unsigned long long uint64_t;
#ifdef _WIN64
typedef unsigned __int64 uintptr_t;
#else
typedef unsigned int uintptr_t;
#endif
#elif defined(__UINT64_TYPE__) && defined(__UINTPTR_TYPE__)
/* GCC and clang name the types of the target's <stdint.h>, which differ
 * by target (uint64_t is `unsigned long` on 64-bit Linux, `unsigned long
 * long` on macOS and Windows). */
typedef __INT8_TYPE__ int8_t;
typedef __INT16_TYPE__ int16_t;
typedef __INT32_TYPE__ int32_t;
typedef __INT64_TYPE__ int64_t;
typedef __UINT8_TYPE__ uint8_t;
typedef __UINT16_TYPE__ uint16_t;
typedef __UINT32_TYPE__ uint32_t;
typedef __UINT64_TYPE__ uint64_t;
typedef __UINTPTR_TYPE__ uintptr_t;
#else
#error "flubbox: a compiler that names neither MSVC's types nor __UINT64_TYPE__ and __UINTPTR_TYPE__"
#endif

#ifdef __cplusplus
typedef decltype(sizeof 0) size_t;
typedef decltype(static_cast<char*>(nullptr) - static_cast<char*>(nullptr)) ptrdiff_t;
#elif defined(__SIZE_TYPE__)
typedef __SIZE_TYPE__ size_t;
#elif defined(_WIN64)
typedef unsigned __int64 size_t;
#else
typedef unsigned int size_t;
#endif

#ifdef __cplusplus

/* The C runtime's functions on Windows come from a DLL unless the C runtime
 * is linked statically (/MT): declared as its headers declare them, so a
 * test that also includes them sees the same declaration twice. */
#if defined(_MSC_VER) && defined(_DLL)
#define FB_CRT_IMPORT __declspec(dllimport)
#else
#define FB_CRT_IMPORT
#endif

#if defined(_MSC_VER) && !defined(__clang__)
/* cl.exe has no builtins for these; its intrinsics need the declarations.
 * As the Universal C Runtime declares them: __cdecl, and not noexcept. */
extern "C" {
FB_CRT_IMPORT void* __cdecl realloc(void* p, size_t n);
FB_CRT_IMPORT void __cdecl free(void* p);
FB_CRT_IMPORT __declspec(noreturn) void __cdecl abort(void);
void* __cdecl memcpy(void* to, const void* from, size_t n);
int __cdecl memcmp(const void* a, const void* b, size_t n);
}
#endif

namespace fb {

/* The tag of the engine's placement new, `new (fb::place, p) T(...)`: its
 * own form, so that it never meets the standard one of <new>, which the
 * engine does not include and tests may. */
struct Place {};
inline constexpr Place place{};

/* The largest alignment a scalar type needs, which malloc's memory always
 * has: what the heap's elements are checked against. (<cstddef>'s
 * max_align_t is a struct of its own, which cannot be declared again.) */
union MaxAlign {
  long long i;
  long double d;
  void* p;
  void (*f)();
};
inline constexpr size_t kMaxAlign = alignof(MaxAlign);

inline constexpr uint32_t kMaxU32 = 0xFFFFFFFFu;

}  // namespace fb

/* Not noexcept: a non-throwing allocation function makes every new
 * expression check its result for null. The matching delete is what a
 * constructor that throws would call (in the builds with exceptions). */
inline void* operator new(size_t, fb::Place, void* p) { return p; }
inline void operator delete(void*, fb::Place, void*) {}

#endif /* __cplusplus */

#endif /* FLUBBOX_BASE_SYS_H */
