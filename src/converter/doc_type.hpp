// The type ids that tell the document kinds apart on the wire.
#pragma once

#include <cstdint>

namespace qel::converter {

enum class DocType : uint8_t {
  Sale = 10,
  Deposit = 11,
  Withdraw = 12,
  Refund = 13,
  Rollback = 14,
  Report = 15,
  CardHolderWithdraw = 16,
};

}  // namespace qel::converter
