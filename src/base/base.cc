/*
 * Backs the base types with heap calls that abort rather than return null, a bump arena and a
 * linear-probing hash index over byte strings. A null from the C runtime ends in out_of_memory, so
 * callers carry no failure path. StringMap's insert joins the two structures: the arena copies the
 * key first, then the index stores a slice of that copy, which stays valid while the arena keeps
 * its blocks.
 */
#include "base/arena.h"
#include "base/borrowed_str_map.h"
#include "base/string.h"
#include "base/string_map.h"
#include "base/util.h"

// The engine's reports go to the standard error stream's descriptor, not
// through stdio (whose `stderr` is a macro of the Windows C runtime): by
// write(), or the Windows C runtime's _write(), declared here, their only
// user. write() returns an ssize_t, which is ptrdiff_t's size everywhere.
#ifdef _WIN32
extern "C" FB_CRT_IMPORT int __cdecl _write(int fd, const void* bytes, unsigned int n);
#else
extern "C" ptrdiff_t write(int fd, const void* bytes, size_t n);
#endif

namespace fb {
namespace {

void write_error(const char* text) {
  const size_t n = str_len(text);
#ifdef _WIN32
  static_cast<void>(::_write(2, text, static_cast<unsigned int>(n)));
#else
  static_cast<void>(::write(2, text, n));
#endif
}

}  // namespace

void out_of_memory() {
  write_error("flubbox: out of memory\n");
  FB_ABORT();
}

void* realloc(void* p, size_t n) {
  void* q = FB_REALLOC(p, n == 0 ? 1 : n);
  if (!q) out_of_memory();
  return q;
}

void free(void* p) { FB_FREE(p); }

size_t array_bytes(size_t n, size_t size) {
  // Dividing the limit avoids forming a product that could wrap; `size` must not be zero.
  if (n > static_cast<size_t>(-1) / 2 / size) out_of_memory();
  return n * size;
}

size_t grown_capacity(size_t cap, size_t need) {
  // Capacity 8 needing 9 gives 16, while 8 needing 40 gives exactly 40.
  const size_t doubled = cap < 4 ? 4 : cap * 2;
  return need > doubled ? need : doubled;
}

void assert_failed(const char* condition, const char* file, int line) {
  char number[12];
  // Digits are written from the end backwards, so `number + n` is the start of the NUL-terminated
  // text.
  size_t n = sizeof number;
  number[--n] = '\0';
  unsigned v = line < 0 ? 0u : static_cast<unsigned>(line);
  do {
    number[--n] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const char* const parts[] = {"flubbox: internal error: assertion failed: ", condition, " (", file, ":", number + n, ")\n"};
  for (const char* part : parts) write_error(part);
  FB_ABORT();
}

String& String::append_uint(uint64_t v) {
  // The largest 64-bit value has 20 decimal digits. They come out lowest first, so the second loop
  // appends them in reverse.
  char buf[20];
  size_t n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) push_back(buf[--n]);
  return *this;
}

String uint_text(uint64_t v) {
  String s;
  s.append_uint(v);
  return s;
}

void* Arena::alloc(size_t n, size_t align) {
  FB_ASSERT(align != 0 && (align & (align - 1)) == 0 && align <= 16);
  // Bounding `n` here keeps the later `n + align` and header sums from wrapping.
  if (n > static_cast<size_t>(-1) / 4) out_of_memory();
  // Rounds up to the alignment: address 13 with align 8 becomes (13 + 7) & ~7 = 16.
  uintptr_t at = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
  if (!cur_ || at + n > reinterpret_cast<uintptr_t>(end_)) {
    constexpr size_t kHeader = (sizeof(Block) + 15) & ~size_t{15};
    // The extra `align` bytes leave room for the rounding repeated below. What remains of the
    // previous block stays unused until release().
    size_t size = max(n + align, head_ ? head_->size * 2 : first_);
    // Doubling stops at 16 MiB unless the request itself needs that much.
    if (size > (size_t{1} << 24) && n + align < (size_t{1} << 24)) size = size_t{1} << 24;
    void* raw = fb::alloc(kHeader + size);
    Block* b = static_cast<Block*>(raw);
    b->prev = head_;
    b->size = size;
    head_ = b;
    cur_ = static_cast<char*>(raw) + kHeader;
    end_ = cur_ + size;
    at = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
  }
  char* p = reinterpret_cast<char*>(at);
  cur_ = p + n;
  used_ += n;
  return p;
}

Str Arena::copy(Str s) {
  if (s.empty()) return Str();
  char* p = static_cast<char*>(alloc(s.size(), 1));
  FB_MEMCPY(p, s.data(), s.size());
  return Str(p, s.size());
}

void Arena::release() {
  while (head_) {
    // The link lives inside the block being freed, so it is read first.
    Block* prev = head_->prev;
    fb::free(head_);
    head_ = prev;
  }
  cur_ = end_ = nullptr;
  used_ = 0;
}

// FNV-1a: cheap, and the same on every machine and run.
uint32_t BorrowedStrMap::hash_of(Str key) {
  uint32_t h = 2166136261u;
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

uint32_t BorrowedStrMap::find(Str key) const {
  if (slots_.empty()) return kMissing;
  const uint32_t h = hash_of(key);
  const size_t mask = slots_.size() - 1;
  // Masking needs a power-of-two table, and the probe ends because insert() keeps at least a
  // quarter of the slots empty.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.value == kMissing) return kMissing;
    if (s.hash == h && s.key == key) return s.value;
  }
}

void BorrowedStrMap::rehash(size_t n) {
  Vec<Slot> old = fb::move(slots_);
  slots_.resize(n);
  const size_t mask = n - 1;
  for (const Slot& s : old) {
    if (s.value == kMissing) continue;
    // Keys are already distinct, so the stored hash suffices and no key is compared.
    size_t i = s.hash & mask;
    while (slots_[i].value != kMissing) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

bool BorrowedStrMap::insert(Str key, uint32_t value) {
  FB_ASSERT(value != kMissing);
  // Must precede the mask, which depends on the table size. With 16 slots the twelfth entry fits
  // (48 > 48 is false); the thirteenth doubles the table.
  if ((count_ + 1) * 4 > slots_.size() * 3) rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const uint32_t h = hash_of(key);
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  for (;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.value == kMissing) break;
    if (s.hash == h && s.key == key) return false;
  }
  slots_[i] = Slot{key, value, h};
  ++count_;
  return true;
}

bool StringMap::insert(Str key, uint32_t value) {
  // Checked before copying, so a duplicate key takes no arena space.
  if (index_.contains(key)) return false;
  return index_.insert(text_.copy(key), value);
}

}  // namespace fb
