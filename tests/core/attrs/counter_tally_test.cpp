#include "core/attrs/counter_tally.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qel::core {
namespace {

using messages::DavMap;
using messages::DocumentAttributeValue;

using Expected = std::map<std::string, DocumentAttributeValue>;

std::vector<std::pair<std::string, DocumentAttributeValue>> entries(const DavMap& m) { return {m.begin(), m.end()}; }
std::vector<std::pair<std::string, DocumentAttributeValue>> entries(const Expected& m) { return {m.begin(), m.end()}; }

void add_into(DocumentAttributeValue& to, const DocumentAttributeValue& v) {
  to = {to.sum + v.sum, to.count + v.count, to.quantity + v.quantity};
}

// Keys met in and out of order, again and again, from a few to many more than
// the map takes in place; the map starts empty or with keys of its own.
TEST(CounterTally, AddsLikeAMapOfAnySize) {
  for (const auto& [initial, distinct] : {std::pair{0, 3}, {0, 32}, {0, 33}, {5, 200}, {40, 2000}, {0, 30'000}}) {
    SCOPED_TRACE(testing::Message() << initial << " + " << distinct);
    DavMap map;
    Expected expected;
    for (int k = 0; k < initial; ++k) {
      map[std::to_string(k * 7)] = {1, 1, 1};
      expected[std::to_string(k * 7)] = {1, 1, 1};
    }
    std::mt19937 rng(distinct);
    CounterTally tally(map);
    for (int i = 0; i < 3 * distinct; ++i) {
      const std::string key = std::to_string(rng() % distinct);
      const DocumentAttributeValue v{static_cast<int64_t>(rng() % 100), 1, i};
      tally.add(key, v);
      add_into(expected[key], v);
    }
    tally.finish();
    EXPECT_EQ(entries(map), entries(expected));
    // Once finished the tally goes on: a second round lands on the same entries.
    tally.add("0", {5, 1, 0});
    tally.add("new key", {6, 1, 0});
    tally.finish();
    add_into(expected["0"], {5, 1, 0});
    add_into(expected["new key"], {6, 1, 0});
    EXPECT_EQ(entries(map), entries(expected));
  }
}

}  // namespace
}  // namespace qel::core
