// The error value of every operation and its catalogue of keys and Russian
// messages, with the encoded error reply the host receives with status 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/owned_bytes.hpp"

namespace qel::messages {

enum class ErrorCategory : uint8_t { Receipt = 0, Attrs = 1, Input = 2, Shift = 3 };

enum class ReceiptErrorKind : uint8_t {
  HeaderCashierLength = 0,
  ShiftClosed = 1,
  Shift24h = 2,
  SystemTime = 3,
  HeaderMissing = 4,
  HeaderDatetime = 5,
  Encoding = 6,
  CashIn = 7,
  WithdrawAll = 8,
  SumOverflow = 9,
  ClientWithdrawMax = 10,
  Currency = 11,
  PaymentsCashMultiple = 12,
  ThirdPartyTaxNumber = 13,
  ItemsEmpty = 14,
  ItemsQuantityOverflow = 15,
  ItemsQuantityZero = 16,
  StringCharacter = 17,
  ItemsArithmeticOverflow = 18,
  PaymentsArithmeticOverflow = 19,
  PaymentCurrencyNotSupported = 20,
  PaymentChangeNotSupported = 21,
  RefundChange = 22,
  PaymentsCashlessOverflow = 23,
  RollbackInvalidTarget = 24,
  RollbackTargetSign = 25,
  ItemQuantityMarking = 26,
  PaymentsTypeUnknown = 27,
  ItemsNameEmpty = 28,
  ItemCodeMultipleAssignments = 29,
  ItemCodeChars = 30,
  ItemCodeLen = 31,
  ItemMarkingCodesCount = 32,
  ItemMarkingCodeLength = 33,
  ItemMarkingGtinMissing = 34,
  PaymentsNotPayed = 35,
  ItemsTaxrateUnknown = 36,
};

enum class AttrsErrorKind : uint8_t { CashInNeg = 0, Sum = 1, Quantity = 2, Count = 3 };

enum class ShiftErrorKind : uint8_t { CashIn = 0, Closed = 1, Malformed = 2, Bin = 3 };

// A category and a kind within it; the kind of the input category is never read.
struct CoreError {
  ErrorCategory category;
  uint8_t kind;

  static constexpr CoreError receipt(ReceiptErrorKind k) {
    return {ErrorCategory::Receipt, static_cast<uint8_t>(k)};
  }
  static constexpr CoreError attrs(AttrsErrorKind k) {
    return {ErrorCategory::Attrs, static_cast<uint8_t>(k)};
  }
  static constexpr CoreError shift(ShiftErrorKind k) {
    return {ErrorCategory::Shift, static_cast<uint8_t>(k)};
  }
  static constexpr CoreError input() { return {ErrorCategory::Input, 0}; }

  friend bool operator==(const CoreError&, const CoreError&) = default;
};

// The catalogue entry of one error: fresh copies of its key and message.
struct ErrorInfo {
  std::string key;
  std::string message;
};

ErrorInfo describe_error(CoreError error);

// The encoded ErrorReply { key = 1, message = 2 }, exactly as long as its content.
OwnedBytes encode_error_reply(const ErrorInfo& info);

}  // namespace qel::messages
