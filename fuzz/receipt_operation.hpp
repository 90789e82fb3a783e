// A receipt operation (sale, refund) on arbitrary bytes, through the checks
// of every operation (operation.hpp). A success's document must read back as
// the operation's own kind, one record per echoed line with its quantity and
// section, holding the response's total and the amounts the echo says were
// computed (`same_record`), and must write again.
#pragma once

#include <variant>

#include "converter/docs.hpp"
#include "operation.hpp"

template <class Response, class Doc, class SameRecord>
int fuzz_receipt_operation(OperationFn operation, const uint8_t* data, size_t size, SameRecord&& same_record) {
  return fuzz_operation<Response>(operation, data, size, [&](const Response& resp) {
    if (!resp.doc) return false;
    auto doc = qel::converter::from_bytes(resp.bin);
    if (!doc.ok()) return false;
    const auto* bin = std::get_if<Doc>(&doc.value());
    if (bin == nullptr || bin->totals.amount1.minor != static_cast<uint64_t>(resp.total)) return false;
    if (bin->items.size() != resp.doc->items.size()) return false;
    for (size_t i = 0; i < bin->items.size(); ++i) {
      const auto& echo = resp.doc->items[i];
      const unsigned section = echo.section ? echo.section->code : 0;
      if (bin->items[i].quantity != echo.quantity || bin->items[i].section != section) return false;
    }
    return same_record(resp, *bin) && qel::converter::to_bytes(doc.value()).ok();
  });
}
