// The frame every operation function runs: decode the request, check that its
// parts are present, run the operation, and hand the encoded response (or the
// error reply) to the host in a buffer of exactly its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/owned_bytes.hpp"
#include "common/result.hpp"
#include "messages/errors.hpp"
#include "messages/schema.hpp"
#include "qelcore.h"

namespace qel::core {

// Writes `text` and a line feed to standard error as one whole line.
void write_diagnostic_line(std::string_view text);

// Writes the buffer through the out-parameters; an empty one becomes the
// non-null placeholder that owns nothing.
void hand_over(OwnedBytes buffer, uint8_t** out, size_t* out_len);

uint8_t reply_error(messages::CoreError error, uint8_t** out, size_t* out_len);

void report_decode_error(const messages::DecodeError& error);

// A call the driver can answer: the request names bytes it can read (a null
// address with a non-zero length, or a length that runs past the end of the
// address space, names none) and both out-parameters can be written. Any other
// call is refused unread and untouched, with its own "Error decoding input: "
// line.
bool call_answerable(const uint8_t* req, size_t req_len, uint8_t** out, size_t* out_len);

// Presence of the required parts its Schema declares, in their order; the
// first one missing writes its diagnostic line, if it has one.
template <messages::Request R>
bool parts_present(const R& r) {
  const auto present = [&](const auto& part) {
    if (r.*part.member) return true;
    if (!part.missing_line.empty()) write_diagnostic_line(part.missing_line);
    return false;
  };
  return std::apply([&](const auto&... part) { return (present(part) && ...); },
                    messages::Schema<R>::required);
}

// What decoding a request of `req_len` bytes may take: 128 bytes for each of
// its bytes and 1 MiB. Every real request stays far below it; a request whose
// parts would take more is refused as undecodable rather than exhaust the
// host's memory.
constexpr size_t kDecodeBytesPerRequestByte = 128;
constexpr size_t kDecodeConstantBytes = size_t{1} << 20;
constexpr size_t decode_budget(size_t req_len) {
  return req_len > (Arena::kUnlimited - kDecodeConstantBytes) / kDecodeBytesPerRequestByte
             ? Arena::kUnlimited
             : kDecodeBytesPerRequestByte * req_len + kDecodeConstantBytes;
}

// Runs one operation: `op(request)` returns Result<Response, CoreError>.
template <messages::Request Request, class Op>
uint8_t run_operation(const uint8_t* req, size_t req_len, uint8_t** out, size_t* out_len,
                      Op&& op) noexcept {
  if (!call_answerable(req, req_len, out, out_len)) return QELCORE_UNDECODABLE;
  Arena arena(decode_budget(req_len));  // the request's memory: released after everything else
  Request request{};
  static const uint8_t kEmpty = 0;
  const uint8_t* data = req_len == 0 ? &kEmpty : req;
  if (auto s = messages::decode_message(data, req_len, request, &arena); !s.ok()) {
    report_decode_error(s.error());
    return QELCORE_UNDECODABLE;
  }
  if (!parts_present(request)) return reply_error(messages::CoreError::input(), out, out_len);
  auto result = op(request);
  if (!result.ok()) return reply_error(result.error(), out, out_len);
  hand_over(messages::encode_message<OwnedBytes>(result.value()), out, out_len);
  return QELCORE_OK;
}

}  // namespace qel::core
