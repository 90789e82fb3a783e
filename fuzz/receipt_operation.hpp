// A receipt operation (sale, refund) on arbitrary bytes through the C
// interface. Every call answers with one of the three statuses; an
// undecodable request leaves the out-parameters alone, an error reply is
// never empty, and a success decodes as a response whose document reads back
// as the operation's own kind, one record per echoed line with its quantity
// and section, holding the response's total and the amounts the echo says
// were computed, and writes again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "converter/docs.hpp"
#include "qelcore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Silences the library's diagnostic lines on the stdio stream stderr; file
  // descriptor 2, where the sanitizers and the fuzzer report, stays as it is.
  stderr = std::fopen("/dev/null", "w");
  return 0;
}

using ReceiptOperation = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

// `same_record(response, document)` says whether the document read back
// holds what the response says the operation computed.
template <class Response, class Doc, class SameRecord>
int fuzz_receipt_operation(ReceiptOperation operation, const uint8_t* data, size_t size,
                           SameRecord&& same_record) {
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
    if (!qel::messages::decode_message(out, len, resp).ok() || !resp.doc) std::abort();
    auto doc = qel::converter::from_bytes(resp.bin);
    if (!doc.ok()) std::abort();
    const auto* bin = std::get_if<Doc>(&doc.value());
    if (bin == nullptr || bin->totals.amount1.minor != static_cast<uint64_t>(resp.total)) std::abort();
    if (bin->items.size() != resp.doc->items.size()) std::abort();
    for (size_t i = 0; i < bin->items.size(); ++i) {
      const auto& echo = resp.doc->items[i];
      const unsigned section = echo.section ? echo.section->code : 0;
      if (bin->items[i].quantity != echo.quantity || bin->items[i].section != section) std::abort();
    }
    if (!same_record(resp, *bin)) std::abort();
    // What was read writes again.
    if (!qel::converter::to_bytes(doc.value()).ok()) std::abort();
  } else {
    std::abort();
  }
  qelcore_free_buffer(out, len);
  return 0;
}
