// The sale on arbitrary bytes; receipt_operation.hpp says what is checked.
#include "messages/sale.hpp"
#include "receipt_operation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  return fuzz_receipt_operation<messages::SaleResponse, converter::SaleDoc>(qelcore_create_sale, data, size);
}
