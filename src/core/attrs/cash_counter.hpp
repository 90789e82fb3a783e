// The counter of one kind of cash operation over the shift: each deposit,
// withdrawal or card-holder withdrawal adds its amount and one to the count.
#pragma once

#include <cstdint>

#include "common/result.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"

namespace qel::core {

// Largest sum a shift counter may reach, equal to the largest document amount.
inline constexpr int64_t kMaxCounterSum = 0x31FFFFFFFFFF;
// Largest count of a cash operation counter.
inline constexpr int64_t kMaxCashCount = 0xFFFF;

// Adds one operation of `amount` to `attrs.cash` (created as zeros when
// absent). The sum, the count and the quantity are added as signed 64-bit
// numbers, an overflow failing in that order; then a sum above kMaxCounterSum
// fails before a count above kMaxCashCount. On failure `attrs` is unchanged.
[[nodiscard]] Status<messages::AttrsErrorKind> add_cash_operation(
    messages::CashInOutAttributes& attrs, int64_t amount);

}  // namespace qel::core
