#include "core/attrs/cash_counter.hpp"

namespace qel::core {

using messages::AttrsErrorKind;

Status<AttrsErrorKind> add_cash_operation(messages::CashInOutAttributes& attrs, int64_t amount) {
  const messages::DocumentAttributeValue old =
      attrs.cash.value_or(messages::DocumentAttributeValue{});
  messages::DocumentAttributeValue next;
  if (__builtin_add_overflow(old.sum, amount, &next.sum)) return Err{AttrsErrorKind::Sum};
  if (__builtin_add_overflow(old.count, int64_t{1}, &next.count)) return Err{AttrsErrorKind::Count};
  // The operation adds no quantity, so the quantity cannot overflow.
  next.quantity = old.quantity;
  if (next.sum > kMaxCounterSum) return Err{AttrsErrorKind::Sum};
  if (next.count > kMaxCashCount) return Err{AttrsErrorKind::Count};
  attrs.cash = next;
  return ok_unit;
}

}  // namespace qel::core
