/*
 * Builds the InvalidParam errors that Uint and CountedList return before writing any bits of the
 * refused value.
 */
#include "converter/layout.hpp"

#include <string>

namespace qel::converter {

CodecError field_width_error(uint64_t value, unsigned width) {
  return CodecError::invalid_param("Value " + std::to_string(value) + " exceeds the " +
                                   std::to_string(width) + "-bit field");
}

// With an 8-bit count, 256 is the first size refused, since 256 >> 8 is 1.
CodecError list_count_error(size_t entries, unsigned count_width) {
  return CodecError::invalid_param("List of " + std::to_string(entries) + " entries exceeds the " +
                                   std::to_string(count_width) + "-bit count");
}

}  // namespace qel::converter
