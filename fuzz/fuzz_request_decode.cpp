// Request decoding on arbitrary bytes. The first byte chooses the request type
// (its index in kRequests), the rest is the request. Whatever decodes must
// encode, and the encoding must decode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "messages/cash.hpp"

namespace {

using namespace qel::messages;

template <class M>
std::vector<uint8_t> encode(const M& m) {
  std::vector<uint8_t> out(encoded_len(m));
  Writer w(out.data(), out.size());
  encode_fields(m, w);
  if (w.left() != 0) std::abort();
  return out;
}

template <class Request>
void round_trip(const uint8_t* data, size_t size) {
  Request req;
  if (!decode_message(data, size, req).ok()) return;
  const std::vector<uint8_t> once = encode(req);
  Request again;
  if (!decode_message(once.data(), once.size(), again).ok()) std::abort();
  if (encode(again) != once) std::abort();
}

// One line per request type. New types go at the end, so that the seeds
// (fuzz/request_decode_seeds.py) keep the type their first byte names.
constexpr void (*kRequests[])(const uint8_t*, size_t) = {
    round_trip<DepositRequest>,
    round_trip<WithdrawRequest>,
    round_trip<CardHolderWithdrawRequest>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] >= std::size(kRequests)) return 0;
  kRequests[data[0]](data + 1, size - 1);
  return 0;
}
