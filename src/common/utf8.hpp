// UTF-8 read one character at a time, the one decoder behind the message
// codec's text check and the document codec's text conversions, and
// character counting over valid UTF-8 text. Well-formed means as the Unicode
// standard and the WHATWG decoder say: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qel {

// One step of UTF-8 decoding at the front of a text.
struct Utf8Step {
  enum Status : uint8_t { Ok, Invalid, Truncated } status;
  uint32_t code_point;  // Ok only
  uint32_t length;      // bytes consumed: the character, or the maximal invalid subpart
};

// The character at the front of the `n` (at least 1) bytes at `p`.
constexpr Utf8Step utf8_step(const uint8_t* p, size_t n) {
  const uint8_t lead = p[0];
  if (lead < 0x80) return {Utf8Step::Ok, lead, 1};
  uint32_t need;
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  uint32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // overlong below U+0800
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong below U+10000
    if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {Utf8Step::Invalid, 0, 1};
  }
  for (uint32_t i = 1; i <= need; ++i) {
    if (i >= n) return {Utf8Step::Truncated, 0, i};
    const uint8_t c = p[i];
    if (c < lo || c > hi) return {Utf8Step::Invalid, 0, i};
    lo = 0x80;
    hi = 0xBF;
    cp = cp << 6 | (c & 0x3F);
  }
  return {Utf8Step::Ok, cp, need + 1};
}

constexpr Utf8Step utf8_step(std::span<const uint8_t> bytes) {
  return utf8_step(bytes.data(), bytes.size());
}

// Every byte but a continuation byte (10xxxxxx) starts a character.
constexpr bool starts_char(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) != 0x80; }

}  // namespace qel
