// The 48-bit amount field: a sign flag, whole units in 39 bits and hundredths
// in 8 bits. The sign is a constant of the field the amount stands in, never
// part of the value, and the reader discards it.
#pragma once

#include <cstdint>

#include "common/money.hpp"
#include "converter/bits.hpp"

namespace qel::converter {

// A magnitude in minor units (hundredths of the currency unit).
struct DocAmount {
  uint64_t minor = 0;
  friend bool operator==(const DocAmount&, const DocAmount&) = default;
};

// Writes the amount with the field's sign constant (0 or 1; a zero amount is
// written with 0). An amount above kAmountLimit is refused with
// InvalidParam and nothing is written.
[[nodiscard]] Status<CodecError> amount_write(BitWriter& w, DocAmount amount, bool sign);

// Reads an amount; Incomplete with 1, 39 or 8 bits for the part that failed.
// Hundredths above 99 are not refused and add their value.
[[nodiscard]] Result<DocAmount, CodecError> amount_read(BitReader& r);

}  // namespace qel::converter
