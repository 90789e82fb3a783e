// The sale receipt. It runs after the driver's decoding and presence checks:
// the common header checks, the third party's number, every line checked and
// priced with its VAT, the receipt's discount and markup, the payments; then
// the sale document, the shift's cash and income, and the receipt counted in
// the sale counters. The request is used up: its receipt, totals and counters
// move into the response.
#pragma once

#include "common/result.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"
#include "messages/sale.hpp"

namespace qel::core {

// The most lines a sale document holds: its item count is 16 bits wide.
inline constexpr size_t kMaxSaleLines = 0xFFFF;

[[nodiscard]] Result<messages::SaleResponse, messages::CoreError> create_sale(messages::SaleRequest& req);

// The sums of the counters whose sum is not 0, under copies of their keys.
[[nodiscard]] messages::MoneyMap collect_nonzero_amounts(const messages::NumberKeyedDavMap& counters);

}  // namespace qel::core
