// The card-holder withdrawal on arbitrary bytes; cash_operation.hpp says what is checked.
#include "cash_operation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  using Response = messages::CardHolderWithdrawResponse;
  using Doc = converter::CardHolderWithdrawDoc;
  return fuzz_cash_operation<Response, Doc>(qelcore_create_ch_withdraw, data, size);
}
