#include "core/calculator/order.hpp"

#include <limits>
#include <string_view>
#include <utility>

#include "core/attrs/counter_limits.hpp"
#include "core/calculator/item_arithmetic.hpp"
#include "core/calculator/receipt_lines.hpp"
#include "core/checks.hpp"

namespace qel::core {

using namespace messages;

namespace {

// An order without a currency is an order in roubles.
constexpr std::string_view kDefaultCurrency = "BYN";

// Amounts below the amount limit are non-negative Money; the order's own
// modifiers, which get no bound, come back as the host sent them.
SaleCalculationsSums sums_of(uint64_t discounts, uint64_t markups, uint64_t sum) {
  return SaleCalculationsSums{static_cast<int64_t>(discounts), static_cast<int64_t>(markups),
                              static_cast<int64_t>(sum)};
}

// One line priced in place: the checks and prices every receipt line goes
// through, then its VAT, its section and its computed values.
Result<PricedLine, CoreError> price_order_line(Item& item) {
  converter::DocItemCode unused_code;  // an order writes no line records
  QEL_TRY_ASSIGN(PricedLine line, price_line(item, unused_code));
  QEL_TRY_ASSIGN(const std::optional<uint64_t> vat,
                 calc_item_vat(line.total, item.quantity, item.tax_rate));
  drop_unkept_section(item);
  ItemCalculations& calc = item.calculations.emplace();
  calc.sum = static_cast<int64_t>(line.total);
  calc.discount = static_cast<int64_t>(line.discount);
  calc.markup = static_cast<int64_t>(line.markup);
  if (vat) calc.tax1 = static_cast<int64_t>(*vat);
  calc.has_marking = line.marked();
  return line;
}

}  // namespace

Status<AttrsErrorKind> count_order(OrdersAttributes& attrs, std::optional<uint64_t> prev_total,
                                   uint64_t total) {
  std::optional<DocumentAttributeValue>* counter = &attrs.opened;
  uint64_t difference = total;
  int64_t one_more = 1;
  if (prev_total) {
    if (*prev_total == total) return ok_unit;
    if (*prev_total < total) {
      difference = total - *prev_total;
      one_more = 0;  // the same order grew: its opening is already counted
    } else {
      counter = &attrs.corrected;
      difference = *prev_total - total;
    }
  }
  // No counter sum can take a difference beyond the signed 64-bit range.
  if (difference > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return Err{AttrsErrorKind::Sum};
  QEL_TRY_ASSIGN(*counter,
                 add_counter(counter->value_or(DocumentAttributeValue{}),
                             {static_cast<int64_t>(difference), one_more, 0}, kOrderCounter));
  return ok_unit;
}

Result<OrderResponse, CoreError> register_order(OrderRequest& req) {
  Order& order = *req.doc;
  if (!order.header) {
    QEL_TRY(check_header_view(nullptr, *req.context, {.cashier = false}));
  } else {
    const OrderHeader& h = *order.header;
    const HeaderView view{h.cashier, h.currency ? std::string_view(*h.currency) : kDefaultCurrency,
                          &h.at};
    QEL_TRY(check_header_view(&view, *req.context, {.cashier = false}));
  }

  if (order.items.empty()) return Err{CoreError::receipt(ReceiptErrorKind::ItemsEmpty)};
  ReceiptSums lines;
  for (Item& item : order.items) {
    QEL_TRY_ASSIGN(const PricedLine line, price_order_line(item));
    QEL_TRY(lines.add(line));
  }
  QEL_TRY(lines.check_limits());

  const uint64_t discount = modifier_value(order.discount.get());
  const uint64_t markup = modifier_value(order.markup.get());
  QEL_TRY_ASSIGN(const ItemSum unit, calc_item_sum_unit(lines.total, discount, markup));
  order.items_sums = sums_of(lines.discounts, lines.markups, lines.total);
  order.cheque_sums = sums_of(discount, markup, unit.total);

  QEL_TRY(count_order(*req.attrs, req.prev_order_sum, unit.total));

  OrderResponse resp;
  resp.doc = std::move(req.doc);
  resp.attrs = std::move(req.attrs);
  resp.order_sum = encode_message(OrderSumRecord{unit.total});
  return resp;
}

}  // namespace qel::core
