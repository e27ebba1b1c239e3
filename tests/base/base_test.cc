// The engine's own small types: what the rest of the engine relies on.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/arena.h"
#include "base/bitset.h"
#include "base/borrowed_str_map.h"
#include "base/opt.h"
#include "base/result.h"
#include "base/slice.h"
#include "base/str.h"
#include "base/string.h"
#include "base/string_map.h"
#include "base/vec.h"

#if defined(__SANITIZE_ADDRESS__)
#define FB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FB_TEST_ASAN 1
#endif
#endif
#ifndef FB_TEST_ASAN
#define FB_TEST_ASAN 0
#endif

namespace fb {
namespace {

TEST(Str, SlicesCompareAndSearchByBytes) {
  Str s = "a::b";
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(s.substr(1, 2), "::");
  EXPECT_EQ(s.substr(4), "");
  EXPECT_EQ(s.substr(2, 99), ":b");  // the count is clamped, the position is not
  EXPECT_EQ(s.find(':'), 1u);
  EXPECT_EQ(s.find("b"), 3u);
  EXPECT_EQ(s.find('x'), Str::npos);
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

// Adding to an array what lives in it, when the add must grow it: the new
// element is made before the old storage goes, and an assignment takes its
// source before it destroys what it replaces. Each case starts from four
// nodes that fill their storage, with four children each; the sanitizer
// build reports any read of freed storage.
struct Node {
  String name;
  Vec<Node> kids;
};

Vec<Node> full_tree() {
  Vec<Node> v;
  for (int i = 0; i < 4; ++i) {
    Node& n = v.emplace_back();
    n.name = uint_text(static_cast<uint64_t>(i));
    for (int k = 0; k < 4; ++k) {
      Node& kid = n.kids.emplace_back();
      kid.name = "k" + uint_text(static_cast<uint64_t>(k));
      kid.kids.emplace_back().name = "g";
    }
  }
  return v;
}

std::string names(const Vec<Node>& v) {
  std::string s;
  for (const Node& n : v) s += std::string(n.name) + "(" + std::to_string(n.kids.size()) + ") ";
  return s;
}

TEST(Vec, AddsAndAssignsFromItsOwnElements) {
  struct Case {
    const char* what;
    void (*run)(Vec<Node>&);
    const char* names;
  };
  const Case cases[] = {
      {"push_back a copy of an element", [](Vec<Node>& v) { v.push_back(v[0]); }, "0(4) 1(4) 2(4) 3(4) 0(4) "},
      {"push_back an element moved out", [](Vec<Node>& v) { v.push_back(fb::move(v[0])); }, "(0) 1(4) 2(4) 3(4) 0(4) "},
      {"emplace_back from elements' fields", [](Vec<Node>& v) { v.emplace_back(v[1].name, v[2].kids); },
       "0(4) 1(4) 2(4) 3(4) 1(4) "},
      {"append a range of itself", [](Vec<Node>& v) { v.append(v.begin() + 2, v.end()); },
       "0(4) 1(4) 2(4) 3(4) 2(4) 3(4) "},
      {"copy-assign from an element's field", [](Vec<Node>& v) { v = v[0].kids; }, "k0(1) k1(1) k2(1) k3(1) "},
      {"move-assign from an element's field", [](Vec<Node>& v) { v = fb::move(v[3].kids); }, "k0(1) k1(1) k2(1) k3(1) "},
      {"assign an element from its own child", [](Vec<Node>& v) { v[1] = v[1].kids[2]; }, "0(4) k2(1) 2(4) 3(4) "},
  };
  for (const Case& c : cases) {
    Vec<Node> v = full_tree();
    c.run(v);
    EXPECT_EQ(names(v), c.names) << c.what;
  }

  // The same for elements copied as bytes, and for text.
  Vec<int> ints;
  for (int i = 0; i < 4; ++i) ints.push_back(i);
  ints.push_back(fb::move(ints[1]));
  for (int i = 0; i < 3; ++i) ints.push_back(i);
  ints.emplace_back(ints[2]);
  EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{0, 1, 2, 3, 1, 0, 1, 2, 2}));
  String text = "abcd";
  text += text;
  text += text.view();
  EXPECT_EQ(text, "abcdabcdabcdabcd");
}

// Elements that are not trivially copyable are moved one at a time when the
// storage grows, never copied as bytes: each one here checks, as long as it
// lives, that it is still where it was made, and counts itself.
struct Pinned {
  static inline int live = 0;
  int value = 0;
  const Pinned* self = this;
  Pinned(int v = 0) : value(v) { ++live; }  // NOLINT
  Pinned(const Pinned& o) : value(o.value) { ++live; }
  Pinned& operator=(const Pinned& o) {
    value = o.value;
    return *this;
  }
  ~Pinned() {
    EXPECT_EQ(self, this) << value;
    --live;
  }
};

TEST(Vec, MovesOtherElementsOneByOne) {
  {
    Vec<Pinned> v;
    for (int i = 0; i < 100; ++i) v.emplace_back(i);
    v.append(v.begin(), v.begin() + 10);
    v.push_back(v[5]);
    v.resize(300);
    Vec<Pinned> copy = v;
    v = copy;
    ASSERT_EQ(v.size(), 300u);
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].self, &v[i]) << i;
      EXPECT_EQ(v[i].value, i < 100 ? static_cast<int>(i) : i < 110 ? static_cast<int>(i - 100) : i == 110 ? 5 : 0) << i;
    }
    EXPECT_EQ(Pinned::live, 600);
  }
  EXPECT_EQ(Pinned::live, 0);
}

