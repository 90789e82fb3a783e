// An operation function on arbitrary bytes through the C interface. Every
// call answers with one of the three statuses; an undecodable request leaves
// the out-parameters alone, an error reply is never empty, and a success
// decodes as the operation's response, which `check` then inspects (it
// returns false on a response the operation must never give). The call, up
// to its answer, asks for no more than alloc_budget.hpp allows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "alloc_budget.hpp"
#include "messages/schema.hpp"
#include "qelcore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Silences the library's diagnostic lines, written to the stdio stream
  // stderr. The C library lets that stream be replaced; file descriptor 2,
  // where the sanitizers and the fuzzer report, stays as it is.
  stderr = std::fopen("/dev/null", "w");
  return 0;
}

using OperationFn = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

template <class Response, class Check>
int fuzz_operation(OperationFn operation, const uint8_t* data, size_t size, Check&& check) {
  uint8_t untouched = 0;
  uint8_t* out = &untouched;
  size_t len = 0xDEAD;
  const qel::fuzz::AllocBudget budget(size);
  const uint8_t status = operation(data, size, &out, &len);
  budget.check();
  if (status == QELCORE_UNDECODABLE) {
    if (out != &untouched || len != 0xDEAD) std::abort();
    return 0;
  }
  if (status == QELCORE_ERROR) {
    if (len == 0) std::abort();
  } else if (status == QELCORE_OK) {
    Response resp;
    if (!qel::messages::decode_message(out, len, resp).ok() || !check(resp)) std::abort();
  } else {
    std::abort();
  }
  qelcore_free_buffer(out, len);
  return 0;
}
