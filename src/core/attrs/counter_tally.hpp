// Counters keyed by text that one receipt collects from its many lines or
// payments, in any key order: the item modifier groups and the payment
// groups. Additions wrap at 64 bits, as every builder of the receipt's
// counter set does (the bounds are checked when the set is added to the
// shift's counters).
#pragma once

#include "common/text.hpp"

#include "messages/counters.hpp"

namespace qel::core {

// Adds counters into a DavMap. A key the map has is added in place, and so is
// a new key while the map is small; past that, additions of new keys wait in
// a list that `finish` sorts, folds and merges into the map in one pass. A
// receipt whose lines each bring a new key so costs n log n, not n².
class CounterTally {
 public:
  explicit CounterTally(messages::DavMap& map) : map_(map) {}
  CounterTally(const CounterTally&) = delete;
  CounterTally& operator=(const CounterTally&) = delete;

  // The entry of `key` gains `value` field by field.
  void add(const Text& key, const messages::DocumentAttributeValue& value);

  // Merges the waiting additions; the map is complete only after this.
  void finish();

 private:
  // Entries the map takes in place before new keys wait.
  static constexpr size_t kInPlace = 32;
  messages::DavMap& map_;
  messages::DavMap waiting_;  // appended, sorted by finish
};

// Two's complement addition of each field.
void wrapping_add_into(messages::DocumentAttributeValue& to, const messages::DocumentAttributeValue& value);

}  // namespace qel::core
