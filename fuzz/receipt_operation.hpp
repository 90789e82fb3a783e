// A receipt operation (sale, refund) on arbitrary bytes through the C
// interface. Every call answers with one of the three statuses; an
// undecodable request leaves the out-parameters alone, an error reply is
// never empty, and a success decodes as a response whose document reads back
// as the operation's own kind, one record per echoed line, holding the
// response's total, and reads the same numbers again once written.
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

// The document without its texts: they are re-decoded on reading (byte-order
// mark sniffing, replacement characters), so the numbers are what must hold.
template <class Doc>
Doc without_texts(Doc doc) {
  doc.header.cashier.clear();
  for (auto& item : doc.items) {
    item.name.clear();
    std::visit(
        [](auto& c) {
          if constexpr (requires { c.text64; }) {
            if (c.text64) c.text64->clear();
            if constexpr (requires { c.text256->clear(); }) {
              if (c.text256) c.text256->clear();
            } else {
              c.text256.clear();
            }
          }
        },
        item.code.value);
  }
  return doc;
}

using ReceiptOperation = uint8_t (*)(const uint8_t*, size_t, uint8_t**, size_t*);

template <class Response, class Doc>
int fuzz_receipt_operation(ReceiptOperation operation, const uint8_t* data, size_t size) {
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
    for (size_t i = 0; i < bin->items.size(); ++i)
      if (bin->items[i].quantity != resp.doc->items[i].quantity) std::abort();
    auto bytes = qel::converter::to_bytes(doc.value());
    if (!bytes.ok()) std::abort();
    auto again = qel::converter::from_bytes(bytes.value());
    if (!again.ok() || !std::holds_alternative<Doc>(again.value())) std::abort();
    if (!(without_texts(std::get<Doc>(again.value())) == without_texts(*bin))) std::abort();
  } else {
    std::abort();
  }
  qelcore_free_buffer(out, len);
  return 0;
}
