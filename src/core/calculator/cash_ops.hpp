// The three cash operations: deposit, withdrawal and cash handed to a card holder.
#pragma once

#include "common/result.hpp"
#include "messages/cash.hpp"
#include "messages/errors.hpp"

namespace qel::core {

Result<messages::DepositResponse, messages::CoreError> create_deposit(
    const messages::DepositRequest& req);
Result<messages::WithdrawResponse, messages::CoreError> create_withdraw(
    const messages::WithdrawRequest& req);
Result<messages::CardHolderWithdrawResponse, messages::CoreError> create_ch_withdraw(
    const messages::CardHolderWithdrawRequest& req);

}  // namespace qel::core
