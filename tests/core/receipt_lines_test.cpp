/*
 * Checks how receipt lines are priced and added up. A test line starts as bread, is changed, and
 * goes through price_line, which either refuses it or returns its sum and total. The resulting
 * PricedLine is then what count_line books into the shift's attributes and what ReceiptSums adds
 * up. Pricing has to come first, because count_line takes its amounts from the priced line while
 * it reads section and modifier names from the item.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/calculator/item_arithmetic.hpp"
#include "core/calculator/receipt_lines.hpp"

namespace qel::core {
namespace {

using messages::CoreError;
using messages::DocumentAttributes;
using messages::DocumentAttributeValue;
using messages::Item;
using messages::Modifier;
using messages::ReceiptErrorKind;
using messages::Section;

// Prices and modifiers must stay below this value, so L itself is refused and L - 1 is the largest
// that passes.
constexpr int64_t L = kAmountLimit;

// Quantities are in thousandths: 1000 * 2000 / 1000 gives the sum of 2000 that unchanged cases
// expect.
Item bread() {
  Item it;
  it.name = "Хлеб";
  it.price = 1000;
  it.quantity = 2000;
  return it;
}

// A code with a long marking code (si) and its GTIN.
messages::ItemCode marked_code() {
  // Alternatives are picked by index, so reordering the variants changes what this builds. Pricing
  // sets the si flag for it, not ukz.
  messages::ItemCode c;
  auto& scans = c.item_code.emplace<5>().scans;
  scans.emplace_back().scan.emplace<1>(std::string(30, 'm'));
  scans.emplace_back().scan.emplace<4>("04810000000001");
  return c;
}

// Several cases break two rules at once to pin the order of the checks: an empty name wins over a
// negative price, a price at the limit over a zero quantity, and a zero quantity over a negative
// discount.
TEST(PriceLine, ChecksInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(Item&)> change;
    std::optional<ReceiptErrorKind> error;  // nothing: priced
    uint64_t sum = 0, total = 0;
  };
  // The total is sum - discount + markup: 2000 - 300 + 50 = 1750. A discount of 2051 exceeds 2000
  // + 50 and is refused. In the 64-bit case the product is 2^64 + 16,515,070; wrapped, it would
  // pass as a small sum, so the overflow must be caught in the multiplication.
  const std::vector<Case> cases = {
      {"plain", [](Item&) {}, std::nullopt, 2000, 2000},
      {"modifiers", [](Item& i) { i.discount = Modifier{"g", "d", 300}; i.markup = Modifier{{}, {}, 50}; },
       std::nullopt, 2000, 1750},
      {"empty name", [](Item& i) { i.name = ""; i.price = -1; }, ReceiptErrorKind::ItemsNameEmpty},
      {"price at the limit", [](Item& i) { i.price = L; i.quantity = 0; }, ReceiptErrorKind::SumOverflow},
      {"negative price", [](Item& i) { i.price = -1; }, ReceiptErrorKind::SumOverflow},
      {"largest price", [](Item& i) { i.price = L - 1; i.quantity = 1000; }, std::nullopt, L - 1, L - 1},
      {"largest quantity", [](Item& i) { i.price = 1; i.quantity = 0xFFFFFE; }, std::nullopt, 16777, 16777},
      {"quantity above", [](Item& i) { i.quantity = 0xFFFFFF; }, ReceiptErrorKind::ItemsQuantityOverflow},
      {"quantity zero", [](Item& i) { i.quantity = 0; i.discount = Modifier{{}, {}, -1}; },
       ReceiptErrorKind::ItemsQuantityZero},
      {"negative discount", [](Item& i) { i.discount = Modifier{{}, {}, -5}; }, ReceiptErrorKind::SumOverflow},
      {"markup at the limit", [](Item& i) { i.markup = Modifier{{}, {}, L}; }, ReceiptErrorKind::SumOverflow},
      {"half rounds up", [](Item& i) { i.price = 1; i.quantity = 500; }, std::nullopt, 1, 1},
      {"below half rounds down", [](Item& i) { i.price = 1; i.quantity = 499; }, std::nullopt, 0, 0},
      {"discount above sum and markup",
       [](Item& i) { i.discount = Modifier{{}, {}, 2051}; i.markup = Modifier{{}, {}, 50}; },
       ReceiptErrorKind::ItemsArithmeticOverflow},
      {"product past 64 bits", [](Item& i) { i.price = 1'099'511'758'849; i.quantity = 16'777'214; },
       ReceiptErrorKind::ItemsArithmeticOverflow},
      {"code with a letter", [](Item& i) { i.code.emplace().item_code.emplace<1>("12a"); },
       ReceiptErrorKind::ItemCodeChars},
      {"marked, one unit", [](Item& i) { i.code = marked_code(); i.quantity = 1000; }, std::nullopt, 1000, 1000},
      {"marked, two units", [](Item& i) { i.code = marked_code(); }, ReceiptErrorKind::ItemQuantityMarking},
      {"long name is cut, not refused", [](Item& i) { i.name = std::string(100, 'x'); }, std::nullopt, 2000, 2000},
  };
  for (const Case& c : cases) {
    Item item = bread();
    c.change(item);
    converter::DocItemCode code;
    auto r = price_line(item, code);
    if (c.error) {
      // Ends the whole test at the first wrong outcome, since the error exists only on a failed
      // result and the sums only on a good one.
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), CoreError::receipt(*c.error)) << c.name;
    } else {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(r->sum, c.sum) << c.name;
      EXPECT_EQ(r->total, c.total) << c.name;
      // price_line shortens the name in the caller's item, so the item is no longer what was
      // passed in.
      EXPECT_LE(item.name.size(), 64u) << c.name;
    }
  }
}

TEST(PriceLine, KeepsTheModifierValuesAndMarkingFlags) {
  Item item = bread();
  // A marked line is priced only at exactly one unit, hence 1000 and not bread's 2000.
  item.quantity = 1000;
  item.code = marked_code();
  item.discount = Modifier{{}, {}, 100};
  item.markup = Modifier{{}, {}, 7};
  converter::DocItemCode code;
  auto r = price_line(item, code);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->discount, 100u);
  EXPECT_EQ(r->markup, 7u);
  EXPECT_TRUE(r->si);
  EXPECT_FALSE(r->ukz);
  EXPECT_TRUE(std::holds_alternative<converter::DocItemCode::Scanned>(code.value));
  EXPECT_TRUE(r->marked());
}

TEST(DropUnkeptSection, KeepsOneTo255) {
  // Both ends of the range and their outer neighbours. Once the section is dropped,
  // document_section gives 0.
  for (auto [code, kept] : {std::pair{0u, false}, {1u, true}, {255u, true}, {256u, false}}) {
    Item item = bread();
    item.section = Section{code, "Отдел"};
    drop_unkept_section(item);
    EXPECT_EQ(item.section.has_value(), kept) << code;
    EXPECT_EQ(document_section(item), kept ? code : 0u) << code;
  }
}

TEST(CountLine, MarkingSectionAndGroupedModifiers) {
  Item item = bread();
  item.quantity = 1000;
  // Sections are keyed by their code as decimal text, so 7 is found under "7".
  item.section = Section{7, std::nullopt};
  item.code = marked_code();
  item.discount = Modifier{"d", {}, 100};
  item.markup = Modifier{std::nullopt, {}, 40};
  converter::DocItemCode code;
  auto line = price_line(item, code);
  ASSERT_TRUE(line.ok());
  DocumentAttributes set;
  // Each line totals 1000 - 100 + 40 = 940. Counting it twice shows that values accumulate: 1880
  // with a count of 2.
  count_line(set, item, *line);
  count_line(set, item, *line);
  EXPECT_EQ(set.sections.at("7"), (DocumentAttributeValue{1880, 2, 2000}));
  ASSERT_TRUE(set.marking && set.marking->si && !set.marking->ukz);
  EXPECT_EQ(*set.marking->si, (DocumentAttributeValue{1880, 2, 2000}));
  ASSERT_TRUE(set.items_modifiers);
  EXPECT_EQ(set.items_modifiers->discounts.at("d"), (DocumentAttributeValue{200, 2, 0}));
  // The markup has no group name, so it is left out of the groups although it is part of the
  // total.
  EXPECT_TRUE(set.items_modifiers->markups.empty());
  EXPECT_TRUE(set.taxes.empty());
}

TEST(ReceiptSums, CarryAndLimits) {
  ReceiptSums sums;
  const PricedLine big{0, static_cast<uint64_t>(L) - 1, 5, 6, false, false};
  ASSERT_TRUE(sums.add(big).ok());
  EXPECT_TRUE(sums.check_limits().ok());
  // Adding refuses only a 64-bit carry. Two lines of L - 1 still fit, and it is check_limits that
  // refuses their sum.
  ASSERT_TRUE(sums.add(big).ok());
  EXPECT_EQ(sums.check_limits().error(), CoreError::receipt(ReceiptErrorKind::SumOverflow));

  ReceiptSums near_carry{UINT64_MAX - 1, 0, 0};
  EXPECT_EQ(near_carry.add(big).error(), CoreError::receipt(ReceiptErrorKind::ItemsArithmeticOverflow));
  // The discounts have a limit of their own, and it is exclusive: exactly L already fails.
  ReceiptSums discounts{0, static_cast<uint64_t>(L), 0};
  EXPECT_EQ(discounts.check_limits().error(), CoreError::receipt(ReceiptErrorKind::SumOverflow));
}

// The tax is contained in the amount: amount * rate / (100 + rate), rounded to nearest. For 1000
// at 10 % that is 90.9, so 91.
TEST(VatInAmount, ShareOfTheAmount) {
  EXPECT_EQ(vat_in_amount(1000, 10), 91u);
  EXPECT_EQ(vat_in_amount(1200, 20), 200u);
  EXPECT_EQ(vat_in_amount(1250, 25), 250u);
  EXPECT_EQ(vat_in_amount(1200, 0), 0u);
}

}  // namespace
}  // namespace qel::core
