// Money: signed 64-bit counts of minor currency units, and the amount limit
// L with the one comparison rule every bound check of an amount follows.
#pragma once

#include <cstdint>

namespace qel {

// The amount limit L, 0x31FFFFFFFFFF: the largest amount a document holds,
// (2^39 - 1) whole units and 99 hundredths. Item, receipt and payment values
// must stay below it; the shift counters may reach it.
inline constexpr uint64_t kAmountLimit = 0x31FFFFFFFFFF;

// An amount read as an unsigned 64-bit value. Amounts are compared with
// their bounds in this reading, so a negative amount (2^63 or more) counts
// as larger than every bound and fails the same check as a too large one.
constexpr uint64_t as_unsigned(int64_t amount) { return static_cast<uint64_t>(amount); }

// amount > bound, both read unsigned.
constexpr bool amount_above(int64_t amount, int64_t bound) {
  return as_unsigned(amount) > as_unsigned(bound);
}

}  // namespace qel
