// The refund receipt: goods taken back and the money paid back. Its lines go
// through the same checks and prices as the sale's (receipt_lines.hpp); what
// is its own: no VAT, no third party and no receipt discount or markup (the
// refund total is the items' total), the price echoed in place of the line
// total, the document's totals in the order cash, then cashless, the cash
// paid out of the register while the income still grows by the total, and no
// change. The request is used up: its receipt, totals and counters move into
// the response.
#pragma once

#include "common/result.hpp"
#include "core/calculator/payments_sale.hpp"
#include "messages/errors.hpp"
#include "messages/refund.hpp"

namespace qel::core {

[[nodiscard]] Result<messages::RefundResponse, messages::CoreError> create_refund(messages::RefundRequest& req);

// The payment totals without their change, under the same currencies.
[[nodiscard]] messages::RefundPaymentsMap project_map_values(PaymentTotals totals);

}  // namespace qel::core
