// The binary fiscal document: seven kinds, told apart on the wire only by
// the type id in the first byte, each followed by the body of its kind and
// nothing else (no length, version or checksum).
//
// to_bytes writes a document value; from_bytes reads one back and is strict
// about lengths (every field present, no bytes left over) and lenient about
// values that select nothing (zero fills, amount sign flags).
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "converter/amount.hpp"
#include "converter/codec_error.hpp"
#include "converter/header.hpp"

namespace qel::converter {

// The sale receipt (type id 10). Its body comes with the receipt documents;
// until then the codec refuses it.
struct SaleDoc {
  friend bool operator==(const SaleDoc&, const SaleDoc&) = default;
};

// Cash deposit (11), cash withdrawal (12), cash handed to a card holder (16):
// header, sum, twelve zero bytes.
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

// The refund receipt (type id 13). Its body comes with the receipt
// documents; until then the codec refuses it.
struct RefundDoc {
  friend bool operator==(const RefundDoc&, const RefundDoc&) = default;
};

// The rollback of a sale (type id 14). Its body comes with the receipt
// documents; until then the codec refuses it.
struct RollbackDoc {
  friend bool operator==(const RollbackDoc&, const RollbackDoc&) = default;
};

// The end-of-shift report (type id 15). Its body comes with the report
// document; until then the codec refuses it.
struct ReportDoc {
  friend bool operator==(const ReportDoc&, const ReportDoc&) = default;
};

// The declaration order is not the order of the type ids.
using QelDocument = std::variant<SaleDoc, DepositDoc, WithdrawDoc, CardHolderWithdrawDoc,
                                 RefundDoc, RollbackDoc, ReportDoc>;

enum class DocType : uint8_t {
  Sale = 10,
  Deposit = 11,
  Withdraw = 12,
  Refund = 13,
  Rollback = 14,
  Report = 15,
  CardHolderWithdraw = 16,
};

DocType doc_type(const QelDocument& doc);

// A cash document is 56 bytes: type id, 37-byte header, sum, 12 zero bytes.
inline constexpr size_t kCashDocBytes = 56;

// Writes the document; on failure returns the first field's error and no bytes.
[[nodiscard]] Result<std::vector<uint8_t>, CodecError> to_bytes(const QelDocument& doc);

// Reads a document from the whole input.
[[nodiscard]] Result<QelDocument, CodecError> from_bytes(std::span<const uint8_t> bytes);

}  // namespace qel::converter
