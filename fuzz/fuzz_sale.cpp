// The sale on arbitrary bytes; receipt_operation.hpp says what is checked.
// The sale's own part: each line's sum before its modifiers, the modifiers,
// the receipt's sums and payment totals, and the third party's number.
#include "messages/sale.hpp"
#include "receipt_operation.hpp"

namespace {

using namespace qel;

uint64_t u(int64_t v) { return static_cast<uint64_t>(v); }

bool same_record(const messages::SaleResponse& resp, const converter::SaleDoc& doc) {
  const messages::Sale& sale = *resp.doc;
  for (size_t i = 0; i < doc.items.size(); ++i) {
    const messages::ItemCalculations& c = *sale.items[i].calculations;
    if (doc.items[i].sum.minor != u(c.sum + c.discount - c.markup) || doc.items[i].discount.minor != u(c.discount) ||
        doc.items[i].markup.minor != u(c.markup))
      return false;
  }
  const messages::SaleCalculations& calc = *sale.calculations;
  const messages::SalePaymentsCalculations& pay = calc.payments.at(sale.header->currency);
  return doc.tp_tax_number == sale.tp_tax_number && doc.items_total.minor == u(calc.items->sum) &&
         doc.discount.minor == u(calc.cheque->discounts) && doc.markup.minor == u(calc.cheque->markups) &&
         doc.totals.amount2.minor == u(pay.card + pay.other) && doc.totals.amount3.minor == u(pay.cash) &&
         doc.totals.amount4.minor == u(pay.other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_receipt_operation<messages::SaleResponse, converter::SaleDoc>(qelcore_create_sale, data, size,
                                                                            same_record);
}
