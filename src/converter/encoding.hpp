// Text conversions of the document's text fields, following the WHATWG
// Encoding Standard: windows-1251 encoding with numeric character references
// for characters it cannot represent, decoding with byte-order-mark sniffing
// (windows-1251 as the fallback), and UTF-8 and UTF-16 decoding that replaces
// each maximal invalid subpart with U+FFFD. Texts in memory are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/utf8.hpp"

namespace qel::converter {

void append_utf8(std::string& out, uint32_t code_point);

// UTF-8 with replacement and without byte-order-mark handling.
std::string decode_utf8_lossy(std::span<const uint8_t> bytes);
std::string decode_utf16_lossy(std::span<const uint8_t> bytes, bool big_endian);
std::string decode_windows1251(std::span<const uint8_t> bytes);

// Decodes with byte-order-mark sniffing: EF BB BF selects UTF-8, FF FE
// UTF-16LE, FE FF UTF-16BE for the bytes after the mark; otherwise all bytes
// are windows-1251.
std::string decode_with_bom_sniffing(std::span<const uint8_t> bytes);

// Encodes UTF-8 text to windows-1251, every character outside it becoming
// "&#" + its code point in decimal + ";" (invalid UTF-8 counts as U+FFFD).
std::string encode_windows1251(std::string_view utf8);
// The same bytes, cut to the size of `out`; returns how many were written.
size_t encode_windows1251_into(std::string_view utf8, std::span<uint8_t> out);

}  // namespace qel::converter
