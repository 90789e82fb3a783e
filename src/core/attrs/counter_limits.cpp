/*
 * Adds two counters into a fresh result, leaving both inputs untouched. All three overflow checks
 * come before either limit is compared, and quantity has no limit beyond overflow.
 */
#include "core/attrs/counter_limits.hpp"

namespace qel::core {

using messages::AttrsErrorKind;
using messages::DocumentAttributeValue;

Result<DocumentAttributeValue, AttrsErrorKind> add_counter(const DocumentAttributeValue& a,
                                                           const DocumentAttributeValue& b,
                                                           CounterLimit limit) {
  DocumentAttributeValue r;
  if (__builtin_add_overflow(a.sum, b.sum, &r.sum)) return Err{AttrsErrorKind::Sum};
  if (__builtin_add_overflow(a.count, b.count, &r.count)) return Err{AttrsErrorKind::Count};
  if (__builtin_add_overflow(a.quantity, b.quantity, &r.quantity)) return Err{AttrsErrorKind::Quantity};
  // Limits are inclusive: under a count limit of 65,535, 65,534 + 1 passes and 65,535 + 1 fails.
  if (r.sum > limit.sum) return Err{AttrsErrorKind::Sum};
  if (r.count > limit.count) return Err{AttrsErrorKind::Count};
  return r;
}

}  // namespace qel::core
