// The bounds of the shift counters and the checked addition of one counter
// into another. Every limited counter of a receipt counter set and the plain
// ones (sections, taxes, modifier groups) go through the same addition; they
// differ only in their limit class.
#pragma once

#include <cstdint>
#include <limits>

#include "common/money.hpp"
#include "common/result.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"

namespace qel::core {

// Largest receipt, third-party and payment count.
inline constexpr int64_t kCounterCountLimit = 0xFFFF;
// Largest count of the two marking counters.
inline constexpr int64_t kMarkingCountLimit = 0xFFFFFF;

// The bounds a counter's new sum and count must not exceed, compared as signed
// 64-bit values so that a negative value never trips them.
struct CounterLimit {
  int64_t sum;
  int64_t count;
};

// Sections, taxes and modifier groups: only the 64-bit overflow applies.
inline constexpr CounterLimit kUnlimitedCounter{std::numeric_limits<int64_t>::max(),
                                                std::numeric_limits<int64_t>::max()};
// Third-party and payment counters: their sums may reach the amount limit L
// itself (the item and receipt checks stop one below).
inline constexpr CounterLimit kLimitedCounter{static_cast<int64_t>(kAmountLimit),
                                              kCounterCountLimit};
// The si and ukz counters of marked goods.
inline constexpr CounterLimit kMarkingCounter{kLimitedCounter.sum, kMarkingCountLimit};
// The order counters share the marking counters' bounds.
inline constexpr CounterLimit kOrderCounter = kMarkingCounter;

// a + b field by field. Overflow of the sum, the count, then the quantity fails
// with Sum, Count, Quantity; then a sum above the limit fails with Sum and a
// count above it with Count. Returns the new counter; nothing is stored here.
[[nodiscard]] Result<messages::DocumentAttributeValue, messages::AttrsErrorKind> add_counter(
    const messages::DocumentAttributeValue& a, const messages::DocumentAttributeValue& b,
    CounterLimit limit);

}  // namespace qel::core
