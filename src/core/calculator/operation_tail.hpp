// The tail every document operation ends with, once its own checks have
// passed: write the document, merge the operation's cash into the shift
// totals, add the operation to its counters, and move the request's values
// into the response. The first failure ends the operation; the request is
// used up either way.
//
// The request has `context` (with `shift_ctx`, which the shift checks made
// sure of), `doc` and `attrs`; the response has `shift_attrs`, `attrs`,
// `doc`, `bin` and `total`. A sale, for example, ends with
//
//   converter::SaleDoc doc = ...;            // built from the priced receipt
//   return complete_operation<SaleResponse>(
//       req, converter::QelDocument{std::move(doc)}, payments.cash_delta, total,
//       [&](messages::DocumentAttributes& acc) {
//         return add_document_attributes(acc, receipt_counters);
//       });
//
// and a cash operation passes `add_cash_operation(acc, amount)` as its count.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "converter/docs.hpp"
#include "core/cash_totals.hpp"
#include "core/checks.hpp"
#include "messages/errors.hpp"

namespace qel::core {

// The header of the operation's document: the context's device and next
// document numbers, the header's cashier and currency, and the document time
// in local time (the common checks made sure that it exists). The texts are
// viewed: the request outlives the writing of the document.
[[nodiscard]] inline converter::DocHeader document_header(const messages::Context& ctx,
                                                          const messages::Header& header,
                                                          const HeaderTime& time) {
  return converter::DocHeader{ctx.device_id, header.cashier, ctx.next_doc_number,
                              converter::DocDateTime::from_date_time(*to_local_time(time.at)),
                              header.currency};
}

// In this order, each failure ending the operation:
// 1. `document` is written with to_bytes; any codec error fails with
//    "qel.core.receipt.encoding";
// 2. `delta` is merged into the shift totals of the request's context
//    (apply_cash_delta, attrs errors);
// 3. `count(*req.attrs)` adds the operation to the request's counters; it
//    returns a Status of CoreError or of any error type that converts to it;
// 4. the response gets the merged totals, the request's counters and
//    document, the document bytes and `total`.
// The response of step 4, built where the caller's result stands.
template <class Response, class Request>
[[nodiscard]] Result<Response, messages::CoreError> fill_response(Request& req, std::vector<uint8_t> bin,
                                                                  int64_t total) {
  Result<Response, messages::CoreError> out(std::in_place);
  Response& resp = *out;
  resp.shift_attrs = std::move(req.context->shift_ctx->attrs);
  resp.attrs = std::move(req.attrs);
  resp.doc = std::move(req.doc);
  resp.bin = std::move(bin);
  resp.total = total;
  return out;
}

template <class Response, class Request, class Count>
[[nodiscard]] Result<Response, messages::CoreError> complete_operation(
    Request& req, const converter::QelDocument& document, const CashDelta& delta, int64_t total,
    Count&& count) {
  auto bin = converter::to_bytes(document);
  if (!bin.ok()) return Err{messages::ReceiptErrorKind::Encoding};
  QEL_TRY(apply_cash_delta(req.context->shift_ctx->attrs, delta));
  QEL_TRY(count(*req.attrs));
  return fill_response<Response>(req, std::move(bin).value(), total);
}

}  // namespace qel::core
