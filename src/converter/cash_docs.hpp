// Cash deposit (type id 11), cash withdrawal (12), cash handed to a card
// holder (16): header, sum, twelve zero bytes; 56 bytes with the type id.
#pragma once

#include <string_view>

#include "converter/doc_type.hpp"
#include "converter/header.hpp"

namespace qel::converter {

struct DepositDoc {
  DocHeader header;
  DocAmount sum;
  friend bool operator==(const DepositDoc&, const DepositDoc&) = default;
};
struct WithdrawDoc {
  DocHeader header;
  DocAmount sum;
  friend bool operator==(const WithdrawDoc&, const WithdrawDoc&) = default;
};
struct CardHolderWithdrawDoc {
  DocHeader header;
  DocAmount sum;  // written with the sign flag set
  friend bool operator==(const CardHolderWithdrawDoc&, const CardHolderWithdrawDoc&) = default;
};

// A cash document is 56 bytes: type id, 37-byte header, sum, 12 zero bytes.
inline constexpr size_t kCashDocBytes = 56;

// The one body of the three kinds; only the sign of the sum differs.
template <class Doc, bool SumSign>
struct CashDocLayout {
  static constexpr auto fields = std::make_tuple(
      field<Nested>(&Doc::header), field<Amount<SumSign>>(&Doc::sum), ZeroFill<12>{});
  static constexpr size_t size_hint(const Doc&) { return kCashDocBytes; }
};

template <>
struct Layout<DepositDoc> : CashDocLayout<DepositDoc, false> {
  static constexpr DocType type_id = DocType::Deposit;
  static constexpr std::string_view name = "DepositDoc";
};
template <>
struct Layout<WithdrawDoc> : CashDocLayout<WithdrawDoc, false> {
  static constexpr DocType type_id = DocType::Withdraw;
  static constexpr std::string_view name = "WithdrawDoc";
};
template <>
struct Layout<CardHolderWithdrawDoc> : CashDocLayout<CardHolderWithdrawDoc, true> {
  static constexpr DocType type_id = DocType::CardHolderWithdraw;
  static constexpr std::string_view name = "CardHolderWithdrawDoc";
};

}  // namespace qel::converter
