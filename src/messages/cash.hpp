// Requests, documents and responses of the three cash operations. The three
// families share one shape and differ only in their message names; requests
// and responses are the shared operation frame with the cash counters.
#pragma once

#include <cstdint>
#include <optional>

#include "messages/counters.hpp"
#include "messages/operation.hpp"
#include "messages/schema.hpp"
#include "messages/shared.hpp"

namespace qel::messages {

// One cash document: header and amount (Money).
template <int Tag>
struct CashDocument {
  std::optional<Header> header;
  int64_t sum = 0;
  friend bool operator==(const CashDocument&, const CashDocument&) = default;
};

template <class Doc>
using CashRequest = OperationRequest<Doc, CashInOutAttributes>;
template <class Doc>
using CashResponse = OperationResponse<Doc, CashInOutAttributes>;

using Deposit = CashDocument<0>;
using Withdraw = CashDocument<1>;
using CardHolderWithdraw = CashDocument<2>;

using DepositRequest = CashRequest<Deposit>;
using WithdrawRequest = CashRequest<Withdraw>;
using CardHolderWithdrawRequest = CashRequest<CardHolderWithdraw>;

using DepositResponse = CashResponse<Deposit>;
using WithdrawResponse = CashResponse<Withdraw>;
using CardHolderWithdrawResponse = CashResponse<CardHolderWithdraw>;

template <>
struct OperationNames<Deposit> {
  static constexpr std::string_view doc = "Deposit", request = "DepositRequest",
                                    response = "DepositResponse";
};
template <>
struct OperationNames<Withdraw> {
  static constexpr std::string_view doc = "Withdraw", request = "WithdrawRequest",
                                    response = "WithdrawResponse";
};
template <>
struct OperationNames<CardHolderWithdraw> {
  static constexpr std::string_view doc = "CardHolderWithdraw",
                                    request = "CardHolderWithdrawRequest",
                                    response = "CardHolderWithdrawResponse";
};

template <int Tag>
struct Schema<CashDocument<Tag>> {
  using D = CashDocument<Tag>;
  static constexpr std::string_view name = OperationNames<D>::doc;
  static constexpr auto fields =
      std::make_tuple(field<1>("header", &D::header), field<2>("sum", &D::sum));
};

}  // namespace qel::messages
