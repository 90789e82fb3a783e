// The code of a receipt or order line: validating the ItemCode of the
// request and turning it into the document's item code together with the two
// marking flags.
//
// A text code (code1..code4) is a number of decimal digits. A scan list
// carries up to two marking codes, a long one (scan1, at most 256
// characters, the document's 256-byte text) and a short one (scan2, at most
// 64 characters, the 64-byte text), scan3 codes of either length that are
// placed by their lengths, and the GTIN of the goods (scan4), which every
// marking code needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "common/text.hpp"
#include "converter/processors/item_code.hpp"
#include "messages/errors.hpp"
#include "messages/items.hpp"

namespace qel::core {

// Item-code errors; each reaches the operations as its receipt kind.
enum class ItemCodeError : uint8_t {
  MultipleAssignments = 0,  // a second scan1, scan2 or scan4
  Chars = 1,                // a character other than an ASCII digit in a code
  Len = 2,                  // too many digits
  MarkingCodesCount = 3,    // more than two marking codes
  MarkingCodeLength = 4,    // a marking code too long for its text
  GtinMissing = 5,          // a marking code without a GTIN
};

// The receipt kind of each item-code error (kinds 29 to 34).
[[nodiscard]] constexpr messages::CoreError to_core_error(ItemCodeError e) {
  using messages::ReceiptErrorKind;
  switch (e) {
    case ItemCodeError::MultipleAssignments: return ReceiptErrorKind::ItemCodeMultipleAssignments;
    case ItemCodeError::Chars: return ReceiptErrorKind::ItemCodeChars;
    case ItemCodeError::Len: return ReceiptErrorKind::ItemCodeLen;
    case ItemCodeError::MarkingCodesCount: return ReceiptErrorKind::ItemMarkingCodesCount;
    case ItemCodeError::MarkingCodeLength: return ReceiptErrorKind::ItemMarkingCodeLength;
    case ItemCodeError::GtinMissing: return ReceiptErrorKind::ItemMarkingGtinMissing;
  }
  return messages::CoreError::input();  // not reached: the switch names every error
}

inline constexpr size_t kMaxLongMarkingChars = 256;
inline constexpr size_t kMaxShortMarkingChars = 64;
inline constexpr size_t kMaxCodeDigits = 14;

// The texts of a scan list: every scan3 in order of arrival, and at most one
// each of scan1, scan2 and scan4 (the GTIN).
struct ScanSet {
  std::vector<Text> scan3;
  std::optional<Text> scan1;
  std::optional<Text> scan2;
  std::optional<Text> scan4;
  friend bool operator==(const ScanSet&, const ScanSet&) = default;
};

// The marking flags of a code: `si` when it has a long marking code, `ukz`
// when it has a short one.
struct MarkingFlags {
  bool si = false;
  bool ukz = false;
  friend bool operator==(const MarkingFlags&, const MarkingFlags&) = default;
};

// Validates the item's code and writes the document's item code into `out`;
// the first failure in the order of the checks is returned, leaving `out` as
// it was. No code, or a code with no variant, is the plain code of kind 0
// with no digits. A scan list is collected first: a second scan1, scan2 or
// scan4 fails with MultipleAssignments, scans with no variant are skipped.
[[nodiscard]] Result<MarkingFlags, ItemCodeError> convert_item_code(const messages::ItemCode* code,
                                                                   converter::DocItemCode& out);

// The number of digits of a GTIN: Chars on a character other than an ASCII
// digit (checked over the whole text first), Len above 14 digits.
[[nodiscard]] Result<size_t, ItemCodeError> count_code_digits(std::string_view text);

// A code of a known kind 1: Plain kind 1 up to 13 digits, else Scanned
// without texts (the long form of 14 digits).
[[nodiscard]] converter::DocItemCode split_code_by_length(Text digits);

}  // namespace qel::core
