#include "core/calculator/cash_ops.hpp"

#include "core/checks.hpp"

namespace qel::core {

using namespace messages;

// Interim: the common checks and the echo only; the amounts, the document
// and the counters are not computed yet.
template <class Doc>
static Result<CashResponse<Doc>, CoreError> cash_operation(const CashRequest<Doc>& req,
                                                           CheckSet checks) {
  QEL_TRY(check_header_and_shift(req.doc->header, *req.context, checks));
  CashResponse<Doc> resp;
  resp.attrs = *req.attrs;
  resp.doc = *req.doc;
  return resp;
}

Result<DepositResponse, CoreError> create_deposit(const DepositRequest& req) {
  return cash_operation(req, {});
}
Result<WithdrawResponse, CoreError> create_withdraw(const WithdrawRequest& req) {
  return cash_operation(req, {.within_24h = false});
}
Result<CardHolderWithdrawResponse, CoreError> create_ch_withdraw(
    const CardHolderWithdrawRequest& req) {
  return cash_operation(req, {});
}

}  // namespace qel::core
