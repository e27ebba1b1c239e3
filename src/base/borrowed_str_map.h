// A hash map from byte strings to 32-bit values, by open addressing. The
// keys are slices: the text they view must outlive the map. Lookups depend
// only on the bytes of the keys, so the map behaves the same in every run.
#pragma once

#include "base/str.h"
#include "base/vec.h"

namespace fb {

class BorrowedStrMap {
 public:
  static constexpr uint32_t kMissing = 0xFFFF'FFFFu;

  // The value of `key`, or kMissing.
  uint32_t find(Str key) const;
  bool contains(Str key) const { return find(key) != kMissing; }
  // Adds `key` with `value` (which is not kMissing) unless `key` is
  // present: true when it was added, false when it was already there, with
  // the value it holds left as it is.
  bool insert(Str key, uint32_t value);
  size_t size() const { return count_; }

 private:
  struct Slot {
    Str key;
    uint32_t value = kMissing;  // kMissing marks an empty slot
    uint32_t hash = 0;
  };
  static uint32_t hash_of(Str key);
  void rehash(size_t slots);

  Vec<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace fb
