#include "core/calculator/sale.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "converter/docs.hpp"
#include "core/attrs/document_attributes.hpp"
#include "core/attrs/receipt_counter_set.hpp"
#include "core/calculator/item_arithmetic.hpp"
#include "core/calculator/operation_tail.hpp"
#include "core/calculator/payments_sale.hpp"
#include "core/calculator/receipt_lines.hpp"
#include "core/checks.hpp"

namespace qel::core {

using namespace messages;

namespace {

Err<CoreError> fail(ReceiptErrorKind k) { return Err{CoreError{k}}; }

// A third party's taxpayer number has exactly nine decimal digits.
constexpr bool is_tax_number(uint32_t n) { return n >= 100'000'000 && n <= 999'999'999; }

// What the lines leave for the receipt level.
struct PricedLines {
  ReceiptSums sums;
  // One record per item in the order of the request, moved into the document at the end.
  std::vector<converter::SaleDocItem> doc_items;
};

// One line: its checks and price, its VAT, its section, its counters, the
// receipt's sums, its echoed calculations and its document record, which
// views the item's name: the request outlives the writing of the document.
// The record is filled in place; after a failure the records are dropped
// with the whole receipt.
Status<CoreError> add_line(Item& item, ReceiptCounters& receipt, PricedLines& out) {
  converter::SaleDocItem& doc = out.doc_items.emplace_back();
  QEL_TRY_ASSIGN(const PricedLine line, price_line(item, doc.code));
  // Two VAT figures come from the same line total: this one also depends on the quantity and goes
  // only to the echoed calculations, while vat_in_amount below ignores the quantity and feeds the
  // tax counters.
  QEL_TRY_ASSIGN(const std::optional<uint64_t> unit_vat, calc_item_vat(line.total, item.quantity, item.tax_rate));
  // Comes before count_line and document_section, so that both are given the item with its section
  // already settled.
  drop_unkept_section(item);
  if (item.tax_rate)
    add_attr_by_tax_rate(receipt, item.tax_rate, static_cast<int64_t>(vat_in_amount(line.total, *item.tax_rate)));
  count_line(receipt, item, line);
  QEL_TRY(out.sums.add(line));

  std::optional<int64_t> tax1;
  if (unit_vat) tax1 = static_cast<int64_t>(*unit_vat);
  item.calculations = ItemCalculations{static_cast<int64_t>(line.total), static_cast<int64_t>(line.discount),
                                       static_cast<int64_t>(line.markup), tax1, line.marked()};
  doc.section = document_section(item);
  doc.name.assign_view(item.name);
  doc.quantity = item.quantity;
  // The record takes line.sum with the discount and markup beside it, whereas the echoed
  // calculations above take line.total.
  doc.sum = converter::DocAmount{line.sum};
  doc.discount = converter::DocAmount{line.discount};
  doc.markup = converter::DocAmount{line.markup};
  return ok_unit;
}

// `cheque` carries the receipt's own discount and markup and the final total; `items` carries what
// the lines added up to before them. The taxes are read from the receipt's counters, so every line
// must be counted first.
SaleCalculations rebuild_calculations(uint64_t discount, uint64_t markup, uint64_t total,
                                      const ReceiptSums& sums, const PaymentTotals& payments,
                                      const DocumentAttributes& receipt) {
  SaleCalculations c;
  c.cheque = SaleCalculationsSums{static_cast<int64_t>(discount), static_cast<int64_t>(markup),
                                  static_cast<int64_t>(total)};
  c.items = SaleCalculationsSums{static_cast<int64_t>(sums.discounts), static_cast<int64_t>(sums.markups),
                                 static_cast<int64_t>(sums.total)};
  for (const auto& [currency, split] : payments)
    c.payments.emplace(currency, SalePaymentsCalculations{split.cash, split.card, split.other, split.change});
  c.taxes = collect_nonzero_amounts(receipt.taxes);
  return c;
}

}  // namespace

MoneyMap collect_nonzero_amounts(const NumberKeyedDavMap& counters) {
  MoneyMap out;
  for (const auto& [key, counter] : counters)
    if (counter.sum != 0) out.emplace_hint(out.end(), key, counter.sum);
  return out;
}

Result<SaleResponse, CoreError> create_sale(SaleRequest& req) {
  Sale& sale = *req.doc;
  Context& ctx = *req.context;
  QEL_TRY_ASSIGN(const HeaderTime time, check_header_and_shift(sale.header, ctx));
  const Header& header = *sale.header;

  if (sale.tp_tax_number && !is_tax_number(*sale.tp_tax_number))
    return fail(ReceiptErrorKind::ThirdPartyTaxNumber);
  if (sale.items.empty()) return fail(ReceiptErrorKind::ItemsEmpty);
  // The document counts its lines in 16 bits: a longer receipt cannot be written.
  if (sale.items.size() > kMaxSaleLines) return fail(ReceiptErrorKind::Encoding);

  DocumentAttributes receipt;
  PricedLines lines;
  lines.doc_items.reserve(std::min(sale.items.size(), kReservedDocLines));
  ReceiptCounters counters(receipt);
  for (Item& item : sale.items) QEL_TRY(add_line(item, counters, lines));
  counters.finish();
  QEL_TRY(lines.sums.check_limits());

  const uint64_t discount = modifier_value(sale.discount.get());
  const uint64_t markup = modifier_value(sale.markup.get());
  QEL_TRY_ASSIGN(const ItemSum receipt_sum, calc_item_sum_unit(lines.sums.total, discount, markup));
  const uint64_t total = receipt_sum.total;
  // The document's discount and markup fields hold amounts up to the amount
  // limit: a larger receipt discount or markup cannot be written, even when
  // the total is in range.
  if (discount > kAmountLimit || markup > kAmountLimit) return fail(ReceiptErrorKind::SumOverflow);

  retain_nonzero_payments(sale.payments);
  QEL_TRY_ASSIGN(ReceiptPayments payments,
                 calculate_payments(header.currency, receipt, total, sale.payments, sale.change.size(),
                                    *ctx.shift_ctx));

  const int64_t r = static_cast<int64_t>(total);
  add_attr_by_number_key(receipt._3party, sale.tp_tax_number, r);
  receipt.sum = r;
  receipt.count = 1;

  const PaymentSplit split = split_of(payments.totals, header.currency);

  sale.calculations = rebuild_calculations(discount, markup, total, lines.sums, payments.totals, receipt);

  converter::SaleDoc doc{document_header(ctx, header, time),
                         std::move(lines.doc_items),
                         sale.tp_tax_number,
                         converter::DocAmount{lines.sums.total},
                         converter::DocAmount{discount},
                         converter::DocAmount{markup},
                         converter::FourAmounts{converter::DocAmount{total},
                                                converter::DocAmount{static_cast<uint64_t>(split.card + split.other)},
                                                converter::DocAmount{static_cast<uint64_t>(split.cash)},
                                                converter::DocAmount{static_cast<uint64_t>(split.other)}}};
  return complete_operation<SaleResponse>(
      req, converter::QelDocument{std::move(doc)}, payments.cash_delta, static_cast<int64_t>(total),
      [&](DocumentAttributes& acc) { return add_document_attributes(acc, receipt); });
}

}  // namespace qel::core
