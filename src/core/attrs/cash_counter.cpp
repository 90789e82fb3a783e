/*
 * Treats one operation as a counter of sum `amount`, count 1 and quantity 0, and stores the total
 * only when add_counter succeeds.
 */
#include "core/attrs/cash_counter.hpp"

#include "core/attrs/counter_limits.hpp"

namespace qel::core {

Status<messages::AttrsErrorKind> add_cash_operation(messages::CashInOutAttributes& attrs,
                                                    int64_t amount) {
  QEL_TRY_ASSIGN(attrs.cash, add_counter(attrs.cash.value_or(messages::DocumentAttributeValue{}),
                                         {amount, 1, 0}, kLimitedCounter));
  return ok_unit;
}

}  // namespace qel::core
