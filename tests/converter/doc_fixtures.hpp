// A document header and its 37 bytes on the wire, shared by the document tests.
#pragma once

#include "converter/header.hpp"
#include "converter/hex.hpp"

namespace qel::converter::testing {

inline DocHeader sample_header() {
  return DocHeader{1234567, "Иванов", 42, DocDateTime{2026, 3, 15, 14, 5, 9}, "BYN"};
}

inline std::vector<uint8_t> sample_header_bytes() {
  return cat({hex("00 12 D6 87 C8 E2 E0 ED EE E2"), zeros(14),
              hex("00 00 00 2A 03 0F 1A 0E 05 09 42 59 4E")});
}

}  // namespace qel::converter::testing
