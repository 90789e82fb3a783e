// The rollback (annulment) of a sale. The sale's binary document travels in
// the request as it was written and signed; it is outside input, read with
// the document reader and trusted only once its signature verifies and its
// values are within what a sale writes. Every amount of the rollback comes
// from that document: its lines are rebuilt with their texts, its cash leaves
// the register, and the rollback is counted in the rollback counters. The
// request names only the rollback document itself (header, number, time).
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.hpp"
#include "common/text.hpp"
#include "converter/docs.hpp"
#include "messages/counters.hpp"
#include "messages/errors.hpp"
#include "messages/rollback.hpp"

namespace qel::core {

// The sale that `doc` annuls (its header is present: the common checks ran):
// the target read (a failure writes the "Rollback target deserialization
// error: " line), of the sale kind, its signature verified over the bytes as
// received, in the header's currency. Every refusal is RollbackInvalidTarget
// but the signature's, RollbackTargetSign.
[[nodiscard]] Result<converter::SaleDoc, messages::CoreError> read_rollback_target(
    const messages::Rollback& doc);

// What a verified sale gives its rollback.
struct AnnulledSale {
  messages::DocumentAttributes counters;           // the rollback's counter set
  std::vector<converter::RollbackDocItem> items;   // one per sale line, in order
  int64_t total = 0;                               // the sale's total R
  int64_t cash = 0;                                // the sale's cash
  int64_t card = 0;                                // card + other less other
  uint32_t number = 0;                             // the sale's document number
};

// Rebuilds the lines and counts the sale under `currency`. A line without a
// total (sum at or above the amount limit, or sum + markup - discount below 0
// or at or above it) is not what a sale writes: RollbackInvalidTarget. A
// cash, card or other sum above the limit fails in the payments counter:
// PaymentsArithmeticOverflow. A negative card sum is counted here and
// refused by create_rollback once everything else has passed.
[[nodiscard]] Result<AnnulledSale, messages::CoreError> annul_sale(converter::SaleDoc sale,
                                                                   const Text& currency);

// The whole operation after the driver's decoding and presence checks.
[[nodiscard]] Result<messages::RollbackResponse, messages::CoreError> create_rollback(
    messages::RollbackRequest& req);

}  // namespace qel::core
