// The deposit on arbitrary bytes; cash_operation.hpp says what is checked.
#include "cash_operation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  using Response = messages::DepositResponse;
  using Doc = converter::DepositDoc;
  return fuzz_cash_operation<Response, Doc>(qelcore_create_deposit, data, size);
}
