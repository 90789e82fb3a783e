// Hand-assembles Protocol Buffers bytes for tests, independently of the codec
// under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qel::test {

using ByteVec = std::vector<uint8_t>;

// Seven bits per byte, lowest group first: 300 becomes AC 02, and 0 skips the loop to give the
// single byte 00.
inline ByteVec varint(uint64_t v) {
  ByteVec out;
  while (v >= 0x80) {
    // The cast drops all above bit 7, which the OR has set to mark that more bytes follow.
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
  return out;
}

inline ByteVec cat(std::initializer_list<ByteVec> parts) {
  ByteVec out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Widened before the shift so that large numbers keep their top bits; number 1 with type 2 gives
// 0A.
inline ByteVec key(uint32_t number, uint32_t wire_type) { return varint((uint64_t{number} << 3) | wire_type); }

// A varint field.
inline ByteVec vfield(uint32_t number, uint64_t v) { return cat({key(number, 0), varint(v)}); }

// A length-delimited field holding `body`.
inline ByteVec lfield(uint32_t number, const ByteVec& body) {
  // The length counts the body alone; an empty body still yields key and 00.
  return cat({key(number, 2), varint(body.size()), body});
}
inline ByteVec sfield(uint32_t number, std::string_view s) {
  return lfield(number, ByteVec(s.begin(), s.end()));
}

// Takes int so that values such as 0x80 need no cast; only the low eight bits are kept.
inline ByteVec bytes(std::initializer_list<int> v) {
  ByteVec out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

}  // namespace qel::test
