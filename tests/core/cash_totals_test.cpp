/*
 * Checks how a cash change is merged into totals per currency and how the cash of one currency is
 * looked up. merge_cash_map returns either the complete new map or an error kind, and a table runs
 * it over limits, signs and missing entries.
 */
#include <gtest/gtest.h>

#include "core/cash_totals.hpp"

namespace qel::core {
namespace {

using messages::AttrsErrorKind;
using messages::CashMap;
using messages::GeneralAttributes;

constexpr int64_t kMax = INT64_MAX;

TEST(MergeCashMap, AppliesAndChecksEachEntry) {
  struct Case {
    const char* name;
    CashMap totals;
    CashDelta delta;
    std::optional<CashMap> expected;  // nothing: the error below
    AttrsErrorKind error = AttrsErrorKind::Sum;
  };
  // Sum stands for 64-bit overflow in cash or income and is reported before a negative result: in
  // IncomeOverflowBeforeSign the cash would also be -1. The sign rule covers cash alone, and just
  // for currencies in the delta, so an old BYN of -10 survives a USD change.
  const std::vector<Case> cases = {
      {"DownToZero", {{"BYN", {100, 900}}}, {{"BYN", {-100, 0}}}, CashMap{{"BYN", {0, 900}}}},
      {"BelowZero", {{"BYN", {100, 900}}}, {{"BYN", {-101, 0}}}, std::nullopt, AttrsErrorKind::CashInNeg},
      {"NewCurrency", {}, {{"USD", {50, 50}}}, CashMap{{"USD", {50, 50}}}},
      {"NewCurrencyNegative", {}, {{"USD", {-1, 0}}}, std::nullopt, AttrsErrorKind::CashInNeg},
      {"CashOverflow", {{"BYN", {kMax, 0}}}, {{"BYN", {1, 0}}}, std::nullopt, AttrsErrorKind::Sum},
      {"IncomeOverflowBeforeSign", {{"BYN", {0, kMax}}}, {{"BYN", {-1, 1}}}, std::nullopt, AttrsErrorKind::Sum},
      {"IncomeMayGoNegative", {{"BYN", {0, 0}}}, {{"BYN", {0, -5}}}, CashMap{{"BYN", {0, -5}}}},
      {"HostNegativeStillFails", {{"BYN", {-10, 0}}}, {{"BYN", {5, 0}}}, std::nullopt, AttrsErrorKind::CashInNeg},
      {"OtherCurrenciesUntouched",
       {{"BYN", {-10, 0}}, {"EUR", {7, 7}}},
       {{"USD", {1, 0}}},
       CashMap{{"BYN", {-10, 0}}, {"EUR", {7, 7}}, {"USD", {1, 0}}}},
  };
  for (const auto& c : cases) {
    auto r = merge_cash_map(c.totals, c.delta);
    if (c.expected) {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(r.value(), *c.expected) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
}

TEST(LookupCash, ByteExactKey) {
  messages::Context ctx;
  // Without a shift context the cash counts as 0.
  EXPECT_EQ(lookup_cash(ctx, "BYN"), 0);
  ctx.shift_ctx.emplace();
  ctx.shift_ctx->attrs["byn"] = {5, 0};
  EXPECT_EQ(lookup_cash(ctx, "BYN"), 0);
  ctx.shift_ctx->attrs["BYN"] = {-7, 0};
  // A negative amount comes back as stored.
  EXPECT_EQ(lookup_cash(ctx, "BYN"), -7);
}

}  // namespace
}  // namespace qel::core
