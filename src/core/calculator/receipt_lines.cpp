/*
 * Checks, prices and counts single receipt lines and keeps the sums over them. A line first passes
 * price_line, whose PricedLine then feeds both count_line and ReceiptSums::add; check_limits
 * follows once the last line is in. drop_unkept_section has to run before the section is counted
 * or written.
 */
#include "core/calculator/receipt_lines.hpp"

#include <utility>

#include "core/attrs/receipt_counter_set.hpp"
#include "core/calculator/item_arithmetic.hpp"
#include "core/docs/items.hpp"

namespace qel::core {

using messages::CoreError;
using messages::ReceiptErrorKind;

namespace {

Err<CoreError> fail(ReceiptErrorKind k) { return Err{CoreError{k}}; }

}  // namespace

uint64_t modifier_value(const messages::Modifier* m) { return m ? as_unsigned(m->modifier) : 0; }

Result<PricedLine, CoreError> price_line(messages::Item& item, converter::DocItemCode& code) {
  // Cutting comes first, so the checks and whatever the caller later echoes see the same shortened
  // texts.
  truncate_item_strings(item);
  if (item.name.empty()) return fail(ReceiptErrorKind::ItemsNameEmpty);
  const uint64_t price = as_unsigned(item.price);
  if (price >= kAmountLimit) return fail(ReceiptErrorKind::SumOverflow);
  const uint32_t quantity = item.quantity;
  if (quantity > kMaxLineQuantity) return fail(ReceiptErrorKind::ItemsQuantityOverflow);
  if (quantity == 0) return fail(ReceiptErrorKind::ItemsQuantityZero);

  const uint64_t discount = modifier_value(item.discount.get());
  const uint64_t markup = modifier_value(item.markup.get());
  if (discount >= kAmountLimit || markup >= kAmountLimit)
    return fail(ReceiptErrorKind::SumOverflow);

  // A price of 250 at quantity 2000 (two units) with a discount of 50 gives sum 500 and total 450.
  QEL_TRY_ASSIGN(const ItemSum priced, calc_item_sum(price, quantity, discount, markup));
  // `code` is filled before the marked quantity is checked, so it means nothing to the caller when
  // the line fails.
  QEL_TRY_ASSIGN(const MarkingFlags marks, convert_item_code(item.code.get(), code));
  const PricedLine line{priced.sum, priced.total, discount, markup, marks.si, marks.ukz};
  if (line.marked() && quantity != kMarkedQuantity) return fail(ReceiptErrorKind::ItemQuantityMarking);
  return line;
}

void drop_unkept_section(messages::Item& item) {
  if (item.section && (item.section->code == 0 || item.section->code > 255)) item.section.reset();
}

uint8_t document_section(const messages::Item& item) {
  // The cast keeps the low byte alone: an undropped code of 257 would be written as section 1.
  return item.section ? static_cast<uint8_t>(item.section->code) : 0;
}

void count_line(ReceiptCounters& counters, const messages::Item& item, const PricedLine& line) {
  const int64_t total = static_cast<int64_t>(line.total);
  add_attr_by_marking(counters.set, line.si, line.ukz, total);
  add_attr_by_section(counters, item.section.get(), total, item.quantity);
  build_item_attributes(counters, item.discount.get(), item.markup.get());
}

// For a single line: opens the counters over `set` and finishes them at once, so `set` is complete
// on return.
void count_line(messages::DocumentAttributes& set, const messages::Item& item, const PricedLine& line) {
  ReceiptCounters counters(set);
  count_line(counters, item, line);
  counters.finish();
}

Status<CoreError> ReceiptSums::add(const PricedLine& line) {
  // Stops at the first carry with earlier sums already advanced, so the sums are not to be used
  // after a failure.
  if (__builtin_add_overflow(total, line.total, &total) ||
      __builtin_add_overflow(markups, line.markup, &markups) ||
      __builtin_add_overflow(discounts, line.discount, &discounts))
    return fail(ReceiptErrorKind::ItemsArithmeticOverflow);
  return ok_unit;
}

// Checking once at the end is enough: the sums are unsigned and never shrink, so one that reaches
// the limit midway is still there after the last line.
Status<CoreError> ReceiptSums::check_limits() const {
  if (total >= kAmountLimit || discounts >= kAmountLimit || markups >= kAmountLimit)
    return fail(ReceiptErrorKind::SumOverflow);
  return ok_unit;
}

}  // namespace qel::core
