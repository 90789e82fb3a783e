// The item code field of the receipt lines: a code of at most 14 decimal
// digits in packed nibbles, with up to two texts read from a scanned label.
//
// Wire form: a flag byte (high nibble E, low nibble G), the 256-byte text
// when present, the 64-byte text when present, then 7 bytes of digits. With
// E bit 0 clear the digits are a nibble N0 (the plain kind) and 13 digit
// nibbles; with it set, 14 digit nibbles. G bit 0 / bit 1 announce the two
// texts of a scanned code, G bit 2 / bit 3 those of a marked code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "common/text.hpp"
#include "converter/bits.hpp"

namespace qel::converter {

// An operation's code views the request's texts; one read from a document
// owns them.
struct DocItemCode {
  struct Plain {
    uint8_t kind;  // 0..15 (value-initialised to 0 with the variant)
    Text code;  // at most 13 digits
    friend bool operator==(const Plain&, const Plain&) = default;
  };
  struct Scanned {
    std::optional<Text> text256;
    std::optional<Text> text64;
    Text code;  // at most 14 digits; 14 selects the long form
    friend bool operator==(const Scanned&, const Scanned&) = default;
  };
  struct Marked {
    Text text256;
    std::optional<Text> text64;
    Text code;  // at most 14 digits
    friend bool operator==(const Marked&, const Marked&) = default;
  };

  std::variant<Plain, Scanned, Marked> value;
  friend bool operator==(const DocItemCode&, const DocItemCode&) = default;
};

inline constexpr unsigned kShortCodeDigits = 13;
inline constexpr unsigned kLongCodeDigits = 14;

// Writes `digits` as `count` digit nibbles, preceded by zero nibbles.
// Unexpected "code_write: code contains non-digit character: <c>" on the
// first non-digit; InvalidParam when there are more than `count` characters.
[[nodiscard]] Status<CodecError> code_write(BitWriter& w, std::string_view digits, unsigned count);

// Fails through code_write, or with InvalidParam for a plain kind above 15.
[[nodiscard]] Status<CodecError> item_code_write(BitWriter& w, const DocItemCode& code);

// Reads the field (Incomplete 4 for a nibble, 8 for a text byte). The code
// comes back as its number in decimal, so leading zeros are lost, and a
// scanned code of at most 13 digits without texts comes back as Plain kind 1.
// A marked code announced without its 256-byte text fails with Parse.
[[nodiscard]] Result<DocItemCode, CodecError> item_code_read(BitReader& r);

}  // namespace qel::converter
