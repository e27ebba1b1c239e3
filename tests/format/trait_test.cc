// Sets of (field, trait) pairs, in the order bounds are inferred in.
#include "format/trait.h"

#include <gtest/gtest.h>

#include <string>

using fb::format::Trait;
using fb::format::trait_name;
using fb::format::TraitUses;

namespace fb {
namespace {

TEST(TraitUses, IterateByFieldThenTrait) {
  TraitUses u;
  EXPECT_TRUE(u.insert(3, Trait::Debug));
  EXPECT_TRUE(u.insert(0, Trait::UpperExp));
  EXPECT_TRUE(u.insert(0, Trait::Display));
  EXPECT_FALSE(u.insert(3, Trait::Debug));
  std::string order;
  for (const auto [field, trait] : u) order += std::to_string(field) + std::string(trait_name(trait)) + " ";
  EXPECT_EQ(order, "0Display 0UpperExp 3Debug ");
  EXPECT_EQ(u.size(), 3u);
  EXPECT_TRUE(u.contains(0, Trait::UpperExp) && !u.contains(1, Trait::Debug) && !u.contains(9, Trait::Debug));
}

}  // namespace
}  // namespace fb
