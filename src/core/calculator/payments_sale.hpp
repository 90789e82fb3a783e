// The payment rules that sale and refund receipts share: which payments are
// accepted, the cash due and the change that follow from the receipt total,
// the change the register must be able to give, and the payments counter of
// the receipt. Payment sums are read with as_unsigned (common/money.hpp), so
// a negative one is refused by the total or the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/flat_map.hpp"
#include "common/result.hpp"
#include "common/text.hpp"
#include "core/cash_totals.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"
#include "messages/items.hpp"
#include "messages/shared.hpp"

namespace qel::core {

// How one receipt was paid in one currency. After a successful
// calculate_payments every amount is below the document's amount bound.
struct PaymentSplit {
  int64_t cash = 0;    // the cash due: total − card − other, kept in the register
  int64_t card = 0;
  int64_t other = 0;
  int64_t change = 0;  // cash paid − cash due, handed back
  friend bool operator==(const PaymentSplit&, const PaymentSplit&) = default;
};

using PaymentTotals = FlatMap<Text, PaymentSplit, 1>;

// The split of `currency`; all zeros when the totals have none.
[[nodiscard]] PaymentSplit split_of(const PaymentTotals& totals, std::string_view currency);

struct ReceiptPayments {
  CashDelta cash_delta;  // {currency: (cash due, total)}
  PaymentTotals totals;  // {currency: the split}
  friend bool operator==(const ReceiptPayments&, const ReceiptPayments&) = default;
};

// Removes the payments of sum 0 in place, keeping the order of the others;
// they are neither checked nor counted nor echoed.
void retain_nonzero_payments(messages::PaymentList& payments);

// Checks the payments (none of sum 0) against the receipt total `total`
// (below the amount bound), fills the `payments` entry of `currency` in the
// receipt's counter set `receipt` and returns the receipt's cash move and
// payment split. `change_entries` is the size of the sale's change map (0
// for a refund); `shift` holds the cash in the register. The first failure
// is returned in this order: a change map (21); per payment in list order, its
// own currency (20), a second cash payment (12), a card or other total
// carrying out of 64 bits (19), an unknown type (27); card, then other, above
// what is left of the total (23); cash short of the cash due (35); cash due,
// change or card + other at the bound (9); change above the cash in the
// register (7); the counter's limits (19). On failure `receipt` is unchanged.
[[nodiscard]] Result<ReceiptPayments, messages::ReceiptErrorKind> calculate_payments(
    const Text& currency, messages::DocumentAttributes& receipt, uint64_t total,
    const messages::PaymentList& payments, size_t change_entries,
    const messages::ShiftContext& shift);

}  // namespace qel::core
