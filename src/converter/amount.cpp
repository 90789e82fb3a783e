/*
 * Supplies the refusal text for amount_write and the read that folds units and hundredths into
 * minor units.
 */
#include "converter/amount.hpp"

#include <string>

namespace qel::converter {

CodecError amount_limit_error(DocAmount amount) {
  return CodecError::invalid_param("Amount " + std::to_string(amount.minor) +
                                   " exceeds the largest document amount " +
                                   std::to_string(kAmountLimit));
}

Result<DocAmount, CodecError> amount_read(BitReader& r) {
  QEL_TRY(r.read_bits(1));
  QEL_TRY_ASSIGN(const uint64_t units, r.read_bits(39));
  QEL_TRY_ASSIGN(const uint64_t hundredths, r.read_bits(8));
  // Units 12 and hundredths 5 give 1205; 39-bit units times 100 cannot overflow 64 bits.
  return DocAmount{units * 100 + hundredths};
}

}  // namespace qel::converter
