// The rollback on arbitrary bytes; cash_operation.hpp says what is checked
// (the rollback document, like a cash document, holds the response's total
// as its sum). The seeds hold requests whose targets are sales signed under
// the key of the standard's example, so that mutations reach every step
// after the signature.
#include "cash_operation.hpp"
#include "messages/rollback.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qel;
  using Response = messages::RollbackResponse;
  using Doc = converter::RollbackDoc;
  return fuzz_cash_operation<Response, Doc>(qelcore_create_rollback, data, size);
}
