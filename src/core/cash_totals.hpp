// The shift's per-currency totals of cash in the register and income, and
// how one operation's cash movements are merged into them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/flat_map.hpp"
#include "common/result.hpp"
#include "messages/errors.hpp"
#include "messages/shared.hpp"

namespace qel::core {

struct CashMove {
  int64_t cash = 0;
  int64_t income = 0;
  friend bool operator==(const CashMove&, const CashMove&) = default;
};

// Per currency, how an operation moves the cash in the register and the income.
// One currency, or a few.
using CashDelta = FlatMap<Text, CashMove, 1>;

// The cash in the register for `currency` (byte-exact key); 0 when unknown.
int64_t lookup_cash(const messages::Context& ctx, std::string_view currency);

// Applies the delta entry by entry: both sums are checked for 64-bit overflow
// ("qel.core.attrs.sum"), then the new cash must not be negative
// ("qel.core.attrs.cash-in.neg"). Currencies outside the delta pass unchanged.
// In place, the entries before a failing one stay changed.
[[nodiscard]] Status<messages::AttrsErrorKind> apply_cash_delta(messages::CashMap& totals, const CashDelta& delta);
Result<messages::CashMap, messages::AttrsErrorKind> merge_cash_map(messages::CashMap totals,
                                                                   const CashDelta& delta);

}  // namespace qel::core
