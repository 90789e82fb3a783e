// The registration of a restaurant order: the order header checked against
// the shift as a receipt's is (without the cashier's length; an absent
// currency is "BYN"), every line priced with the shared item arithmetic and
// item codes, the order's sums and total, and the order counted in the order
// counters as new, increased or corrected by the previous total the host
// sends. No document is written and the shift totals stay as they are. The
// request's parts (doc, context, attrs) are present; the request is used up:
// its order and counters move into the response.
#pragma once

#include <cstdint>
#include <optional>

#include "common/result.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"
#include "messages/order.hpp"

namespace qel::core {

[[nodiscard]] Result<messages::OrderResponse, messages::CoreError> register_order(
    messages::OrderRequest& req);

// Counts an order of `total` into `attrs`: a new order (no previous total)
// opens one more order with its total, a larger total adds the increase to
// the opened sum, a smaller one counts a correction of the decrease, an equal
// one changes nothing. The changed counter is created as zeros when absent
// and limited like a marking counter (sum at most the amount limit, count
// below 2^24). A difference that is no signed 64-bit amount fails with Sum.
// On failure `attrs` is unchanged.
[[nodiscard]] Status<messages::AttrsErrorKind> count_order(messages::OrdersAttributes& attrs,
                                                           std::optional<uint64_t> prev_total,
                                                           uint64_t total);

}  // namespace qel::core
