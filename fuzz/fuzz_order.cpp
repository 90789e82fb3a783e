// The order registration on arbitrary bytes; operation.hpp says what is
// checked. A success also echoes the order with its sums and the counters, and
// its sum record holds the order total, below the amount limit.
#include "common/money.hpp"
#include "messages/order.hpp"
#include "operation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel::messages;
  return fuzz_operation<OrderResponse>(
      qelcore_register_order, data, size, [](const OrderResponse& resp) {
        if (!resp.doc || !resp.attrs || !resp.doc->cheque_sums || !resp.doc->items_sums)
          return false;
        OrderSumRecord record;
        if (!decode_message(std::span<const uint8_t>(resp.order_sum), record).ok()) return false;
        return record.total == static_cast<uint64_t>(resp.doc->cheque_sums->sum) &&
               record.total < qel::kAmountLimit;
      });
}
