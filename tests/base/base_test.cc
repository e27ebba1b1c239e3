// The engine's own small types: what the rest of the engine relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/arena.h"
#include "base/bitset.h"
#include "base/map.h"
#include "base/opt.h"
#include "base/result.h"
#include "base/str.h"
#include "base/string.h"
#include "base/vec.h"

namespace fb {
namespace {

TEST(Str, SlicesCompareAndSearchByBytes) {
  Str s = "a::b";
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(s.substr(1, 2), "::");
  EXPECT_EQ(s.substr(9), "");  // past the end: empty, as the standard's clamps
  EXPECT_EQ(s.find(':'), 1u);
  EXPECT_EQ(s.find("b"), 3u);
  EXPECT_EQ(s.find('x'), Str::npos);
  EXPECT_EQ(s.rfind(':'), 2u);
  EXPECT_EQ(s.find_last_of("#:"), 2u);
  EXPECT_TRUE(s.starts_with("a:") && s.ends_with('b') && !s.starts_with("b"));
  EXPECT_TRUE(Str("ab") < Str("abc") && Str("abc") < Str("abd") && !(Str("b") < Str("ab")));
  // An empty slice may have no pointer at all; nothing reads through it.
  Str empty;
  EXPECT_TRUE(empty == "" && empty.starts_with("") && empty.find("") == 0u);
  EXPECT_EQ(Str(std::string("xy")), "xy");
  EXPECT_EQ(std::string(Str("xy")), "xy");
}

// Non-trivial elements: every copy is deep, every element is destroyed
// once (the sanitizer build would report a double free or a leak).
TEST(Vec, GrowsCopiesAndMovesNestedArrays) {
  Vec<Vec<String>> v;
  for (int i = 0; i < 100; ++i) {
    Vec<String>& inner = v.emplace_back();
    inner.push_back(uint_text(static_cast<uint64_t>(i)));
  }
  Vec<Vec<String>> copy = v;
  copy[5][0] += "!";
  EXPECT_EQ(v[5][0], "5");
  EXPECT_EQ(copy[5][0], "5!");
  Vec<Vec<String>> moved = fb::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.size(), 100u);
  EXPECT_EQ(moved.back()[0], "99");
  moved.resize(3);
  EXPECT_EQ(moved.size(), 3u);
  moved.resize(5);
  EXPECT_TRUE(moved[4].empty());
  moved.pop_back();
  EXPECT_EQ(moved.size(), 4u);
}

TEST(Vec, AppendsFromItselfAcrossAGrowth) {
  Vec<int> v;
  for (int i = 0; i < 4; ++i) v.push_back(i);
  v.append(v.begin(), v.end());  // the buffer moves while the range is read
  v.push_back(v[0]);             // so does this element
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
  Vec<int> range(v.data() + 1, v.data() + 3);
  EXPECT_EQ(range.size(), 2u);
  EXPECT_EQ(range[1], 2);
}

TEST(String, AppendsTextAndNumbers) {
  String s = "token ";
  s.append_uint(0).push_back(' ');
  s.append_uint(18446744073709551615u);
  EXPECT_EQ(s, "token 0 18446744073709551615");
  EXPECT_EQ("`" + String("::") + "`", "`::`");
  EXPECT_EQ(std::string(String("a") + 'b'), "ab");
  EXPECT_STREQ(s.c_str(), "token 0 18446744073709551615");
  EXPECT_EQ(String(3, '#'), "###");
}

TEST(Opt, HoldsAValueOrNone) {
  Opt<String> o;
  EXPECT_FALSE(o);
  EXPECT_EQ(o.value_or("x"), "x");
  o = String("v");
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(*o, "v");
  Opt<String> copy = o;
  o.reset();
  EXPECT_FALSE(o);
  EXPECT_EQ(copy->size(), 1u);
  o = none;
  EXPECT_FALSE(o);
}

TEST(Result, CarriesTheValueOrTheError) {
  using R = base::Result<Vec<int>, String>;
  auto make = [](bool ok) -> R {
    if (!ok) return String("failed");
    Vec<int> v;
    v.push_back(7);
    return v;
  };
  R good = make(true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ((*good)[0], 7);
  R bad = make(false);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "failed");
  R moved = fb::move(bad);
  EXPECT_EQ(fb::move(moved).error(), "failed");
}

TEST(Arena, AlignsCopiesAndOutgrowsItsBlocks) {
  Arena a;
  EXPECT_EQ(a.copy(""), "");
  Str first = a.copy("kept");
  for (size_t n : {1u, 3u, 8u, 100u, 5000u, 100000u}) {
    void* p = a.alloc(n, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
  }
  // Copies made before later blocks were added stay where they were.
  EXPECT_EQ(first, "kept");
  a.release();
  EXPECT_EQ(a.used(), 0u);
  EXPECT_EQ(a.copy("again"), "again");
}

TEST(Bits, SetsOfSmallIntegers) {
  Bits<70> b;
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(b.insert(3));
  EXPECT_FALSE(b.insert(3));
  EXPECT_TRUE(b.insert(69));
  EXPECT_TRUE(b.test(69) && b.test(3) && !b.test(4));
  EXPECT_EQ(b.count(), 2u);
  b.erase(3);
  EXPECT_EQ(b.count(), 1u);
}

TEST(StrMap, FindsWhatWasInsertedFirst) {
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) keys.push_back("k" + std::to_string(i));
  StrMap m;
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(m.insert(keys[i], static_cast<uint32_t>(i)));
  EXPECT_FALSE(m.insert("k5", 99));  // the first value stays
  EXPECT_EQ(m.size(), 1000u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(m.find(keys[i]), i);
  EXPECT_EQ(m.find("k1000"), StrMap::kMissing);
  EXPECT_EQ(m.find(""), StrMap::kMissing);
  EXPECT_TRUE(m.insert("", 1));
  EXPECT_EQ(m.find(""), 1u);
}

}  // namespace
}  // namespace fb
