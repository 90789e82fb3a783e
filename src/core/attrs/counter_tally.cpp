/*
 * Folds counters into a map by key, holding new keys back once the map has 32 entries. Each add
 * looks in the map first, so a waiting key that comes again is appended again, and finish sums the
 * duplicates.
 */
#include "core/attrs/counter_tally.hpp"

namespace qel::core {

using messages::DocumentAttributeValue;

namespace {

// Goes through unsigned because signed overflow is undefined; the largest value plus 1 becomes the
// smallest.
int64_t wrapping_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

void wrapping_add_into(DocumentAttributeValue& to, const DocumentAttributeValue& value) {
  to.sum = wrapping_add(to.sum, value.sum);
  to.count = wrapping_add(to.count, value.count);
  to.quantity = wrapping_add(to.quantity, value.quantity);
}

void CounterTally::add(const Text& key, const DocumentAttributeValue& value) {
  if (const auto it = map_.find(key); it != map_.end()) {
    wrapping_add_into(it->second, value);
  } else if (map_.size() < kInPlace) {
    map_.try_emplace(key, value);
  } else {
    waiting_.append(key, value);
  }
}

void CounterTally::finish() {
  if (waiting_.empty()) return;
  waiting_.normalize([](DocumentAttributeValue& kept, DocumentAttributeValue&& later) {
    wrapping_add_into(kept, later);
  });
  // The waiting keys are all new: the map took no new key since they came.
  map_.insert_missing_keys(waiting_);
  // Both sequences are sorted and each waiting key is now in the map, so one forward scan finds
  // them all without an end check.
  auto at = map_.begin();
  for (auto& [key, value] : waiting_) {
    while (at->first != key) ++at;
    at->second = value;
  }
  waiting_.clear();
}

}  // namespace qel::core
