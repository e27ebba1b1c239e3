// The formatting traits a format argument can be used with, and sets of
// them per field.
#pragma once

#include "base/bitset.h"
#include "base/str.h"
#include "base/vec.h"

namespace fb::format {

// In sort order.
enum class Trait : uint8_t { Debug, Display, Octal, LowerHex, UpperHex, Pointer, Binary, LowerExp, UpperExp };
inline constexpr size_t kTraitCount = 9;

Str trait_name(Trait t);

using TraitSet = Bits<kTraitCount>;

// One (field position, trait) pair.
struct TraitUse {
  size_t field;
  Trait trait;
};

// A set of (field position, trait) pairs, kept as one trait set per field;
// it iterates by field, then in trait order.
class TraitUses {
 public:
  // Adds the pair; returns whether it was new.
  bool insert(size_t field, Trait t);
  bool contains(size_t field, Trait t) const {
    return field < by_field_.size() && by_field_[field].test(static_cast<size_t>(t));
  }
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

  class iterator {
   public:
    TraitUse operator*() const { return TraitUse{field_, static_cast<Trait>(trait_)}; }
    iterator& operator++() {
      ++trait_;
      settle();
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.field_ == b.field_ && a.trait_ == b.trait_; }
    friend bool operator!=(const iterator& a, const iterator& b) { return !(a == b); }

   private:
    friend class TraitUses;
    iterator(const Vec<TraitSet>* sets, size_t field, size_t trait) : sets_(sets), field_(field), trait_(trait) { settle(); }
    // Moves to the first pair at or after the position.
    void settle() {
      while (field_ < sets_->size()) {
        for (; trait_ < kTraitCount; ++trait_)
          if ((*sets_)[field_].test(trait_)) return;
        ++field_;
        trait_ = 0;
      }
      trait_ = 0;
    }
    const Vec<TraitSet>* sets_;
    size_t field_;
    size_t trait_;
  };
  iterator begin() const { return iterator(&by_field_, 0, 0); }
  iterator end() const { return iterator(&by_field_, by_field_.size(), 0); }

 private:
  Vec<TraitSet> by_field_;
  size_t count_ = 0;
};

}  // namespace fb::format
