// Character counting over valid UTF-8 text.
#pragma once

#include <cstdint>

namespace qel {

// Every byte but a continuation byte (10xxxxxx) starts a character.
constexpr bool starts_char(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) != 0x80; }

}  // namespace qel
