// The lines of a sale or refund receipt: the checks and prices every line
// goes through in both operations, in their order, and how a line is counted
// in the receipt's counter set and in the receipt's running sums. What only
// one of the two does with a line (the sale's VAT, what each echoes and
// writes into its document) stays with that operation.
#pragma once

#include <cstdint>
#include <optional>

#include "common/result.hpp"
#include "core/attrs/receipt_counter_set.hpp"
#include "core/docs/item_codes.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"
#include "messages/items.hpp"

namespace qel::core {

// Largest quantity of a line in thousandths; the document holds 24 bits, and
// 0xFFFFFF itself is refused.
inline constexpr uint32_t kMaxLineQuantity = 0xFFFFFE;
// A marked line is exactly one unit.
inline constexpr uint32_t kMarkedQuantity = 1000;

// One checked and priced line. Every amount is below the amount limit.
struct PricedLine {
  uint64_t sum;       // price x quantity / 1000, before the modifiers
  uint64_t total;     // sum + markup - discount
  uint64_t discount;  // the item discount's value, 0 without one
  uint64_t markup;    // the item markup's value, 0 without one
  bool si;            // the code has a long marking code
  bool ukz;           // the code has a short marking code

  bool marked() const { return si || ukz; }
};

// The document records reserved before the lines are priced: a receipt's
// lines at most, so that a request of many lines that fails early claims
// little; longer receipts grow their list as their lines pass.
inline constexpr size_t kReservedDocLines = 1024;

// The value of a line's or receipt's discount or markup read unsigned; 0 without one.
[[nodiscard]] uint64_t modifier_value(const messages::Modifier* m);

// Cuts the item's texts in place, then checks and prices it, the first
// failure winning: empty name (28); price at the limit (9); quantity above
// kMaxLineQuantity (15) or 0 (16); discount, then markup at the limit (9);
// line sum and total (calc_item_sum: 18 or 9); the item code (29 to 34); a
// marked line of another quantity than one unit (26). Values are compared
// unsigned, so every negative price or modifier fails at the limit. The
// line's document item code is written into `code`, where the caller's
// record holds it.
[[nodiscard]] Result<PricedLine, messages::CoreError> price_line(messages::Item& item,
                                                                 converter::DocItemCode& code);

// A section whose code is not 1 to 255 is removed from the item, without error.
void drop_unkept_section(messages::Item& item);

// The section byte of the line's document record: its code, 0 without a section.
uint8_t document_section(const messages::Item& item);

// The line in the receipt's counter set: its marking counter, its section and
// its item modifiers (the taxes are the sale's own). The set is complete once
// `counters.finish()` is called after the last line.
void count_line(ReceiptCounters& counters, const messages::Item& item, const PricedLine& line);
void count_line(messages::DocumentAttributes& set, const messages::Item& item, const PricedLine& line);

// The receipt's running sums over its lines.
struct ReceiptSums {
  uint64_t total = 0;      // of the item totals
  uint64_t discounts = 0;  // of the item discounts
  uint64_t markups = 0;    // of the item markups

  // Adds the line's total, markup and discount in this order; a carry out of
  // 64 bits fails with 18.
  [[nodiscard]] Status<messages::CoreError> add(const PricedLine& line);
  // Once all lines are in: total, then discounts, then markups at the amount
  // limit fail with 9.
  [[nodiscard]] Status<messages::CoreError> check_limits() const;
};

}  // namespace qel::core
