/*
 * Reads and updates the cash and income of each currency, refusing a move that would overflow or
 * leave negative cash.
 */
#include "core/cash_totals.hpp"

namespace qel::core {

using messages::AttrsErrorKind;

int64_t lookup_cash(const messages::Context& ctx, std::string_view currency) {
  if (!ctx.shift_ctx) return 0;
  const auto& attrs = ctx.shift_ctx->attrs;
  const auto it = attrs.find(currency);
  return it == attrs.end() ? 0 : it->second.cash_in;
}

Status<AttrsErrorKind> apply_cash_delta(messages::CashMap& totals, const CashDelta& delta) {
  for (const auto& [currency, move] : delta) {
    // Creates the entry of a new currency, which stays even if a check below fails.
    messages::GeneralAttributes& entry = totals[currency];
    int64_t cash, income;
    // Results go to locals first, so a refused move changes neither field.
    if (__builtin_add_overflow(entry.cash_in, move.cash, &cash) ||
        __builtin_add_overflow(entry.income, move.income, &income))
      return Err{AttrsErrorKind::Sum};
    if (cash < 0) return Err{AttrsErrorKind::CashInNeg};
    entry.cash_in = cash;
    entry.income = income;
  }
  return ok_unit;
}

// Works on its own copy, so a failure yields no half-merged map.
Result<messages::CashMap, AttrsErrorKind> merge_cash_map(messages::CashMap totals, const CashDelta& delta) {
  QEL_TRY(apply_cash_delta(totals, delta));
  return totals;
}

}  // namespace qel::core
