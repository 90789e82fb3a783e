// The integer arithmetic that prices a line and a whole receipt or order, and
// the VAT contained in the price of one unit. Amounts are unsigned 64-bit minor
// units (request values read with as_unsigned, common/money.hpp);
// quantities are thousandths of a unit. Pure functions: a failure changes
// nothing and the caller ends its operation with the receipt error.
#pragma once

#include <cstdint>
#include <optional>

#include "common/money.hpp"
#include "common/result.hpp"
#include "messages/errors.hpp"

namespace qel::core {

struct ItemSum {
  uint64_t sum;    // before the modifiers
  uint64_t total;  // sum + markup - discount
  friend bool operator==(const ItemSum&, const ItemSum&) = default;
};

// Line sum S = price * quantity / 1000 rounded half up, from the exact
// product, and item total T = S + markup - discount. Fails with
// ItemsArithmeticOverflow when the product exceeds 64 bits or T would be
// negative, and with SumOverflow when S or T reaches kAmountLimit.
// The caller has checked price, discount and markup < kAmountLimit and
// 1 <= quantity <= 0xFFFFFE.
[[nodiscard]] Result<ItemSum, messages::ReceiptErrorKind> calc_item_sum(uint64_t price, uint32_t quantity,
                                                                      uint64_t discount, uint64_t markup);

// The receipt (or order) total from the items' total A and the receipt's
// discount and markup: (A + markup) - discount, or (A - discount) + markup
// when the first order wraps; ItemsArithmeticOverflow when both wrap,
// SumOverflow when A or the total reaches kAmountLimit. Returns (A, total).
[[nodiscard]] Result<ItemSum, messages::ReceiptErrorKind> calc_item_sum_unit(uint64_t amount, uint64_t discount,
                                                                           uint64_t markup);

// The VAT contained in one unit's price, total * 1000 / quantity rounded half
// up: round(rate*100 * unit / (rate*100 + 10000)) in double precision, halves
// away from zero. No VAT without a rate or at rate 0; rates other than 0, 10,
// 20 and 25 fail with ItemsTaxrateUnknown. The caller has checked
// quantity >= 1 and total < kAmountLimit.
[[nodiscard]] Result<std::optional<uint64_t>, messages::ReceiptErrorKind> calc_item_vat(
    uint64_t total, uint32_t quantity, std::optional<uint32_t> rate);

// The VAT contained in an amount at a rate of 0, 10, 20 or 25 (the caller has
// checked the rate): round(rate*100 * amount / (rate*100 + 10000)) in double
// precision, halves away from zero; 0 at rate 0. The receipt's VAT of a line
// total and the VAT of one unit above are both this share.
[[nodiscard]] uint64_t vat_in_amount(uint64_t amount, uint32_t rate);

}  // namespace qel::core
