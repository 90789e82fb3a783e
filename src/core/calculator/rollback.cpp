#include "core/calculator/rollback.hpp"

#include <utility>
#include <variant>

#include "core/attrs/document_attributes.hpp"
#include "core/attrs/receipt_counter_set.hpp"
#include "core/calculator/item_arithmetic.hpp"
#include "core/calculator/operation_tail.hpp"
#include "core/cash_totals.hpp"
#include "core/checks.hpp"
#include "core/driver.hpp"
#include "stbsign/bign/ecdsa.hpp"

namespace qel::core {

using namespace messages;

namespace {

Err<CoreError> fail(ReceiptErrorKind k) { return Err{CoreError{k}}; }

// The two texts of a line's item code: none for a plain code.
struct LineTexts {
  std::optional<Text> text256;
  std::optional<Text> text64;
};

// Moves the texts out, so the code must not be read again afterwards. The branch is chosen at
// compile time because a plain code has no text members to name.
LineTexts take_texts(converter::DocItemCode& code) {
  return std::visit(
      [](auto& c) -> LineTexts {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, converter::DocItemCode::Plain>)
          return {};
        else
          return {std::move(c.text256), std::move(c.text64)};
      },
      code.value);
}

// A line's total T = sum + markup - discount in the one-unit form of the
// receipt total, which refuses exactly the lines without a total.
Result<int64_t, CoreError> line_total(const converter::SaleDocItem& line) {
  // The arithmetic error itself is dropped: whatever the reason, the amounts came from the target,
  // so the target is what gets refused. Amounts of 375, discount 75 and markup 0 give 300.
  auto t = calc_item_sum_unit(line.sum.minor, line.discount.minor, line.markup.minor);
  if (!t.ok()) return fail(ReceiptErrorKind::RollbackInvalidTarget);
  return static_cast<int64_t>(t->total);
}

}  // namespace

Result<converter::SaleDoc, CoreError> read_rollback_target(const Rollback& doc) {
  auto read = converter::from_bytes(doc.target);
  if (!read.ok()) {
    write_diagnostic_line("Rollback target deserialization error: " +
                          converter::to_string(read.error()));
    return fail(ReceiptErrorKind::RollbackInvalidTarget);
  }
  auto* sale = std::get_if<converter::SaleDoc>(&read.value());
  if (sale == nullptr) return fail(ReceiptErrorKind::RollbackInvalidTarget);
  // A verification that could not be carried out and one that ran with another verdict than valid
  // are refused alike. The currency is compared only afterwards, so a badly signed sale in another
  // currency reports its signature.
  const auto verdict = stbsign::bign_verify(doc.target, doc.signature, doc.pub_key);
  if (!verdict.ok() || *verdict != stbsign::Verdict::valid)
    return fail(ReceiptErrorKind::RollbackTargetSign);
  if (sale->header.currency != doc.header->currency)
    return fail(ReceiptErrorKind::RollbackInvalidTarget);
  return std::move(*sale);
}

Result<AnnulledSale, CoreError> annul_sale(converter::SaleDoc sale, const Text& currency) {
  AnnulledSale out;
  DocumentAttributes& set = out.counters;
  out.items.reserve(sale.items.size());
  for (converter::SaleDocItem& line : sale.items) {
    LineTexts texts = take_texts(line.code);
    QEL_TRY_ASSIGN(const int64_t total, line_total(line));
    add_attr_by_marking(set, texts.text256.has_value(), texts.text64.has_value(), total);
    if (line.section != 0) {
      const Section section{line.section, std::nullopt};
      add_attr_by_section(set, &section, total, line.quantity);
    }
    out.items.push_back(converter::RollbackDocItem{std::move(texts.text256),
                                                   std::move(texts.text64), std::move(line.name)});
  }

  // The reader delivers trailer amounts up to 156 minor units above the
  // amount limit (a hundredths byte of up to 255); they are not refused here
  // but where they are counted or written: a cash, card or other sum above
  // the limit by the payments counter below, a total above it by the writer
  // of the rollback document.
  const converter::FourAmounts& t = sale.totals;
  out.total = static_cast<int64_t>(t.amount1.minor);
  out.cash = static_cast<int64_t>(t.amount3.minor);
  // The card sum is card + other less other: negative when the sale has more
  // other means than card + other (a negative sum passes the counter's limit).
  out.card = static_cast<int64_t>(t.amount2.minor) - static_cast<int64_t>(t.amount4.minor);
  out.number = sale.header.doc_number;

  add_attr_by_number_key(set._3party, sale.tp_tax_number, out.total);
  PaymentsAttributes payments;
  payments.cash = DocumentAttributeValue{out.cash, 1, 0};
  payments.card.emplace().values = DocumentAttributeValue{out.card, 1, 0};
  payments.other.emplace().values =
      DocumentAttributeValue{static_cast<int64_t>(t.amount4.minor), 1, 0};
  if (!add_attr_entry(set, currency, payments).ok())
    return fail(ReceiptErrorKind::PaymentsArithmeticOverflow);
  set.count = 1;
  set.sum = out.total;
  return out;
}

Result<RollbackResponse, CoreError> create_rollback(RollbackRequest& req) {
  Rollback& doc = *req.doc;
  Context& ctx = *req.context;
  QEL_TRY_ASSIGN(const HeaderTime time,
                 check_header_and_shift(doc.header, ctx, {.cashier = false, .currency = false}));
  const Header& header = *doc.header;
  QEL_TRY_ASSIGN(converter::SaleDoc sale, read_rollback_target(doc));
  // The common checks made sure that the local time exists.
  const DateTime local_at = *to_local_time(time.at);
  QEL_TRY_ASSIGN(AnnulledSale annulled, annul_sale(std::move(sale), header.currency));
  doc.sum = annulled.total;
  doc.target_number = annulled.number;

  converter::RollbackDoc bin{
      converter::DocHeader{ctx.device_id, header.cashier, header.number,
                           converter::DocDateTime::from_date_time(local_at), header.currency},
      annulled.number, std::move(annulled.items),
      converter::DocAmount{static_cast<uint64_t>(annulled.total)}};
  const CashDelta delta{{header.currency, CashMove{-annulled.cash, 0}}};
  auto resp = complete_operation<RollbackResponse>(
      req, converter::QelDocument{std::move(bin)}, delta, annulled.total,
      [&](DocumentAttributes& acc) { return add_document_attributes(acc, annulled.counters); });
  // No sale writes a negative card sum, so a target that every step above
  // accepts with one is refused rather than counted; any other refusal of
  // the target or of the request comes first.
  if (resp.ok() && annulled.card < 0) return fail(ReceiptErrorKind::RollbackInvalidTarget);
  return resp;
}

}  // namespace qel::core
