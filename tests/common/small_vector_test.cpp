/*
 * Tests SmallVector where elements pass from inline storage to the heap, using an element type
 * whose static counter tracks constructions and destructions. Vectors are built from numbered
 * texts and compared with plain std::vector lists of the same texts. In the two tests that read
 * the counter, the vectors live in inner blocks, so that they are destroyed before it is expected
 * to be back at zero.
 */
#include "common/small_vector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

// Counts the live instances, so that a lost or doubled destruction shows.
struct Tracked {
  static inline int live = 0;
  std::string text;
  Tracked(std::string t = {}) : text(std::move(t)) { ++live; }
  Tracked(const Tracked& o) : text(o.text) { ++live; }
  Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++live; }
  // Assignment leaves the count alone, since both objects already exist; a moved-from object stays
  // counted until its destructor runs.
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) noexcept = default;
  ~Tracked() { --live; }
  friend bool operator==(const Tracked&, const Tracked&) = default;
};

using Vec = SmallVector<Tracked, 3>;

// Texts too long for the string's own buffer: every element owns heap memory.
std::string text(int i) { return "element number " + std::to_string(i) + " of the vector under test"; }

Vec make(int n) {
  Vec v;
  for (int i = 0; i < n; ++i) v.emplace_back(text(i));
  return v;
}

std::vector<std::string> texts(const Vec& v) {
  std::vector<std::string> out;
  for (const Tracked& t : v) out.push_back(t.text);
  return out;
}

std::vector<std::string> expected(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(text(i));
  return out;
}

TEST(SmallVector, GrowsPastItsInlineElements) {
  {
    Vec v;
    for (int i = 0; i < 40; ++i) {
      v.push_back(Tracked(text(i)));
      // Elements 0 to 2 fit inline; the fourth, i = 3, forces the move to the heap.
      EXPECT_EQ(v.is_inline(), i < 3) << i;
      // The temporary is gone by the end of the push_back statement, so only the vector's own
      // elements count.
      EXPECT_EQ(Tracked::live, i + 1);
    }
    EXPECT_EQ(texts(v), expected(40));
    v.resize(2);
    EXPECT_EQ(texts(v), expected(2));
    v.clear();
    EXPECT_TRUE(v.empty());
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(SmallVector, CopiesAndMovesInlineAndOnTheHeap) {
  // Sizes on both sides of the inline limit of 3, so inline and heap contents each replace the
  // other.
  for (int n : {0, 2, 3, 4, 20}) {
    for (int m : {0, 3, 9}) {
      SCOPED_TRACE(testing::Message() << n << " onto " << m);
      {
        const Vec source = make(n);
        Vec copy = make(m);
        copy = source;
        EXPECT_EQ(copy, source);
        Vec moved = make(m);
        Vec from = source;
        moved = std::move(from);
        EXPECT_EQ(moved, source);
        EXPECT_TRUE(from.empty());
        Vec constructed(std::move(moved));
        EXPECT_EQ(texts(constructed), expected(n));
        // Both assignments below are to the vector itself and must keep its elements.
        Vec& self = constructed;
        constructed = self;
        constructed = std::move(self);
        EXPECT_EQ(texts(constructed), expected(n));
        // Lists of another inline size compare by their elements.
        EXPECT_EQ(source, (SmallVector<Tracked, 0>(source.begin(), source.end())));
      }
      EXPECT_EQ(Tracked::live, 0);
    }
  }
}

TEST(SmallVector, InsertsAndErasesAtAnyPlace) {
  {
    SmallVector<std::string, 2> v = {"b", "d"};
    v.insert(v.begin(), "a");   // grows out of the inline storage
    v.insert(v.begin() + 2, "c");
    v.insert(v.end(), "e");
    EXPECT_EQ(v, (SmallVector<std::string, 8>{"a", "b", "c", "d", "e"}));
    v.erase(v.begin() + 1);
    v.erase(v.begin() + 2, v.end());
    EXPECT_EQ(v, (SmallVector<std::string, 8>{"a", "c"}));
    v.erase(v.begin(), v.begin());
    EXPECT_EQ(v.size(), 2u);
  }
  // An element of the vector itself, added while the vector grows.
  Vec v = make(3);
  // The vector is full at 3, so growing must not lose the element the argument refers to.
  v.push_back(v[0]);
  v.insert(v.begin(), v.back());
  // v[1] is text 0 here, because the insert put a copy of the last element in front.
  v.emplace_back(v[1]);
  EXPECT_EQ(texts(v), (std::vector<std::string>{text(0), text(0), text(1), text(2), text(0), text(0)}));
}

}  // namespace
}  // namespace qel
