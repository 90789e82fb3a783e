#include "core/calculator/item_arithmetic.hpp"

#include <cassert>
#include <cmath>

namespace qel::core {

using messages::ReceiptErrorKind;

namespace {

// x / 1000 rounded half up, exact over the whole 64-bit range (adding 500
// first could wrap).
uint64_t thousandths_half_up(uint64_t x) { return x / 1000 + (x % 1000 >= 500 ? 1 : 0); }

// (amount + markup) - discount, or (amount - discount) + markup when the first
// order wraps; nothing when both do (a negative result among them). For a
// line the callers' bounds keep amount + markup within 64 bits, so only the
// first order is ever taken there.
std::optional<uint64_t> apply_modifiers(uint64_t amount, uint64_t discount, uint64_t markup) {
  uint64_t r;
  if (!__builtin_add_overflow(amount, markup, &r) && r >= discount) return r - discount;
  if (amount >= discount && !__builtin_add_overflow(amount - discount, markup, &r)) return r;
  return std::nullopt;
}

}  // namespace

Result<ItemSum, ReceiptErrorKind> calc_item_sum(uint64_t price, uint32_t quantity, uint64_t discount,
                                                uint64_t markup) {
  uint64_t product;
  if (__builtin_mul_overflow(price, uint64_t{quantity}, &product)) return Err{ReceiptErrorKind::ItemsArithmeticOverflow};
  const uint64_t sum = thousandths_half_up(product);
  if (sum >= kAmountLimit) return Err{ReceiptErrorKind::SumOverflow};
  const std::optional<uint64_t> total = apply_modifiers(sum, discount, markup);
  if (!total) return Err{ReceiptErrorKind::ItemsArithmeticOverflow};
  if (*total >= kAmountLimit) return Err{ReceiptErrorKind::SumOverflow};
  return ItemSum{sum, *total};
}

Result<ItemSum, ReceiptErrorKind> calc_item_sum_unit(uint64_t amount, uint64_t discount, uint64_t markup) {
  if (amount >= kAmountLimit) return Err{ReceiptErrorKind::SumOverflow};
  const std::optional<uint64_t> total = apply_modifiers(amount, discount, markup);
  if (!total) return Err{ReceiptErrorKind::ItemsArithmeticOverflow};
  if (*total >= kAmountLimit) return Err{ReceiptErrorKind::SumOverflow};
  return ItemSum{amount, *total};
}

Result<std::optional<uint64_t>, ReceiptErrorKind> calc_item_vat(uint64_t total, uint32_t quantity,
                                                                std::optional<uint32_t> rate) {
  if (!rate || *rate == 0) return std::optional<uint64_t>{};
  if (*rate != 10 && *rate != 20 && *rate != 25) return Err{ReceiptErrorKind::ItemsTaxrateUnknown};
  assert(quantity >= 1 && total < kAmountLimit);
  // The unit price with one extra digit, truncated, then rounded half up.
  const uint64_t tenths = total * 10000 / quantity;
  const uint64_t unit = tenths / 10 + (tenths % 10 >= 5 ? 1 : 0);
  return std::optional<uint64_t>{vat_in_amount(unit, *rate)};
}

uint64_t vat_in_amount(uint64_t amount, uint32_t rate) {
  const uint32_t factor = rate * 100;
  const double vat = std::round(static_cast<double>(factor) * static_cast<double>(amount) /
                                static_cast<double>(factor + 10000));
  return static_cast<uint64_t>(vat);
}

}  // namespace qel::core
