/*
 * Checks the arithmetic of a receipt item through tables of cases: the sum from price and
 * quantity, the sum from a ready total, and the VAT contained in a unit's price. Quantities are in
 * thousandths, so 1000 is one unit. The two sum tests share one case type and tell two failures
 * apart: arithmetic that leaves its range, and a result that reaches the amount limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/calculator/item_arithmetic.hpp"

namespace qel::core {
namespace {

using messages::ReceiptErrorKind;

constexpr uint64_t L = kAmountLimit;
constexpr auto kOverflow = ReceiptErrorKind::ItemsArithmeticOverflow;
constexpr auto kSum = ReceiptErrorKind::SumOverflow;

struct SumCase {
  const char* name;
  uint64_t price;  // for calc_item_sum_unit: the items' total
  uint32_t quantity;
  uint64_t discount;
  uint64_t markup;
  std::optional<ItemSum> expected;  // nothing: `error`
  ReceiptErrorKind error = kOverflow;
};

TEST(CalcItemSum, RoundsHalfUpFromTheExactProduct) {
  // 1999 × 500 = 999,500 gives 1000, and 1999 × 499 = 997,501 gives 998. For the 64-bit edge,
  // 1,099,511,758,848 × 16,777,214 is 2^64 - 2^18 and fits, while a price one higher does not. The
  // limit itself is refused, both for the sum and for the total after modifiers.
  const std::vector<SumCase> cases = {
      {"HundredsDigitFiveRoundsUp", 1999, 500, 0, 0, ItemSum{1000, 1000}},
      {"BelowHalfRoundsDown", 1999, 499, 0, 0, ItemSum{998, 998}},
      {"TinyBelowHalf", 1, 499, 0, 0, ItemSum{0, 0}},
      {"TinyHalf", 1, 500, 0, 0, ItemSum{1, 1}},
      {"ProductPast64Bits", 1'099'511'758'849, 16'777'214, 0, 0, std::nullopt, kOverflow},
      {"ProductFitsSumAboveLimit", 1'099'511'758'848, 16'777'214, 0, 0, std::nullopt, kSum},
      // Exactly 2^64 - 1, hundreds digit 6: rounding must not wrap to a tiny sum.
      {"ProductAllOnes", 1'103'806'595'329, 16'711'935, 0, 0, std::nullopt, kSum},
      {"ModifiersApplied", 1000, 2000, 300, 50, ItemSum{2000, 1750}},
      {"DiscountEatsAll", 1000, 1000, 1050, 50, ItemSum{1000, 0}},
      {"DiscountOneMore", 1000, 1000, 1051, 50, std::nullopt, kOverflow},
      {"SumJustBelowLimit", L - 1, 1000, 0, 0, ItemSum{L - 1, L - 1}},
      {"MarkupReachesLimit", L - 1, 1000, 0, 1, std::nullopt, kSum},
      {"SumAtLimit", L, 1000, 0, 0, std::nullopt, kSum},
      // Product L * 1000 - 500 rounds up to L.
      {"RoundedUpToLimit", (L * 1000 - 500) / 4, 4, 0, 0, std::nullopt, kSum},
  };
  for (const auto& c : cases) {
    const auto r = calc_item_sum(c.price, c.quantity, c.discount, c.markup);
    if (c.expected) {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(*r, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
}

TEST(CalcItemSumUnit, TriesBothOrdersOfTheModifiers) {
  // As an unsigned value this is 2^64 - 100, so subtracting it as a discount underflows instead of
  // adding 100.
  const uint64_t negative_100 = static_cast<uint64_t>(int64_t{-100});
  const std::vector<SumCase> cases = {
      {"DiscountAndMarkup", 1000, 0, 100, 50, ItemSum{1000, 950}},
      {"NegativeTotal", 1000, 0, 2000, 0, std::nullopt, kOverflow},
      {"NegativeDiscountFromRequest", 1000, 0, negative_100, 0, std::nullopt, kOverflow},
      // A + M wraps but (A - D) + M does not: the bound refuses it, not the wrap.
      {"SecondOrder", 1000, 0, 500, UINT64_MAX - 600, std::nullopt, kSum},
      {"BothOrdersWrap", 1000, 0, 0, UINT64_MAX, std::nullopt, kOverflow},
      {"AmountAtLimit", L, 0, 0, 0, std::nullopt, kSum},
      {"TotalAtLimit", L - 1, 0, 0, 1, std::nullopt, kSum},
      {"TotalBelowLimit", L - 1, 0, 1, 1, ItemSum{L - 1, L - 1}},
      {"Zero", 0, 0, 0, 0, ItemSum{0, 0}},
  };
  for (const auto& c : cases) {
    // The quantity column plays no part here, as the total is already computed.
    const auto r = calc_item_sum_unit(c.price, c.discount, c.markup);
    if (c.expected) {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(*r, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
}

TEST(CalcItemVat, SharesOfVatIncludedInTheUnitPrice) {
  struct Case {
    uint64_t total;
    uint32_t quantity;
    std::optional<uint32_t> rate;
    std::optional<uint64_t> vat;
  };
  const std::vector<Case> cases = {
      {1200, 1000, 20, 200},
      {1000, 3000, 20, 56},  // unit 333: 55.5 rounds up
      {1001, 2000, 20, 84},  // unit 501 (5005 tenths): 83.5 rounds up
      {1100, 1000, 10, 100},
      {125, 1000, 25, 25},
      {3, 1000, 20, 1},      // 0.5 rounds away from zero
      {2, 1000, 20, 0},      // 0.333...
      {1000, 3000, 0, std::nullopt},
      {1000, 3000, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = calc_item_vat(c.total, c.quantity, c.rate);
    ASSERT_TRUE(r.ok()) << c.total << "/" << c.quantity;
    EXPECT_EQ(*r, c.vat) << c.total << "/" << c.quantity;
  }
}

TEST(CalcItemVat, RefusesRatesOutsideTheFour) {
  // Includes the direct neighbours of 10, 20 and 25, so a range check in place of exact matching
  // would fail.
  for (uint32_t rate : {1u, 5u, 9u, 11u, 19u, 21u, 24u, 26u, 30u, 100u, UINT32_MAX}) {
    const auto r = calc_item_vat(1000, 1000, rate);
    ASSERT_FALSE(r.ok()) << rate;
    EXPECT_EQ(r.error(), ReceiptErrorKind::ItemsTaxrateUnknown) << rate;
  }
}

}  // namespace
}  // namespace qel::core
