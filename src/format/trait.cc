/*
 * Spells formatting traits as text and records which ones each field uses, counting distinct pairs
 * so that size and emptiness need no scan.
 */
#include "format/trait.h"

namespace fb::format {

Str trait_name(Trait t) {
  switch (t) {
    case Trait::Debug: return "Debug";
    case Trait::Display: return "Display";
    case Trait::Octal: return "Octal";
    case Trait::LowerHex: return "LowerHex";
    case Trait::UpperHex: return "UpperHex";
    case Trait::Pointer: return "Pointer";
    case Trait::Binary: return "Binary";
    case Trait::LowerExp: return "LowerExp";
    case Trait::UpperExp: return "UpperExp";
  }
  return "Display";
}

bool TraitUses::insert(size_t field, Trait t) {
  if (field >= by_field_.size()) {
    // Positions may arrive in any order: field 2 on an empty vector makes three sets.
    by_field_.resize(field + 1);
    if (field >= by_field_.size()) return false;
  }
  bool fresh = by_field_[field].insert(static_cast<size_t>(t));
  // Repeated pairs leave the count alone.
  if (fresh) ++count_;
  return fresh;
}

}  // namespace fb::format
