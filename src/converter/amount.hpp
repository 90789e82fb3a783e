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
[[nodiscard, gnu::always_inline]] inline Status<CodecError> amount_write(BitWriter& w, DocAmount amount,
                                                                       bool sign);

// The error of an amount above kAmountLimit.
[[gnu::cold]] CodecError amount_limit_error(DocAmount amount);

Status<CodecError> amount_write(BitWriter& w, DocAmount amount, bool sign) {
  if (amount.minor > kAmountLimit) return Err{amount_limit_error(amount)};
  const uint64_t flag = sign && amount.minor != 0 ? 1 : 0;
  // One 48-bit field: flag, 39 bits of whole units, 8 bits of hundredths.
  w.write_bits(flag << 47 | (amount.minor / 100) << 8 | amount.minor % 100, 48);
  return ok_unit;
}

// Reads an amount; Incomplete with 1, 39 or 8 bits for the part that failed.
// Hundredths above 99 are not refused and add their value.
[[nodiscard]] Result<DocAmount, CodecError> amount_read(BitReader& r);

}  // namespace qel::converter
