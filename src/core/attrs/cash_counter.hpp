// The counter of one kind of cash operation over the shift: each deposit,
// withdrawal or card-holder withdrawal adds its amount and one to the count.
#pragma once

#include <cstdint>

#include "common/result.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"

namespace qel::core {

// Adds one operation of `amount` to `attrs.cash` (created as zeros when
// absent) with the limits of a limited counter: overflow of the sum, then of
// the count, then a sum above the amount limit, then a count above 65,535.
// On failure `attrs` is unchanged.
[[nodiscard]] Status<messages::AttrsErrorKind> add_cash_operation(
    messages::CashInOutAttributes& attrs, int64_t amount);

}  // namespace qel::core
