#include "converter/amount.hpp"

#include <string>

namespace qel::converter {

Status<CodecError> amount_write(BitWriter& w, DocAmount amount, bool sign) {
  if (amount.minor > kAmountLimit)
    return Err{CodecError::invalid_param("Amount " + std::to_string(amount.minor) +
                                         " exceeds the largest document amount " +
                                         std::to_string(kAmountLimit))};
  const uint64_t flag = sign && amount.minor != 0 ? 1 : 0;
  // One 48-bit field: flag, 39 bits of whole units, 8 bits of hundredths.
  w.write_bits(flag << 47 | (amount.minor / 100) << 8 | amount.minor % 100, 48);
  return ok_unit;
}

Result<DocAmount, CodecError> amount_read(BitReader& r) {
  QEL_TRY(r.read_bits(1));
  QEL_TRY_ASSIGN(const uint64_t units, r.read_bits(39));
  QEL_TRY_ASSIGN(const uint64_t hundredths, r.read_bits(8));
  return DocAmount{units * 100 + hundredths};
}

}  // namespace qel::converter