// Running out of memory is not an error to handle: it reports and aborts,
// also for a size that cannot be represented. The direct request is for
// more than half the address space, which malloc refuses on 32-bit
// machines too.
TEST(Memory, RunningOutAborts) {
  EXPECT_DEATH(Vec<uint64_t>().reserve(static_cast<size_t>(-1) / 4), "^flubbox: out of memory\n$");
  EXPECT_DEATH(Arena().alloc(static_cast<size_t>(-1) / 2), "^flubbox: out of memory\n$");
#if !FB_TEST_ASAN  // the sanitizer's allocator reports a refused request itself
  EXPECT_DEATH(fb::alloc(static_cast<size_t>(-1) / 2 + 1), "^flubbox: out of memory\n$");
#endif
}

#ifdef FB_ENABLE_ASSERTS
// A read past the size, even within the storage, and a look into an empty
// value stop the test and sanitizer builds.
TEST(Asserts, CatchReadsPastTheEndAndIntoNothing) {
  struct Case {
    const char* what;
    void (*run)();
  };
  const Case cases[] = {
      {"Vec index past the size, within the storage", [] {
         Vec<int> v;
         v.reserve(8);
         v.push_back(1);
         (void)v[1];
       }},
      {"Vec::front of an empty array", [] { (void)Vec<int>().front(); }},
      {"Vec::back of an empty array", [] { (void)Vec<int>().back(); }},
      {"Vec::pop_back of an empty array", [] { Vec<int>().pop_back(); }},
      {"String index past the size", [] { (void)String("ab")[2]; }},
      {"Str index past the size", [] { (void)Str("ab")[2]; }},
      {"Str::back of an empty slice", [] { (void)Str().back(); }},
      {"Str::substr from past the end", [] { (void)Str("ab").substr(3); }},
      {"Str::remove_prefix of more than there is", [] { Str("ab").remove_prefix(3); }},
      {"Str::remove_suffix of more than there is", [] { Str("ab").remove_suffix(3); }},
      {"Slice index past the size", [] {
         Vec<int> v;
         v.push_back(1);
         (void)Slice<int>(v)[1];
       }},
      {"Slice::front of an empty slice", [] { (void)Slice<int>().front(); }},
      {"Slice::back of an empty slice", [] { (void)Slice<int>().back(); }},
      {"Slice::drop_front of more than there is", [] {
         const int one = 1;
         (void)Slice<int>(one).drop_front(2);
       }},
      {"Slice::take of more than there is", [] {
         const int one = 1;
         (void)Slice<int>(one).take(2);
       }},
      {"Bits::test of a number too large", [] { (void)Bits<70>().test(70); }},
      {"Opt without a value", [] { (void)*Opt<int>(); }},
      {"Result value of an error", [] { (void)*Result<int, String>(String("e")); }},
      {"Result error of a value", [] { (void)Result<int, String>(1).error(); }},
  };
  for (const Case& c : cases) EXPECT_DEATH(c.run(), "assertion failed") << c.what;
}
#endif

// The report of a broken invariant is one line on the standard error
// stream: the condition and where it is checked.
TEST(Asserts, ReportTheConditionAndWhere) {
  EXPECT_DEATH(fb::assert_failed("n < size()", "base/vec.h", 1207),
               "^flubbox: internal error: assertion failed: n < size\\(\\) \\(base/vec\\.h:1207\\)\n$");
  EXPECT_DEATH(fb::assert_failed("ok_", "x.cc", 0), "^flubbox: internal error: assertion failed: ok_ \\(x\\.cc:0\\)\n$");
}

