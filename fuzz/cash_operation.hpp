// A cash operation on arbitrary bytes through the C interface: besides what
// operation.hpp checks, a success holds a document that reads back as the
// operation's own kind of document holding the response's total.
#pragma once

#include <variant>

#include "converter/docs.hpp"
#include "messages/cash.hpp"
#include "operation.hpp"

using CashOperation = OperationFn;

template <class Response, class Doc>
int fuzz_cash_operation(CashOperation operation, const uint8_t* data, size_t size) {
  return fuzz_operation<Response>(operation, data, size, [](const Response& resp) {
    auto doc = qel::converter::from_bytes(resp.bin);
    if (!doc.ok()) return false;
    const auto* bin = std::get_if<Doc>(&doc.value());
    return bin != nullptr && bin->sum.minor == static_cast<uint64_t>(resp.total);
  });
}
