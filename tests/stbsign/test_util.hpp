// Helpers shared by the signature tests: hex text to bytes and words.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stbsign/belt/utils/sigma.hpp"

namespace qel::stbsign::test {

// Bytes of a hex text, byte 0 first; spaces are ignored.
inline std::vector<std::uint8_t> hex(std::string_view text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> out;
  int hi = -1;
  for (char c : text) {
    const int v = nibble(c);
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(hi << 4 | v));
      hi = -1;
    }
  }
  return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (auto b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

// Little-endian words of a byte string whose length is a multiple of 4.
inline std::vector<Word> words(std::span<const std::uint8_t> bytes) {
  std::vector<Word> w(bytes.size() / 4);
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = Word{bytes[4 * i]} | Word{bytes[4 * i + 1]} << 8 | Word{bytes[4 * i + 2]} << 16 |
           Word{bytes[4 * i + 3]} << 24;
  }
  return w;
}

inline std::vector<std::uint8_t> bytes_of(std::span<const Word> w) {
  std::vector<std::uint8_t> b;
  for (Word x : w) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  }
  return b;
}

// H[from..to) of the substitution table.
inline std::vector<std::uint8_t> h_range(std::size_t from, std::size_t to) {
  return std::vector<std::uint8_t>(belt_detail::kH.begin() + from, belt_detail::kH.begin() + to);
}

}  // namespace qel::stbsign::test
