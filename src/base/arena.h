// A bump allocator: one expansion's generated text and small records live
// in it and are released together, in one step, when it is destroyed.
// Nothing allocated here has a destructor run.
#pragma once

#include "base/str.h"

namespace fb {

class Arena {
 public:
  Arena() = default;
  // The first block holds `first_block` bytes (later ones double): small
  // for an arena of a few short strings.
  explicit Arena(size_t first_block) : first_(first_block) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // A move takes the blocks: what was allocated stays where it is.
  Arena(Arena&& o) noexcept : head_(o.head_), cur_(o.cur_), end_(o.end_), used_(o.used_), first_(o.first_) {
    o.head_ = nullptr;
    o.cur_ = o.end_ = nullptr;
    o.used_ = 0;
  }
  Arena& operator=(Arena&& o) noexcept {
    if (this != &o) {
      release();
      head_ = o.head_;
      cur_ = o.cur_;
      end_ = o.end_;
      used_ = o.used_;
      first_ = o.first_;
      o.head_ = nullptr;
      o.cur_ = o.end_ = nullptr;
      o.used_ = 0;
    }
    return *this;
  }
  ~Arena() { release(); }

  // `n` bytes aligned to `align` (a power of two, at most 16).
  void* alloc(size_t n, size_t align = kMaxAlign);
  // A copy of `s` that lives as long as the arena; empty stays empty.
  Str copy(Str s);
  // Frees every block.
  void release();
  // Bytes handed out so far, for tests and benchmarks.
  size_t used() const { return used_; }

 private:
  struct Block {
    Block* prev;
    size_t size;  // usable bytes after the header
  };
  Block* head_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t used_ = 0;
  size_t first_ = 4096;
};

}  // namespace fb
