// The refund on arbitrary bytes; receipt_operation.hpp says what is checked.
// The refund's own part: each line's total, the cash and cashless totals.
#include "messages/refund.hpp"
#include "receipt_operation.hpp"

namespace {

using namespace qel;

bool same_record(const messages::RefundResponse& resp, const converter::RefundDoc& doc) {
  const messages::Refund& refund = *resp.doc;
  uint64_t total = 0;
  for (const converter::RefundDocItem& item : doc.items) total += item.sum.minor;
  const messages::RefundPaymentsCalculations& pay = refund.calculations->payments.at(refund.header->currency);
  return total == static_cast<uint64_t>(refund.calculations->sum) &&
         doc.totals.amount2.minor == static_cast<uint64_t>(pay.cash) &&
         doc.totals.amount3.minor == static_cast<uint64_t>(pay.card + pay.other) &&
         doc.totals.amount4.minor == static_cast<uint64_t>(pay.other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_receipt_operation<messages::RefundResponse, converter::RefundDoc>(qelcore_create_refund, data, size,
                                                                                same_record);
}
