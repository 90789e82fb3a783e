// The three cash operations: deposit, withdrawal and cash handed to a card
// holder. Each runs after the driver's decoding and presence checks, applies
// the common header checks and its own amount rules, writes its binary
// document, moves the shift's cash for the document's currency and counts
// itself in its counter. The request's parts (doc, context, attrs) are present;
// the request is used up: its totals, counter and document move into the
// response.
#pragma once

#include "common/result.hpp"
#include "messages/cash.hpp"
#include "messages/errors.hpp"

namespace qel::core {

// Refuses a negative amount; bounded by the counter (and the document) only.
[[nodiscard]] Result<messages::DepositResponse, messages::CoreError> create_deposit(
    messages::DepositRequest& req);

// Refuses an amount of 0x31FFFFFFFFFF or more and more than the cash in the
// register; more than 24 hours after the opening it must take all of it.
[[nodiscard]] Result<messages::WithdrawResponse, messages::CoreError> create_withdraw(
    messages::WithdrawRequest& req);

// Refuses more than the context's card-holder limit or the cash in the register.
[[nodiscard]] Result<messages::CardHolderWithdrawResponse, messages::CoreError> create_ch_withdraw(
    messages::CardHolderWithdrawRequest& req);

}  // namespace qel::core
