// Requests, documents and responses of the three cash operations. The three
// families share one shape and differ only in their message names.
#pragma once

#include <cstdint>
#include <optional>

#include "messages/counters.hpp"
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
struct CashRequest {
  std::optional<Context> context;
  std::optional<Doc> doc;
  std::optional<CashInOutAttributes> attrs;
};

template <class Doc>
struct CashResponse {
  CashMap shift_attrs;
  std::optional<CashInOutAttributes> attrs;
  std::optional<Doc> doc;
  Bytes bin;
  int64_t total = 0;
};

using Deposit = CashDocument<0>;
using Withdraw = CashDocument<1>;
using CardHolderWithdraw = CashDocument<2>;

using DepositRequest = CashRequest<Deposit>;
using WithdrawRequest = CashRequest<Withdraw>;
using CardHolderWithdrawRequest = CashRequest<CardHolderWithdraw>;

using DepositResponse = CashResponse<Deposit>;
using WithdrawResponse = CashResponse<Withdraw>;
using CardHolderWithdrawResponse = CashResponse<CardHolderWithdraw>;

template <class Doc>
struct CashNames;
template <>
struct CashNames<Deposit> {
  static constexpr std::string_view doc = "Deposit", request = "DepositRequest",
                                    response = "DepositResponse";
};
template <>
struct CashNames<Withdraw> {
  static constexpr std::string_view doc = "Withdraw", request = "WithdrawRequest",
                                    response = "WithdrawResponse";
};
template <>
struct CashNames<CardHolderWithdraw> {
  static constexpr std::string_view doc = "CardHolderWithdraw",
                                    request = "CardHolderWithdrawRequest",
                                    response = "CardHolderWithdrawResponse";
};

template <int Tag>
struct Schema<CashDocument<Tag>> {
  using D = CashDocument<Tag>;
  static constexpr std::string_view name = CashNames<D>::doc;
  static constexpr auto fields =
      std::make_tuple(field<1>("header", &D::header), field<2>("sum", &D::sum));
};

template <class Doc>
struct Schema<CashRequest<Doc>> {
  using R = CashRequest<Doc>;
  static constexpr std::string_view name = CashNames<Doc>::request;
  static constexpr auto fields = std::make_tuple(
      field<1>("context", &R::context), field<2>("doc", &R::doc), field<3>("attrs", &R::attrs));
  static constexpr auto required = document_request_parts<R>();
};

// Field 5 of the responses is always empty and so never declared.
template <class Doc>
struct Schema<CashResponse<Doc>> {
  using R = CashResponse<Doc>;
  static constexpr std::string_view name = CashNames<Doc>::response;
  static constexpr auto fields = std::make_tuple(
      field<1>("shift_attrs", &R::shift_attrs), field<2>("attrs", &R::attrs),
      field<3>("doc", &R::doc), field<4>("bin", &R::bin), field<6>("total", &R::total));
};

}  // namespace qel::messages
