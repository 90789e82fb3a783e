// Request decoding on arbitrary bytes, for every request of the schema.
// Whatever decodes must encode, and the encoding must decode back to the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "messages/cash.hpp"
#include "messages/order.hpp"
#include "messages/refund.hpp"
#include "messages/report.hpp"
#include "messages/rollback.hpp"
#include "messages/sale.hpp"

using namespace qel::messages;

template <class Request>
static void round_trip(const uint8_t* data, size_t size) {
  Request req;
  if (!decode_message(data, size, req).ok()) return;
  const std::vector<uint8_t> once = encode_message(req);
  Request again;
  if (!decode_message(once, again).ok()) std::abort();
  if (encode_message(again) != once) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  round_trip<DepositRequest>(data, size);
  round_trip<SaleRequest>(data, size);
  round_trip<RefundRequest>(data, size);
  round_trip<RollbackRequest>(data, size);
  round_trip<ReportRequest>(data, size);
  round_trip<OrderRequest>(data, size);
  return 0;
}
