// A cash operation on arbitrary bytes through the C interface. Every call
// answers with one of the three statuses; an undecodable request leaves the
// out-parameters alone, an error reply is never empty, and a success decodes
// as a response whose document reads back as the operation's own kind of
// document holding the response's total.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "converter/docs.hpp"
#include "messages/cash.hpp"
#include "qelcore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Silences the library's diagnostic lines, written to the stdio stream
  // stderr. The C library lets that stream be replaced; file descriptor 2,
  // where the sanitizers and the fuzzer report, stays as it is.
  stderr = std::fopen("/dev/null", "w");
  return 0;
}

using CashOperation = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

template <class Response, class Doc>
int fuzz_cash_operation(CashOperation operation, const uint8_t* data, size_t size) {
  uint8_t untouched = 0;
  uint8_t* out = &untouched;
  size_t len = 0xDEAD;
  const uint8_t status = operation(data, size, &out, &len);
  if (status == QELCORE_UNDECODABLE) {
    if (out != &untouched || len != 0xDEAD) std::abort();
    return 0;
  }
  if (status == QELCORE_ERROR) {
    if (len == 0) std::abort();
  } else if (status == QELCORE_OK) {
    Response resp;
    if (!qel::messages::decode_message(out, len, resp).ok()) std::abort();
    auto doc = qel::converter::from_bytes(resp.bin);
    if (!doc.ok()) std::abort();
    const auto* bin = std::get_if<Doc>(&doc.value());
    if (bin == nullptr || bin->sum.minor != static_cast<uint64_t>(resp.total)) std::abort();
  } else {
    std::abort();
  }
  qelcore_free_buffer(out, len);
  return 0;
}
