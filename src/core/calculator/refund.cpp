#include "core/calculator/refund.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "converter/docs.hpp"
#include "core/attrs/document_attributes.hpp"
#include "core/calculator/operation_tail.hpp"
#include "core/calculator/receipt_lines.hpp"
#include "core/checks.hpp"

namespace qel::core {

using namespace messages;

namespace {

Err<CoreError> fail(ReceiptErrorKind k) { return Err{CoreError{k}}; }

// What the lines leave for the receipt level.
struct PricedLines {
  ReceiptSums sums;
  std::vector<converter::RefundDocItem> doc_items;
};

// One line: its checks and price, its section, its counters, the receipt's
// sums, its echoed calculations and its document record, which views the
// item's name (the request outlives the writing). The tax rate is
// neither checked nor used.
Status<CoreError> add_line(Item& item, ReceiptCounters& receipt, PricedLines& out) {
  converter::RefundDocItem& doc = out.doc_items.emplace_back();
  QEL_TRY_ASSIGN(const PricedLine line, price_line(item, doc.code));
  drop_unkept_section(item);
  count_line(receipt, item, line);
  QEL_TRY(out.sums.add(line));

  // The echo holds the price; the document holds the line total.
  item.calculations = ItemCalculations{item.price, static_cast<int64_t>(line.discount),
                                       static_cast<int64_t>(line.markup), std::nullopt, line.marked()};
  doc.section = document_section(item);
  doc.name.assign_view(item.name);
  doc.quantity = item.quantity;
  doc.sum = converter::DocAmount{line.total};
  return ok_unit;
}

}  // namespace

RefundPaymentsMap project_map_values(PaymentTotals totals) {
  RefundPaymentsMap out;
  for (auto& [currency, split] : totals)
    out.emplace_hint(out.end(), currency, RefundPaymentsCalculations{split.cash, split.card, split.other});
  return out;
}

Result<RefundResponse, CoreError> create_refund(RefundRequest& req) {
  Refund& refund = *req.doc;
  Context& ctx = *req.context;
  QEL_TRY_ASSIGN(const HeaderTime time, check_header_and_shift(refund.header, ctx));
  const Header& header = *refund.header;
  if (refund.items.empty()) return fail(ReceiptErrorKind::ItemsEmpty);

  DocumentAttributes receipt;
  PricedLines lines;
  lines.doc_items.reserve(std::min(refund.items.size(), kReservedDocLines));
  ReceiptCounters counters(receipt);
  for (Item& item : refund.items) QEL_TRY(add_line(item, counters, lines));
  counters.finish();
  QEL_TRY(lines.sums.check_limits());
  const uint64_t total = lines.sums.total;

  retain_nonzero_payments(refund.payments);
  QEL_TRY_ASSIGN(ReceiptPayments payments,
                 calculate_payments(header.currency, receipt, total, refund.payments, 0, *ctx.shift_ctx));
  receipt.count = 1;
  receipt.sum = static_cast<int64_t>(total);
  // The cash is paid out of the register; the income grows by the total all the same.
  for (auto& [currency, move] : payments.cash_delta) move.cash = -move.cash;

  const PaymentSplit split = split_of(payments.totals, header.currency);
  if (split.change != 0) return fail(ReceiptErrorKind::RefundChange);
  refund.calculations = RefundCalculations{static_cast<int64_t>(total), project_map_values(payments.totals)};

  converter::RefundDoc doc{
      document_header(ctx, header, time),
      std::move(lines.doc_items),
      converter::FourAmounts{converter::DocAmount{total}, converter::DocAmount{static_cast<uint64_t>(split.cash)},
                             converter::DocAmount{static_cast<uint64_t>(split.card + split.other)},
                             converter::DocAmount{static_cast<uint64_t>(split.other)}}};
  return complete_operation<RefundResponse>(
      req, converter::QelDocument{std::move(doc)}, payments.cash_delta, static_cast<int64_t>(total),
      [&](DocumentAttributes& acc) { return add_document_attributes(acc, receipt); });
}

}  // namespace qel::core
