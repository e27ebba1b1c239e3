// A map from byte strings to 32-bit values that owns its keys: insert
// copies the key into the map's own arena, so the text it was given may
// change or go away afterwards; as a set it ignores the values. Lookups
// depend only on the bytes of the keys.
#pragma once

#include "base/arena.h"
#include "base/borrowed_str_map.h"
#include "base/vec.h"

namespace fb {

class StringMap {
 public:
  static constexpr uint32_t kMissing = BorrowedStrMap::kMissing;

  // The value of `key`, or kMissing.
  uint32_t find(Str key) const { return index_.find(key); }
  bool contains(Str key) const { return index_.contains(key); }
  // Adds a copy of `key` with `value` (not kMissing) unless `key` is
  // present: true when it was added, false when it was already there, with
  // the value it holds left as it is. A set leaves the value as it is.
  bool insert(Str key, uint32_t value = 0);
  size_t size() const { return index_.size(); }

 private:
  Arena text_{128};  // most maps hold a few short keys
  BorrowedStrMap index_;  // its keys view text_
};

}  // namespace fb
