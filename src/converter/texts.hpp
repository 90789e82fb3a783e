// Fixed-width text fields. Every such field is exactly its width on the wire:
// the first `width` bytes of the encoded text, or all of them followed by
// zero bytes. No length is stored, so trailing U+0000 characters are removed
// on reading.
//
// - windows-1251 fields (the 20-byte cashier, the 50-byte item name) are
//   decoded with byte-order-mark sniffing;
// - UTF-8 fields (256 and 64 bytes) are decoded with replacement and no
//   byte-order-mark handling. A cut may split a character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.hpp"
#include "converter/bits.hpp"

namespace qel::converter {

inline constexpr size_t kCashierWidth = 20;
inline constexpr size_t kItemNameWidth = 50;
inline constexpr size_t kText256Width = 256;
inline constexpr size_t kText64Width = 64;

void windows1251_text_write(BitWriter& w, std::string_view text, size_t width);
[[nodiscard]] Result<std::string, CodecError> windows1251_text_read(BitReader& r, size_t width);

void utf8_text_write(BitWriter& w, std::string_view text, size_t width);
[[nodiscard]] Result<std::string, CodecError> utf8_text_read(BitReader& r, size_t width);

inline void item_name_write(BitWriter& w, std::string_view name) {
  windows1251_text_write(w, name, kItemNameWidth);
}
[[nodiscard]] inline Result<std::string, CodecError> item_name_read(BitReader& r) {
  return windows1251_text_read(r, kItemNameWidth);
}

inline void text256_write(BitWriter& w, std::string_view text) {
  utf8_text_write(w, text, kText256Width);
}
[[nodiscard]] inline Result<std::string, CodecError> text256_read(BitReader& r) {
  return utf8_text_read(r, kText256Width);
}

// An absent text writes nothing; the enclosing record flags its presence.
inline void text64_write(BitWriter& w, const std::optional<Text>& text) {
  if (text) utf8_text_write(w, *text, kText64Width);
}
[[nodiscard]] inline Result<std::string, CodecError> text64_read(BitReader& r) {
  return utf8_text_read(r, kText64Width);
}

}  // namespace qel::converter
