// Request decoding on arbitrary bytes. The first byte chooses the request type
// (its index in kRequests), the rest is the request. Whatever decodes must
// encode, and the encoding must decode back to the same bytes. Decoding the
// input keeps within alloc_budget.hpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "alloc_budget.hpp"
#include "messages/cash.hpp"
#include "messages/order.hpp"
#include "messages/refund.hpp"
#include "messages/report.hpp"
#include "messages/rollback.hpp"
#include "messages/sale.hpp"

namespace {

using namespace qel::messages;

template <class Request>
void round_trip(const uint8_t* data, size_t size) {
  const qel::fuzz::AllocBudget budget(size);
  Request req;
  const bool decoded = decode_message(data, size, req).ok();
  budget.check();
  if (!decoded) return;
  const std::vector<uint8_t> once = encode_message(req);
  Request again;
  if (!decode_message(once, again).ok()) std::abort();
  if (encode_message(again) != once) std::abort();
}

// One line per request type. New types go at the end, so that the seeds
// (fuzz/make_seeds.py) keep the type their first byte names.
constexpr void (*kRequests[])(const uint8_t*, size_t) = {
    round_trip<DepositRequest>,
    round_trip<WithdrawRequest>,
    round_trip<CardHolderWithdrawRequest>,
    round_trip<SaleRequest>,
    round_trip<RefundRequest>,
    round_trip<RollbackRequest>,
    round_trip<ReportRequest>,
    round_trip<OrderRequest>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] >= std::size(kRequests)) return 0;
  kRequests[data[0]](data + 1, size - 1);
  return 0;
}
