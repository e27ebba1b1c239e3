/*
 * Keeps the table of derived spans, the literal parts that refer to it by index, and the first
 * failure message of one expansion.
 */
#include "core/context.h"

namespace fb::core {

Span Ctx::located(Span resolve, Span at) {
  // Both inputs are flattened to plain ids before an entry is stored, so entries never point at
  // other entries and one lookup is enough.
  if (resolve & kDerivedSpan) {
    size_t i = resolve & ~kDerivedSpan;
    FB_ASSERT(i < derived_.size());
    resolve = i < derived_.size() ? derived_[i].resolve : kCallSite;
  }
  at = location_of(at);
  if (resolve == at) return at;
  // An index must stay below the top bit, which marks the id as derived: entry 0 becomes
  // 0x80000000.
  if (derived_.size() >= kDerivedSpan) return at;  // no ids left: keep the location
  derived_.push_back(DerivedSpan{resolve, at});
  return static_cast<Span>(derived_.size() - 1) | kDerivedSpan;
}

void Ctx::narrow_to_part(Span s, uint32_t start, uint32_t end) {
  if (!options_.literal_parts || (s & kDerivedSpan) == 0 || start >= end) return;
  FB_ASSERT((s & ~kDerivedSpan) < derived_.size());
  FB_ASSERT(parts_.empty() || parts_.back().derived < (s & ~kDerivedSpan));
  parts_.push_back(SpanPart{s & ~kDerivedSpan, start, end});
}

Span Ctx::location_of(Span s) const {
  if ((s & kDerivedSpan) == 0) return s;
  size_t i = s & ~kDerivedSpan;
  FB_ASSERT(i < derived_.size());
  return i < derived_.size() ? derived_[i].at : kCallSite;
}

void Ctx::fail(Str message) {
  if (failed_) return;
  failed_ = true;
  failure_ = String(message);
}

}  // namespace fb::core
