// The withdrawal on arbitrary bytes; cash_operation.hpp says what is checked.
#include "cash_operation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  using Response = messages::WithdrawResponse;
  using Doc = converter::WithdrawDoc;
  return fuzz_cash_operation<Response, Doc>(qelcore_create_withdraw, data, size);
}
