// Request decoding on arbitrary bytes. Whatever decodes must encode, and the
// encoding must decode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "messages/cash.hpp"

using namespace qel::messages;

template <class M>
static std::vector<uint8_t> encode(const M& m) {
  std::vector<uint8_t> out(encoded_len(m));
  Writer w(out.data(), out.size());
  encode_fields(m, w);
  if (w.left() != 0) std::abort();
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DepositRequest req;
  if (!decode_message(data, size, req).ok()) return 0;
  const std::vector<uint8_t> once = encode(req);
  DepositRequest again;
  if (!decode_message(once.data(), once.size(), again).ok()) std::abort();
  if (encode(again) != once) std::abort();
  return 0;
}
