#include "core/calculator/cash_ops.hpp"

#include <utility>

#include "common/money.hpp"
#include "converter/docs.hpp"
#include "core/attrs/cash_counter.hpp"
#include "core/calculator/operation_tail.hpp"
#include "core/cash_totals.hpp"
#include "core/checks.hpp"

namespace qel::core {

using namespace messages;

namespace {

Err<CoreError> fail(ReceiptErrorKind k) { return Err{CoreError{k}}; }

// The binary document of each cash document and the direction of its cash.
template <class Doc>
struct CashKind;
template <>
struct CashKind<Deposit> {
  using Bin = converter::DepositDoc;
  static constexpr int64_t direction = 1;
};
template <>
struct CashKind<Withdraw> {
  using Bin = converter::WithdrawDoc;
  static constexpr int64_t direction = -1;
};
template <>
struct CashKind<CardHolderWithdraw> {
  using Bin = converter::CardHolderWithdrawDoc;
  static constexpr int64_t direction = -1;
};

// The document: the context's device and next document numbers, the
// header's cashier and currency, the local document time and the amount.
template <class Doc>
converter::QelDocument cash_document(const Context& ctx, const Header& header, const HeaderTime& time,
                                     uint64_t amount) {
  return typename CashKind<Doc>::Bin{document_header(ctx, header, time), converter::DocAmount{amount}};
}

// What the three operations share once their own amount checks have passed
// (the amount is then at least 0): the operation tail with the cash counter.
template <class Doc>
Result<CashResponse<Doc>, CoreError> complete(CashRequest<Doc>& req, const HeaderTime& time) {
  const Header& header = *req.doc->header;
  const int64_t amount = req.doc->sum;

  // A deposit or card-holder amount above the bound is refused by the counter
  // bound after the cash totals, like any amount that overflows the counter.
  // Only a host counter with a negative sum lets it past that bound, and the
  // document cannot hold it: the operation then fails with the encoding
  // error. Until then the document is written with a zero amount, so that
  // its other fields are checked at their place in the order; those bytes
  // are never returned.
  const bool holdable = as_unsigned(amount) <= kAmountLimit;
  const uint64_t written = holdable ? as_unsigned(amount) : 0;
  const CashDelta delta{{header.currency, CashMove{CashKind<Doc>::direction * amount, 0}}};
  return complete_operation<CashResponse<Doc>>(
      req, cash_document<Doc>(*req.context, header, time, written), delta, amount,
      [&](CashInOutAttributes& attrs) -> Status<CoreError> {
        QEL_TRY(add_cash_operation(attrs, amount));
        if (!holdable) return fail(ReceiptErrorKind::Encoding);
        return ok_unit;
      });
}

}  // namespace

Result<DepositResponse, CoreError> create_deposit(DepositRequest& req) {
  QEL_TRY_ASSIGN(const HeaderTime time, check_header_and_shift(req.doc->header, *req.context));
  if (req.doc->sum < 0) return fail(ReceiptErrorKind::PaymentsArithmeticOverflow);
  return complete(req, time);
}

Result<WithdrawResponse, CoreError> create_withdraw(WithdrawRequest& req) {
  QEL_TRY_ASSIGN(const HeaderTime time,
                 check_header_and_shift(req.doc->header, *req.context, {.within_24h = false}));
  const int64_t amount = req.doc->sum;
  // At most L - 1; every negative amount fails too.
  if (as_unsigned(amount) >= kAmountLimit) return fail(ReceiptErrorKind::SumOverflow);
  const int64_t cash = lookup_cash(*req.context, req.doc->header->currency);
  if (amount_above(amount, cash)) return fail(ReceiptErrorKind::CashIn);
  // Later than 24 hours after the opening only the whole cash may be taken.
  if (beyond_shift_length(time.since_open) && amount != cash)
    return fail(ReceiptErrorKind::WithdrawAll);
  return complete(req, time);
}

Result<CardHolderWithdrawResponse, CoreError> create_ch_withdraw(CardHolderWithdrawRequest& req) {
  QEL_TRY_ASSIGN(const HeaderTime time, check_header_and_shift(req.doc->header, *req.context));
  const int64_t amount = req.doc->sum;
  if (amount_above(amount, req.context->ch_max_value)) return fail(ReceiptErrorKind::ClientWithdrawMax);
  if (amount_above(amount, lookup_cash(*req.context, req.doc->header->currency)))
    return fail(ReceiptErrorKind::CashIn);
  if (amount < 0) return fail(ReceiptErrorKind::PaymentsArithmeticOverflow);
  return complete(req, time);
}

}  // namespace qel::core
