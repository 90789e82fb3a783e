/*
 * Checks FlatMap against std::map, or against lists written out by hand, by copying both sides
 * into vectors of pairs and comparing contents and order at once. One test makes random single-key
 * changes to both maps and compares after each step. The others fill a map through append, which
 * needs a normalize call before the map is read as sorted, and then look at duplicate handling and
 * at merging.
 */
#include "common/flat_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {
namespace {

using Map = FlatMap<std::string, int, 2>;
using Ref = std::map<std::string, int>;

std::vector<std::pair<std::string, int>> entries(const Map& m) { return {m.begin(), m.end()}; }
std::vector<std::pair<std::string, int>> entries(const Ref& m) { return {m.begin(), m.end()}; }

// Keys sharing prefixes, some with bytes above 0x7F: order is by unsigned bytes.
std::string key(unsigned n) {
  // 7 and 13 share no factor, so n from 0 to 90 gives 91 different keys; key(15) takes stem 1 and
  // number 2, "a2".
  static const char* const kStems[] = {"", "a", "ab", "b", "\xC3\xA9", "\xFF", "A"};
  return std::string(kStems[n % 7]) + std::to_string(n % 13);
}

TEST(FlatMap, BehavesAsStdMapInAnyOrderOfOperations) {
  std::mt19937 rng(7);
  Map m;
  Ref ref;
  for (int step = 0; step < 4000; ++step) {
    const std::string k = key(rng() % 91);
    const int v = static_cast<int>(rng() % 1000);
    switch (rng() % 6) {
      case 0: m[k] += v; ref[k] += v; break;
      case 1: EXPECT_EQ(m.try_emplace(k, v).second, ref.try_emplace(k, v).second); break;
      case 2: EXPECT_EQ(m.insert_or_assign(k, v).second, ref.insert_or_assign(k, v).second); break;
      case 3: EXPECT_EQ(m.erase(k), ref.erase(k)); break;
      case 4: {
        // With the place where std::map puts the key as hint.
        const auto at = m.begin() + std::distance(ref.begin(), ref.lower_bound(k));
        // The position counted in ref fits m only while both hold the same keys, which the check
        // after the previous step ensures.
        m.try_emplace(at, k, v);
        ref.try_emplace(k, v);
        break;
      }
      default: EXPECT_EQ(m.contains(std::string_view(k)), ref.count(k) == 1); break;
    }
    ASSERT_EQ(entries(m), entries(ref)) << "step " << step;
  }
  const auto found = m.find(std::string_view(ref.begin()->first));
  ASSERT_NE(found, m.end());
  EXPECT_EQ(found->second, ref.begin()->second);
  // Generated keys end in a digit, so this one cannot be present.
  EXPECT_EQ(m.find(std::string_view("absent")), m.end());
}

TEST(FlatMap, NormalizeSortsAppendedEntriesAndTheLastOfAKeyWins) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> appended;
    std::vector<std::pair<std::string, int>> sorted;
  };
  const Case cases[] = {
      {"Empty", {}, {}},
      {"InOrder", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 2}}},
      {"Reversed", {{"c", 3}, {"b", 2}, {"a", 1}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"RepeatedKeys", {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"b", 5}}, {{"a", 4}, {"b", 5}}},
      {"RepeatInOrder", {{"a", 1}, {"a", 2}, {"b", 3}}, {{"a", 2}, {"b", 3}}},
      {"EmptyKeyAndHighBytes", {{"\xFF", 1}, {"", 2}, {"z", 3}}, {{"", 2}, {"z", 3}, {"\xFF", 1}}},
  };
  for (const Case& c : cases) {
    Map m;
    for (const auto& [k, v] : c.appended) m.append(k, v);
    m.normalize();
    EXPECT_EQ(entries(m), c.sorted) << c.name;
  }
  Map folded;
  for (const auto& [k, v] : cases[3].appended) folded.append(k, v);
  // The digits record the order of the calls: b has 1, 3, 5, so 1 * 10 + 3 = 13, then 13 * 10 + 5
  // = 135.
  folded.normalize([](int& kept, int&& later) { kept = kept * 10 + later; });
  EXPECT_EQ(entries(folded), (std::vector<std::pair<std::string, int>>{{"a", 24}, {"b", 135}}));
}

std::string numbered(char prefix, int i) {
  std::string s(1, prefix);
  s += std::to_string(i);
  return s;
}

TEST(FlatMap, LargeUnsortedMapsNormalizeAndMergeInOnePass) {
  constexpr int kEntries = 100'000;
  std::vector<int> order(kEntries);
  for (int i = 0; i < kEntries; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  Map m;
  for (int i : order) m.append(numbered('k', i), i);
  // Adds 50,000 duplicates of the even keys, so normalize must bring 150,000 entries down to
  // 100,000.
  for (int i = 0; i < kEntries; i += 2) m.append(numbered('k', i), -i);  // later ones win
  m.normalize();
  ASSERT_EQ(m.size(), static_cast<size_t>(kEntries));
  EXPECT_TRUE(std::is_sorted(m.begin(), m.end()));
  EXPECT_EQ(m.at("k10"), -10);
  EXPECT_EQ(m.at("k11"), 11);

  // Every third key again, and as many new ones around them.
  Map more;
  for (int i = 0; i < kEntries; i += 3) more.append(numbered('k', i), 0);
  // 'j' sorts before 'k', so these new keys all land ahead of the old ones.
  for (int i = 0; i < kEntries; ++i) more.append(numbered('j', i), 0);
  more.normalize();
  Map merged = m;
  merged.insert_missing_keys(more);
  Ref ref(m.begin(), m.end());
  // try_emplace leaves keys already there alone, as the merge must: k3 keeps 3 and does not become
  // 0.
  for (const auto& [k, v] : more) ref.try_emplace(k, 0);
  EXPECT_EQ(entries(merged), entries(ref));
}

}  // namespace
}  // namespace qel