TEST(String, AppendsTextAndNumbers) {
  String s = "token ";
  s.append_uint(0).push_back(' ');
  s.append_uint(18446744073709551615u);
  EXPECT_EQ(s, "token 0 18446744073709551615");
  EXPECT_EQ("`" + String("::") + "`", "`::`");
  EXPECT_EQ(std::string(String("a") + 'b'), "ab");
  EXPECT_EQ(String(3, '#'), "###");
  // A slice becomes a String, which copies it, only when written out.
  static_assert(!std::is_convertible<Str, String>::value && std::is_constructible<String, Str>::value);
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
  using R = Result<Vec<int>, String>;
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
  Arena big;
  Arena small(16);
  for (Arena* a : {&big, &small}) {
    EXPECT_EQ(a->copy(""), "");
    Str first = a->copy("kept");
    for (size_t n : {1u, 3u, 8u, 100u, 5000u, 100000u}) {
      void* p = a->alloc(n, 16);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    }
    // Copies made before later blocks were added stay where they were,
    // also when the arena moves.
    Arena moved = fb::move(*a);
    EXPECT_EQ(first, "kept");
    EXPECT_EQ(a->used(), 0u);
    moved.release();
    EXPECT_EQ(moved.used(), 0u);
    EXPECT_EQ(moved.copy("again"), "again");
  }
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

TEST(BorrowedStrMap, FindsWhatWasInsertedFirst) {
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) keys.push_back("k" + std::to_string(i));
  BorrowedStrMap m;
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(m.insert(keys[i], static_cast<uint32_t>(i)));
  EXPECT_FALSE(m.insert("k5", 99));  // the first value stays
  EXPECT_EQ(m.size(), 1000u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(m.find(keys[i]), i);
  EXPECT_EQ(m.find("k1000"), BorrowedStrMap::kMissing);
  EXPECT_EQ(m.find(""), BorrowedStrMap::kMissing);
  EXPECT_TRUE(m.insert("", 1));
  EXPECT_EQ(m.find(""), 1u);
}

// The keys are the map's own: the text they were inserted from may be
// overwritten or freed, also while the map grows and after it moves.
TEST(StringMap, OwnsItsKeys) {
  StringMap m;
  {
    String key;
    for (int i = 0; i < 300; ++i) {
      key.clear();
      key += "key";
      key.append_uint(static_cast<uint64_t>(i));
      EXPECT_TRUE(m.insert(key, static_cast<uint32_t>(i)));
    }
    key.clear();
    key += "key7";
    EXPECT_FALSE(m.insert(key, 5));  // present: keeps its number
  }
  StringMap moved = fb::move(m);
  ASSERT_EQ(moved.size(), 300u);
  EXPECT_EQ(moved.find("key7"), 7u);
  EXPECT_EQ(moved.find("key299"), 299u);
  EXPECT_FALSE(moved.contains("key300"));
  EXPECT_TRUE(moved.insert("", 1000));
  EXPECT_EQ(moved.find(""), 1000u);
}

TEST(Slice, ViewsAWholeVecOrPartOfOne) {
  Vec<int> v;
  for (int i = 0; i < 5; ++i) v.push_back(i);
  Slice<int> all = v;
  EXPECT_EQ(all.size(), 5u);
  EXPECT_EQ(all.front(), 0);
  EXPECT_EQ(all.back(), 4);
  Slice<int> mid(v.data() + 1, v.data() + 3);
  EXPECT_EQ(mid.size(), 2u);
  EXPECT_EQ(mid[1], 2);
  int sum = 0;
  for (int x : mid) sum += x;
  EXPECT_EQ(sum, 3);
  EXPECT_TRUE(Slice<int>().empty());
  // One element, and the parts of a run.
  const int seven = 7;
  Slice<int> one(seven);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.data(), &seven);
  EXPECT_EQ(all.drop_front().front(), 1);
  EXPECT_EQ(all.drop_front(2).size(), 3u);
  EXPECT_TRUE(all.drop_front(5).empty());
  EXPECT_EQ(all.take(2).back(), 1);
  EXPECT_TRUE(all.take(0).empty());
  EXPECT_EQ(all.drop_front(1).take(2).data(), mid.data());
}

}  // namespace
}  // namespace fb
