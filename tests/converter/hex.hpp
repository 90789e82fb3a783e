// Byte fixtures written as hex text ("0B 00 12", spaces ignored).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::converter::testing {

// Pairs up hex digits in reading order. Every other character is skipped, even between the two
// digits of a byte, and a last digit without a partner is dropped: "ABC" gives just AB.
inline std::vector<uint8_t> hex(std::string_view text) {
  std::vector<uint8_t> out;
  // Holds the first digit of a pair until the second arrives; -1 means that none is waiting, since
  // 0 is a valid digit.
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<uint8_t> bytes_of(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The bytes of `text` zero-filled (or cut) to `width`: a fixed-width text field.
inline std::vector<uint8_t> padded(std::string_view text, size_t width) {
  // Starts as all zeros, so a short text needs no separate fill: 6 characters in a width of 64
  // leave 58 zero bytes.
  std::vector<uint8_t> out(width, 0);
  for (size_t i = 0; i < text.size() && i < width; ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}

}  // namespace qel::converter::testing
