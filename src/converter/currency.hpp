// The 3-byte currency field: a text whose UTF-8 form is exactly 3 bytes,
// stored as is.
#pragma once

#include <string>
#include <string_view>

#include "converter/bits.hpp"

namespace qel::converter {

inline constexpr size_t kCurrencyWidth = 3;

// InvalidParam "Invalid currency name", writing nothing, unless the text is
// exactly 3 bytes of valid UTF-8.
[[nodiscard]] Status<CodecError> currency_write(BitWriter& w, std::string_view currency);

// Reads 3 bytes (Incomplete 8) that must be valid UTF-8; zero bytes stay as
// U+0000. Invalid bytes fail with Parse naming the invalid sequence.
[[nodiscard]] Result<std::string, CodecError> currency_read(BitReader& r);

}  // namespace qel::converter
